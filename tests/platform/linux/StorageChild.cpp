// A helper process for the storage tests: it writes settings until it is killed or told to quit.
#include "ChoiceTurns.h"
#include "TestLog.h"
#include "platform/linux/PlistFileStorage.h"
#include "platform/linux/QuitOnSignals.h"
#include "kit/Store.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>
#include <functional>

using namespace corvane;
using namespace corvane::linux_desktop;
using namespace Qt::StringLiterals;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 3)
        return 2;
    const QString mode = QString::fromUtf8(argv[1]);
    PlistFileStorage storage(QString::fromUtf8(argv[2]), testLog());

    if (mode == u"write-loop"_s) {
        // Large, changing values so that a kill lands in the middle of a write most of the time.
        for (qint64 i = 0;; ++i) {
            storage.setValue(u"counter"_s, i);
            storage.setValue(u"payload"_s, QByteArray(256 * 1024, char('a' + i % 26)));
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
        QObject::connect(&timer, &QTimer::timeout, [&] { storage.setValue(u"counter"_s, ++counter); });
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
    if (mode == u"record-choices"_s && argc == 4) {
        // The prompt's choices through the real Store, one per event-loop turn from the given
        // turn on. A turn's number is printed once the write that ends the turn has happened.
        Store store(storage);
        qint64 turn = QByteArray(argv[3]).toLongLong();
        std::function<void()> next = [&] {
            if (storage.hasUnsavedChanges()) {
                std::fprintf(stderr, "turn %lld was not written\n",
                             static_cast<long long>(turn - 1));
                app.exit(3);
                return;
            }
            std::printf("%lld\n", static_cast<long long>(turn - 1));
            std::fflush(stdout);
            choiceturns::record(store, turn++);
            // Queued behind the write the storage queued for this turn.
            QMetaObject::invokeMethod(&app, next, Qt::QueuedConnection);
        };
        choiceturns::record(store, turn++);
        QMetaObject::invokeMethod(&app, next, Qt::QueuedConnection);
        return app.exec();
    }
    return 2;
}
