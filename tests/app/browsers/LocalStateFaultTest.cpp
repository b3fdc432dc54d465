// Chrome's "Local State" read from disk as Corvane reads it on Linux (through the kit's bounded
// reader), whatever stands in its place or happens to it meanwhile. The program runs with a
// timeout, so a read that blocks fails instead of stalling the run.
#include "LinuxTestDesktop.h"
#include "QtPrinters.h"
#include "RefusingChooser.h"
#include "app/browsers/ChromeBrowser.h"
#include "formats/ChromiumLocalState.h"
#include "platform/linux/LinuxFileSystem.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace corvane;
using namespace Qt::StringLiterals;

namespace {

// The Linux test desktop's Chrome, with its files read by the real Linux file system.
class LocalStateFaultTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        desktop.installChrome();
        ASSERT_TRUE(QDir().mkpath(chrome.dataFolder()));
    }

    QString localState() const { return chrome.dataFolder() + u"Local State"_s; }
    QByteArray localStateName() const { return QFile::encodeName(localState()); }

    void write(const QByteArray& bytes) {
        QFile file(localState());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    // Failures that tell the user something true: the JSON reader's own error, or that no
    // profiles were found.
    static bool isClearError(const Error& error) {
        if (error == Error(BrowserError::noProfiles(u"Google Chrome"_s)))
            return true;
        const auto* platform = error.as<PlatformError>();
        return platform && platform->domain == u"QJsonParseError"_s &&
               !platform->description.isEmpty();
    }

    QTemporaryDir home;
    LinuxTestDesktop desktop{home.path()};
    linux_desktop::LinuxFileSystem files;
    Platform platform{desktop.windows,   desktop.apps, desktop.apps,  desktop.input, desktop.input,
                      desktop.loginItem, desktop.log,  desktop.clock, files,         desktop.windowActivation,
                      desktop.conventions, nullptr,    desktop.statusArea};
    RefusingChooser chooser;
    ChromeBrowser chrome{platform, chooser, *supportedBrowser(chromeBrowserID)};
};

// {"profile": {"info_cache": {"Default": {"name": "…"}, …}}} with one profile per name; an
// entry's unknown "padding" makes the file as large as asked.
QByteArray localStateJson(const QStringList& names, int padding = 0) {
    QByteArray json = R"({"profile":{"info_cache":{)";
    for (int i = 0; i < names.size(); ++i) {
        json += (i == 0 ? QByteArray("\"Default\"") : "\"Profile " + QByteArray::number(i) + '"') +
                R"(:{"name":")" + names[i].toUtf8() + '"';
        if (i == 0 && padding > 0)
            json += R"(,"padding":")" + QByteArray(padding, 'p') + '"';
        json += i + 1 < names.size() ? "}," : "}";
    }
    return json + "}}}\n";
}

} // namespace

// What can stand in the file's place ends at once with the browser's usual error; nesting deeper
// than the JSON reader takes is its own error, and a deep file it takes still reads.
TEST_F(LocalStateFaultTest, AnythingButASmallJsonFileEndsInTheBrowsersOwnError) {
    const Error noProfiles = BrowserError::noProfiles(u"Google Chrome"_s);
    const auto nested = [](int levels, const QByteArray& open, const QByteArray& close) {
        return R"({"deep":)" + open.repeated(levels) + "1" + close.repeated(levels) +
               R"(,"profile":{"info_cache":{"Default":{"name":"Work"}}}})";
    };
    struct Case {
        const char* name;
        std::function<void()> place;
        // None: the profile Work is read. For an error of the JSON reader only its domain counts.
        std::optional<Error> error;
    };
    const Error jsonError = PlatformError{u"QJsonParseError"_s, 0, {}};
    const Case cases[] = {
        {"a FIFO without a writer",
         [&] { ASSERT_EQ(::mkfifo(localStateName().constData(), 0600), 0); }, noProfiles},
        {"a symbolic link to /dev/zero",
         [&] { ASSERT_EQ(::symlink("/dev/zero", localStateName().constData()), 0); }, noProfiles},
        {"a symbolic link to a FIFO",
         [&] {
             const QByteArray fifo = QFile::encodeName(home.filePath(u"fifo"_s));
             ::unlink(fifo.constData());
             ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
             ASSERT_EQ(::symlink(fifo.constData(), localStateName().constData()), 0);
         },
         noProfiles},
        {"a folder", [&] { ASSERT_TRUE(QDir().mkdir(localState())); }, noProfiles},
        {"100 MB",
         [&] {
             QFile file(localState());
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             ASSERT_TRUE(file.resize(qint64(100) << 20));
         },
         noProfiles},
        {"100,000 nested arrays", [&] { write(nested(100'000, "[", "]")); }, jsonError},
        {"100,000 nested objects", [&] { write(nested(100'000, R"({"a":)", "}")); }, jsonError},
        {"unfinished, 1,000,000 nested arrays",
         [&] { write(R"({"deep":)" + QByteArray(1'000'000, '[')); }, jsonError},
        {"500 nested arrays", [&] { write(nested(500, "[", "]")); }, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(localState()).removeRecursively();
        QFile::remove(localState());
        c.place();
        const auto profiles = chrome.profiles();
        if (!c.error) {
            ASSERT_TRUE(profiles) << profiles.error().message().toStdString();
            EXPECT_EQ(profiles->value(0).name, u"Work"_s);
            continue;
        }
        ASSERT_FALSE(profiles);
        if (c.error->as<PlatformError>()) {
            ASSERT_TRUE(profiles.error().as<PlatformError>())
                << profiles.error().message().toStdString();
            EXPECT_EQ(profiles.error().as<PlatformError>()->domain, u"QJsonParseError"_s);
            EXPECT_FALSE(profiles.error().message().isEmpty());
        } else {
            EXPECT_EQ(profiles.error(), *c.error)
                << profiles.error().message().toStdString();
        }
    }
}

// Chrome rewrites its Local State while Corvane reads it: by renaming a new file over it, by
// rewriting it in place, and (as a user's clean-up might) by deleting it for a moment. Every read
// gives one whole version's profiles or a clear error, never a mixture of two versions.
TEST_F(LocalStateFaultTest, AFileReplacedWhileItIsReadGivesAWholeListOrAClearError) {
    // Two versions of the same length and shape; a read that took the first part of one and the
    // rest of the other would name profiles of both.
    const QByteArray versions[] = {
        localStateJson({u"Work one"_s, u"Home one"_s, u"Play one"_s}, 200'000),
        localStateJson({u"Work two"_s, u"Home two"_s, u"Play two"_s}, 200'000)};
    ASSERT_EQ(versions[0].size(), versions[1].size());
    QList<QList<BrowserProfile>> wholeLists;
    for (const QByteArray& version : versions)
        wholeLists.append(*ChromiumLocalState::profiles(version, chromeBrowserID));
    write(versions[0]);

    const QByteArray target = localStateName();
    const QByteArray staged = target + ".new";
    std::atomic<bool> stop = false;
    std::atomic<int> replacements = 0;
    std::atomic<int> writerError = 0;
    // Plain system calls, nothing shared with the reader but the file.
    const auto writeAll = [](int fd, const QByteArray& bytes) {
        for (qsizetype done = 0; done < bytes.size();) {
            const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
            if (n < 0 && errno != EINTR)
                return false;
            done += std::max<ssize_t>(n, 0);
        }
        return true;
    };
    // Each way in a run of its own, so that reads meet it often; rewriting in place, the one that
    // can mix versions, the longest.
    constexpr int renames = 200, deletions = 200, inPlace = 6000;
    std::thread writer([&] {
        for (int i = 0; !stop; ++i) {
            const QByteArray& bytes = versions[i % 2];
            const int step = i % (renames + deletions + inPlace);
            if (step < renames) { // a new file renamed over the old one
                const int fd =
                    ::open(staged.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
                if (fd < 0 || !writeAll(fd, bytes) || ::close(fd) != 0 ||
                    ::rename(staged.constData(), target.constData()) != 0)
                    return writerError.store(errno);
            } else if (step < renames + deletions) { // deleted for a moment, then written afresh
                ::unlink(target.constData());
                std::this_thread::yield();
                const int fd =
                    ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
                if (fd < 0 || !writeAll(fd, bytes) || ::close(fd) != 0)
                    return writerError.store(errno);
            } else { // truncated and written again in place
                const int fd =
                    ::open(target.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
                if (fd < 0 || !writeAll(fd, bytes) || ::close(fd) != 0)
                    return writerError.store(errno);
            }
            ++replacements;
        }
    });

    int whole = 0;
    int errors = 0;
    int reads = 0;
    for (; reads < 1'000'000 && (reads < 2000 || replacements < renames + deletions + inPlace);
         ++reads) {
        const auto profiles = chrome.profiles();
        if (profiles) {
            ++whole;
            if (!wholeLists.contains(*profiles)) {
                ADD_FAILURE() << "read " << reads << ", after " << replacements
                              << " replacements, mixed versions: "
                              << QStringList{profiles->value(0).name, profiles->value(1).name,
                                             profiles->value(2).name}
                                     .join(u", "_s)
                                     .toStdString();
                break;
            }
        } else {
            ++errors;
            if (!isClearError(profiles.error())) {
                ADD_FAILURE() << "read " << reads << ": "
                              << profiles.error().message().toStdString();
                break;
            }
        }
    }
    stop = true;
    writer.join();
    EXPECT_GE(replacements, renames + deletions + inPlace)
        << "the writer stopped: " << std::strerror(writerError);
    EXPECT_GT(whole, 0);
    RecordProperty("reads", reads);
    RecordProperty("wholeReads", whole);
    RecordProperty("errors", errors);
}
