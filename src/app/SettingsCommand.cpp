#include "app/SettingsCommand.h"

#include "formats/PlistFile.h"
#include "handoff/HandoffClient.h"
#include "handoff/LinkSocketPath.h"
#include "kit/InMemoryStorage.h"
#include "kit/PortableSettings.h"
#include "kit/Store.h"
#include "platform/linux/LinuxLog.h"
#include "platform/linux/LinuxPlatform.h"
#include "platform/linux/OwnFile.h"
#include "platform/linux/PlistFileStorage.h"
#include "platform/linux/RegularFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <expected>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace corvane {

static_assert(handoff::maxSettingsBytes == std::size_t(linux_desktop::PlistFileStorage::maxFileSize),
              "settings handed to the running Corvane are as large as a settings file may be");

namespace {

void say(FILE* stream, const QString& text) {
    std::fputs(qUtf8Printable(text + u'\n'), stream);
}

int refuse(const QString& text) {
    say(stderr, u"corvane: "_s + text);
    return 1;
}

QString fileName(const handoff::SettingsCommand& command) {
    return command.file == "-" ? u"the standard input"_s : u"“%1”"_s.arg(QString::fromStdString(command.file));
}

int exportSettings(const handoff::SettingsCommand& command) {
    const QString settingsFile = linux_desktop::LinuxPlatform::settingsFilePath();
    QVariantMap values;
    if (auto bytes = linux_desktop::RegularFile::read(settingsFile, linux_desktop::PlistFileStorage::maxFileSize)) {
        auto parsed = plist::parseDictionary(*bytes);
        if (!parsed)
            return refuse(u"the settings file is damaged (it is no property list); nothing was exported."_s);
        values = std::move(*parsed);
    } else if (bytes.error().reason != linux_desktop::RegularFile::Error::Reason::notFound) {
        return refuse(u"the settings file can’t be read (%1); nothing was exported."_s.arg(bytes.error().description));
    }
    // Read into memory and never written back: what the Store writes as it loads (a migration)
    // stays here.
    InMemoryStorage copy(std::move(values));
    // No default list of browsers: which ones the machine's default enables is the running
    // Corvane's to know (Store(storage, {}) would be the Mac's, Safari alone).
    const Store store(copy, QStringList{});
    const QByteArray json = PortableSettings::of(store).toJson();
    if (command.file == "-") {
        const bool written = std::fwrite(json.constData(), 1, std::size_t(json.size()), stdout) == std::size_t(json.size());
        return std::fflush(stdout) == 0 && written ? 0 : refuse(u"the settings could not be written out."_s);
    }
    // Remembered choices tell where the user has been: the file is the user's alone, whatever
    // mode a file it replaces had, and a link at its path is refused, never written through.
    if (auto written = linux_desktop::OwnFile::replace(QString::fromStdString(command.file), json, 0600); !written)
        return refuse(u"can’t write %1: %2"_s.arg(fileName(command), written.error()));
    say(stderr, u"Settings exported to %1."_s.arg(fileName(command)));
    return 0;
}

std::expected<QByteArray, QString> readImport(const handoff::SettingsCommand& command) {
    if (command.file != "-") {
        auto bytes = linux_desktop::RegularFile::read(QString::fromStdString(command.file),
                                                      linux_desktop::PlistFileStorage::maxFileSize);
        if (!bytes)
            return std::unexpected(bytes.error().description);
        return *bytes;
    }
    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly))
        return std::unexpected(input.errorString());
    QByteArray bytes = input.read(linux_desktop::PlistFileStorage::maxFileSize + 1);
    if (bytes.size() > linux_desktop::PlistFileStorage::maxFileSize)
        return std::unexpected(u"It is larger than any settings file."_s);
    return bytes;
}

// Asks on the terminal; anything but yes is no.
bool confirmed() {
    std::fputs("Make these changes? [y/N] ", stderr);
    std::fflush(stderr);
    char answer[16] = {};
    if (!std::fgets(answer, sizeof answer, stdin))
        return false;
    return answer[0] == 'y' || answer[0] == 'Y';
}

QString cantImport(const handoff::SettingsCommand& command, const QString& reason) {
    return u"%1 can’t be imported. %2 Nothing was changed."_s.arg(fileName(command), reason);
}

// Shows the changes and asks for them, unless told not to; whether to go ahead (else the exit
// status is set).
bool agreed(const handoff::SettingsCommand& command, const QStringList& changes, int& status) {
    status = 0;
    if (changes.isEmpty()) {
        say(stderr, u"Nothing to change: these settings are in place already."_s);
        return false;
    }
    for (const QString& line : changes)
        say(stdout, line);
    std::fflush(stdout);
    if (command.yes)
        return true;
    if (command.file == "-" || !::isatty(STDIN_FILENO)) {
        status = refuse(u"give --yes to make these changes without being asked. Nothing was changed."_s);
        return false;
    }
    if (!confirmed()) {
        say(stderr, u"Nothing was changed."_s);
        status = 1;
        return false;
    }
    return true;
}

// With no Corvane running: the file is written here, under the settings folder's lock.
int importIntoFile(const handoff::SettingsCommand& command, const PortableSettings& incoming, bool asked) {
    const ImportMode mode = command.replace ? ImportMode::Replace : ImportMode::Merge;
    linux_desktop::LinuxLog log;
    linux_desktop::PlistFileStorage storage(linux_desktop::LinuxPlatform::settingsFilePath(), log);
    // Without a display the installed browsers aren't looked up: a merge for a user who never
    // chose browsers takes the file's list as it is.
    Store store(storage, QStringList{});
    QObject::connect(&storage, &linux_desktop::PlistFileStorage::changedOnDisk, &store, &Store::reload);
    QString failure;
    QObject::connect(&storage, &linux_desktop::PlistFileStorage::writeFailed,
                     [&failure](const QString& reason) { failure = reason; });

    if (!asked) {
        const auto changes = importPreview(store, incoming, mode);
        if (!changes)
            return refuse(cantImport(command, changes.error()));
        if (int status = 0; !agreed(command, *changes, status))
            return status;
    }
    bool saved = false;
    {
        // What a Corvane wrote since (one that ended meanwhile) is read first, so the import goes
        // over the settings as they are now. The folder is made first: its lock is what keeps a
        // Corvane starting meanwhile from writing in between.
        QDir().mkpath(QFileInfo(storage.filePath()).absolutePath());
        const linux_desktop::PlistFileStorage::FolderLock lock(storage);
        storage.takeChangesOnDisk();
        if (const auto imported = importInto(store, incoming, mode); !imported)
            return refuse(cantImport(command, imported.error()));
        saved = storage.flush();
    }
    if (!saved)
        return refuse(u"the settings could not be saved (%1). Nothing was changed."_s.arg(failure));
    say(stderr, u"Settings imported from %1."_s.arg(fileName(command)));
    return 0;
}

int importSettings(const handoff::SettingsCommand& command) {
    const auto bytes = readImport(command);
    if (!bytes)
        return refuse(u"can’t read %1: %2 Nothing was changed."_s.arg(fileName(command), bytes.error()));
    // Refused here already, without bothering a running Corvane.
    const auto incoming = PortableSettings::fromJson(*bytes);
    if (!incoming)
        return refuse(cantImport(command, incoming.error()));

    // A running Corvane is the one writer of its settings: it is asked what the import changes
    // and makes it, over its own settings and with the browsers it knows are installed.
    const auto socketPath = handoff::linkSocketPath(handoff::FolderUse::Find);
    if (!socketPath)
        return importIntoFile(command, *incoming, false);
    const std::string settings = bytes->toStdString();
    std::string answer;
    auto asked = handoff::handSettings(*socketPath, handoff::ImportStep::Preview, command.replace, settings, answer);
    // One from before settings were handed over takes in the file as it is written.
    if (asked.outcome == handoff::HandoffOutcome::NoInstance ||
        (asked.outcome == handoff::HandoffOutcome::Failed && asked.error.empty()))
        return importIntoFile(command, *incoming, false);
    if (asked.outcome == handoff::HandoffOutcome::Failed)
        return refuse(cantImport(command, QString::fromStdString(asked.error)));
    const QString changes = QString::fromStdString(answer);
    if (int status = 0; !agreed(command, changes.isEmpty() ? QStringList{} : changes.split(u'\n'), status))
        return status;
    const auto made = handoff::handSettings(*socketPath, handoff::ImportStep::Apply, command.replace, settings, answer);
    // It ended while the user was asked: the file is written here, as agreed.
    if (made.outcome == handoff::HandoffOutcome::NoInstance)
        return importIntoFile(command, *incoming, true);
    if (made.outcome == handoff::HandoffOutcome::Failed)
        return refuse(made.error.empty() ? u"the running Corvane did not confirm the import; see its log."_s
                                         : cantImport(command, QString::fromStdString(made.error)));
    // Taken in, with a word about it: the settings file could not be written yet.
    if (!answer.empty())
        return refuse(QString::fromStdString(answer));
    say(stderr, u"Settings imported from %1."_s.arg(fileName(command)));
    return 0;
}

} // namespace

int runSettingsCommand(const handoff::SettingsCommand& command, int argc, char** argv) {
    // No display is needed, nor asked for: this runs over SSH as well.
    QCoreApplication app(argc, argv);
    return command.import ? importSettings(command) : exportSettings(command);
}

} // namespace corvane
