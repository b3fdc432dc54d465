// A helper process for the storage tests: it writes settings until it is killed or told to quit.
#include "kit/PlistFileStorage.h"
#include "kit/QuitOnSignals.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

using namespace corvane;
using namespace Qt::StringLiterals;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return 2;
    const QString mode = QString::fromUtf8(argv[1]);
    PlistFileStorage storage(QString::fromUtf8(argv[2]));

    if (mode == u"write-loop"_s) {
        // Large, changing values so that a kill lands in the middle of a write most of the time.
        for (qint64 i = 0;; ++i) {
            storage.setObjectForKey(i, u"counter"_s);
            storage.setObjectForKey(QByteArray(256 * 1024, char('a' + i % 26)), u"payload"_s);
            storage.flush();
            if (i == 0) {
                std::puts("ready");
                std::fflush(stdout);
            }
        }
    }
    if (mode == u"until-term"_s) {
        QuitOnSignals quitOnSignals;
        qint64 counter = 0;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] { storage.setObjectForKey(++counter, u"counter"_s); });
        timer.start(1);
        QObject::connect(&app, &QCoreApplication::aboutToQuit, [&] {
            timer.stop();
            std::printf("%lld\n", static_cast<long long>(counter));
            std::fflush(stdout);
        });
        std::puts("ready");
        std::fflush(stdout);
        return app.exec();
    }
    return 2;
}
