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

    static void watch(const std::shared_ptr<StartedProgram>& program) {
        static QPointer<Reaper> reaper;
        if (!reaper)
            reaper = new Reaper(QCoreApplication::instance());
        reaper->add(program);
    }

private:
    // Told of the ending only while someone still holds the program.
    using Watched = std::weak_ptr<StartedProgram>;

    static void tell(const Watched& watched, int status) {
        if (const auto program = watched.lock())
            program->setEnded(status);
    }

    void add(const std::shared_ptr<StartedProgram>& program) {
        const pid_t pid = program->pid();
        const Watched watched = program;
        const int fd = int(::syscall(SYS_pidfd_open, pid, 0));
        if (fd < 0) {
            // A kernel without pidfds (before 5.3): look now and then until it has ended.
            polled_.append({pid, watched});
            if (!poll_.isActive()) {
                poll_.setInterval(1000);
                connect(&poll_, &QTimer::timeout, this, &Reaper::reapPolled, Qt::UniqueConnection);
                poll_.start();
            }
            return;
        }
        auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        connect(notifier, &QSocketNotifier::activated, this, [notifier, fd, pid, watched] {
            // The pidfd tells of the exit a moment before the process can be waited for: a
            // look without waiting could find nothing yet and leave a zombie. It has ended, so
            // this wait is short.
            int status = 0;
            pid_t waited = 0;
            while ((waited = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
            }
            notifier->setEnabled(false);
            notifier->deleteLater();
            ::close(fd);
            if (waited == pid)
                tell(watched, status);
        });
    }

    void reapPolled() {
        polled_.removeIf([](const std::pair<pid_t, Watched>& entry) {
            int status = 0;
            const pid_t waited = ::waitpid(entry.first, &status, WNOHANG);
            if (waited == entry.first)
                tell(entry.second, status);
            return waited != 0;
        });
        if (polled_.isEmpty())
            poll_.stop();
    }

    QList<std::pair<pid_t, Watched>> polled_;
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

void StartedProgram::setEnded(int status) {
    ending_ = status;
    Q_EMIT ended();
}

std::expected<std::shared_ptr<StartedProgram>, int> ProgramLauncher::start(const QString& program, const QStringList& arguments,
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
    auto started = std::make_shared<StartedProgram>(pid);
    Reaper::watch(started);
    return started;
}

} // namespace corvane::linux_desktop
