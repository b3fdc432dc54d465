#pragma once

#include "handoff/HandoffClient.h"
#include "handoff/LinkSocketPath.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QThread>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <future>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace corvane::testing_ipc {

using namespace std::chrono_literals;

// Runs this thread's event loop (where the server lives) until `done`, or false after `limit`.
template <class Done> bool serveUntil(Done done, std::chrono::milliseconds limit = 10s) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > limit.count())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(500);
    }
    QCoreApplication::processEvents();
    return true;
}

inline void serveFor(std::chrono::milliseconds time) {
    serveUntil([] { return false; }, time);
}

// Hands over from another thread while this one runs the server's event loop.
inline handoff::HandoffResult handOffServing(const QString& path,
                                             const handoff::HandoffRequest& request,
                                             handoff::HandoffOptions options = {.timeout = 10s}) {
    auto result = std::async(
        std::launch::async, [&] { return handoff::handOff(path.toStdString(), request, options); });
    serveUntil([&] { return result.wait_for(0ms) == std::future_status::ready; }, 20s);
    return result.get();
}

// The address of a test's socket (its paths are short enough for one).
inline sockaddr_un socketAddress(const QString& path) {
    return handoff::socketAddress(QFile::encodeName(path).toStdString()).value();
}

// A child process of the user "nobody" (only root can make one), which reports to the test one
// byte at a time through a pipe. Killed, if still running, when the test ends.
class NobodyChild {
public:
    NobodyChild() {
        if (::pipe(pipe_) != 0)
            pipe_[0] = pipe_[1] = -1;
    }
    ~NobodyChild() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (pipe_[0] >= 0)
            ::close(pipe_[0]), ::close(pipe_[1]);
    }
    NobodyChild(const NobodyChild&) = delete;
    NobodyChild& operator=(const NobodyChild&) = delete;

    bool ready() const { return pipe_[0] >= 0; }
    // Runs `work(tell)` in the child as nobody; `tell(byte)` reports to the test.
    template <class Work> void start(Work work) {
        pid_ = ::fork();
        if (pid_ != 0)
            return;
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(2);
        const int out = pipe_[1];
        work([out](char byte) { (void)!::write(out, &byte, 1); });
        ::_exit(0);
    }
    // Listens as nobody at `path` and reports 'l' once it does ('e' if it can't), then, for
    // each of `connections` connections it takes, whether anything was sent on it ('y' or 'n').
    void listenAt(const QString& path, int connections = 1) {
        const sockaddr_un address = socketAddress(path);
        start([&](auto tell) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
                ::listen(fd, 5) != 0)
                return tell('e');
            tell('l');
            for (int i = 0; i < connections; ++i) {
                const int connection = ::accept(fd, nullptr, nullptr);
                char byte;
                tell(::read(connection, &byte, 1) == 1 ? 'y' : 'n');
                ::close(connection);
            }
        });
    }
    // The next byte the child told, serving this thread's event loop meanwhile; 0 after `limit`.
    char report(std::chrono::milliseconds limit = 10s) {
        char byte = 0;
        ::fcntl(pipe_[0], F_SETFL, O_NONBLOCK);
        serveUntil([&] { return ::read(pipe_[0], &byte, 1) == 1; }, limit);
        return byte;
    }

private:
    int pipe_[2] = {-1, -1};
    pid_t pid_ = 0;
};

// A connection made by hand, to send what the hand-off client never would.
class RawConnection {
public:
    explicit RawConnection(const QString& path) : RawConnection(socketAddress(path)) {}
    // Makes no allocation: usable in a forked child.
    explicit RawConnection(const sockaddr_un& address)
        : fd_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        connected_ =
            ::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    }
    ~RawConnection() { ::close(fd_); }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    bool connected() const { return connected_; }
    int fd() const { return fd_; }
    bool send(std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (sent <= 0)
                return false;
            bytes.remove_prefix(std::size_t(sent));
        }
        return true;
    }
    void finishSending() { ::shutdown(fd_, SHUT_WR); }

    // Serves until `count` bytes came back or the server closed the connection; what came back,
    // or nothing when the connection is still open with fewer bytes after `limit`.
    std::optional<std::string> answer(std::size_t count, std::chrono::milliseconds limit = 5s) {
        std::string got;
        bool closed = false;
        const bool done = serveUntil(
            [&] {
                char chunk[256];
                for (;;) {
                    const ssize_t read = ::recv(fd_, chunk, sizeof chunk, MSG_DONTWAIT);
                    if (read > 0)
                        got.append(chunk, std::size_t(read));
                    else {
                        closed = read == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
                        break;
                    }
                }
                return closed || got.size() >= count;
            },
            limit);
        return done ? std::optional(got) : std::nullopt;
    }
    // Whether the server closed the connection (within `limit`) without a word.
    bool closedWithoutAnswer(std::chrono::milliseconds limit = 5s) {
        const auto got = answer(SIZE_MAX, limit);
        return got && got->empty();
    }

private:
    int fd_;
    bool connected_ = false;
};

} // namespace corvane::testing_ipc
