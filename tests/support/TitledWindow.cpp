// A native window with a given title, for tests of reading other windows' titles:
// titled_window TITLE [LATER_TITLE]. The later title replaces the first a second after the
// window shows.
#include <QApplication>
#include <QTimer>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() < 2)
        return 2;
    QWidget window;
    window.setWindowTitle(arguments.at(1));
    window.resize(400, 300);
    window.show();
    if (arguments.size() > 2)
        QTimer::singleShot(1000, &window, [&] { window.setWindowTitle(arguments.at(2)); });
    return app.exec();
}
