// A native window with a given title, for tests of reading other windows' titles:
// titled_window [--open-on FILE PROGRAM] TITLE [LATER_TITLE]. The later title replaces the first
// a second after the window shows. With --open-on, each time FILE appears the window's own
// process runs PROGRAM with the file's text as its one argument and removes the file, as a click
// on a link in the window hands the link on (PROGRAM is xdg-open, say).
#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QTimer>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(1);
    QString trigger;
    QString program;
    if (arguments.value(0) == QStringLiteral("--open-on")) {
        if (arguments.size() < 3)
            return 2;
        trigger = arguments.at(1);
        program = arguments.at(2);
        arguments = arguments.mid(3);
    }
    if (arguments.isEmpty())
        return 2;
    QWidget window;
    window.setWindowTitle(arguments.at(0));
    window.resize(400, 300);
    window.show();
    if (arguments.size() > 1)
        QTimer::singleShot(1000, &window, [&] { window.setWindowTitle(arguments.at(1)); });

    QTimer poll;
    if (!trigger.isEmpty()) {
        QObject::connect(&poll, &QTimer::timeout, &window, [&] {
            QFile file(trigger);
            if (!file.open(QIODevice::ReadOnly))
                return;
            const QString text = QString::fromUtf8(file.readAll());
            file.remove();
            // A child of this process, so that the program's chain of parents leads here.
            auto* child = new QProcess(&app);
            child->setProcessChannelMode(QProcess::ForwardedChannels);
            QObject::connect(child, &QProcess::finished, child, &QObject::deleteLater);
            child->start(program, {text});
        });
        poll.start(50);
    }
    return app.exec();
}
