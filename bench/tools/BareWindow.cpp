// The least a Qt Widgets program can show: one label, made active. The whole-process benchmark
// starts it cold beside Corvane, so Corvane's cold start can be read against what Qt itself costs
// on the same machine.
#include <QApplication>
#include <QLabel>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QLabel label(QStringLiteral("A bare window"));
    label.show();
    label.activateWindow();
    return app.exec();
}
