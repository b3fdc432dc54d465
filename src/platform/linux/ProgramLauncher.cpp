#include "platform/linux/ProgramLauncher.h"

#include <QCoreApplication>
#include <QFile>
#include <QList>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

namespace corvane::linux_desktop {

namespace {

// Reaps the programs we started once they end. One per application, owned by it.
class Reaper final : public QObject {
public:
    using QObject::QObject;

    static void watch(pid_t pid) {
        static QPointer<Reaper> reaper;
        if (!reaper)
            reaper = new Reaper(QCoreApplication::instance());
        reaper->add(pid);
    }

private:
    void add(pid_t pid) {
        const int fd = int(::syscall(SYS_pidfd_open, pid, 0));
        if (fd < 0) {
            // A kernel without pidfds (before 5.3): look now and then until it has ended.
            polled_.append(pid);
            if (!poll_.isActive()) {
                poll_.setInterval(1000);
                connect(&poll_, &QTimer::timeout, this, &Reaper::reapPolled, Qt::UniqueConnection);
                poll_.start();
            }
            return;
        }
        auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        connect(notifier, &QSocketNotifier::activated, this, [notifier, fd, pid] {
            // The pidfd tells of the exit a moment before the process can be waited for: a
            // look without waiting could find nothing yet and leave a zombie. It has ended, so
            // this wait is short.
            while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
            notifier->setEnabled(false);
            notifier->deleteLater();
            ::close(fd);
        });
    }

    void reapPolled() {
        polled_.removeIf([](pid_t pid) { return ::waitpid(pid, nullptr, WNOHANG) != 0; });
        if (polled_.isEmpty())
            poll_.stop();
    }

    QList<pid_t> polled_;
    QTimer poll_;
};

// Owns the bytes and the null-terminated pointer list that posix_spawn takes.
class CStrings {
public:
    explicit CStrings(const QStringList& texts) {
        bytes_.reserve(texts.size());
        for (const QString& text : texts)
            bytes_.push_back(QFile::encodeName(text));
        for (const QByteArray& text : bytes_)
            pointers_.push_back(const_cast<char*>(text.constData()));
        pointers_.push_back(nullptr);
    }
    char* const* data() const { return pointers_.data(); }

private:
    std::vector<QByteArray> bytes_;
    std::vector<char*> pointers_;
};

} // namespace

std::expected<pid_t, int> ProgramLauncher::start(const QString& program, const QStringList& arguments,
                                                  const QStringList& environment) {
    const QByteArray path = QFile::encodeName(program);
    const CStrings argv(QStringList{program} + arguments);
    const CStrings envp(environment);

    posix_spawnattr_t attributes;
    ::posix_spawnattr_init(&attributes);
    // Our signal mask and handlers (Corvane catches SIGTERM and SIGINT, ignores SIGPIPE) are
    // not the program's business.
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigfillset(&defaults);
    sigdelset(&defaults, SIGKILL);
    sigdelset(&defaults, SIGSTOP);
    ::posix_spawnattr_setsigmask(&attributes, &none);
    ::posix_spawnattr_setsigdefault(&attributes, &defaults);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK |
                                                POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    const int result = ::posix_spawn(&pid, path.constData(), nullptr, &attributes, argv.data(), envp.data());
    ::posix_spawnattr_destroy(&attributes);
    if (result != 0)
        return std::unexpected(result);
    Reaper::watch(pid);
    return pid;
}

} // namespace corvane::linux_desktop
