// The floor a warm prompt is held against: a running Qt Widgets program whose one window (a
// label) is kept between showings, as Corvane keeps its prompt's. A connection on its Unix socket
// (bench_poke sends one byte) shows it, raised and made active; any key hides it again, as
// answering the prompt does. Usage: bench_kept_window <socket path>
#include <QApplication>
#include <QLabel>
#include <QSocketNotifier>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace {

class KeptLabel final : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void keyPressEvent(QKeyEvent*) override { hide(); }
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2 || std::strlen(argv[1]) >= sizeof(sockaddr_un::sun_path)) {
        std::fputs("usage: bench_kept_window <socket path>\n", stderr);
        return 2;
    }
    const int server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, argv[1]);
    ::unlink(argv[1]);
    if (server < 0 || ::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(server, 16) != 0) {
        std::perror("bench_kept_window");
        return 1;
    }
    KeptLabel label(QStringLiteral("A kept window"));
    QSocketNotifier notifier(server, QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &label, [&] {
        const int client = ::accept4(server, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            return;
        char byte = 0;
        [[maybe_unused]] const auto got = ::read(client, &byte, 1);
        ::close(client);
        label.show();
        label.raise();
        label.activateWindow();
    });
    return app.exec();
}
