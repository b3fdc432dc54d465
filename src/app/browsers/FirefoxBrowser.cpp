#include "app/browsers/FirefoxBrowser.h"

using namespace Qt::StringLiterals;

namespace corvane {

FirefoxBrowser::FirefoxBrowser(Platform& platform, BrowserDescriptor descriptor)
    : Browser(platform, std::move(descriptor)) {}

std::expected<QList<FirefoxProfiles::Entry>, Error> FirefoxBrowser::readEntries() {
    const auto profilesIni = readDataFile(u"profiles.ini"_s);
    if (!profilesIni)
        return std::unexpected(profilesIni.error());
    // Without installs.ini the profile marked as default comes first.
    const auto installsIni = readDataFile(u"installs.ini"_s);
    auto entries = FirefoxProfiles::entries(*profilesIni, installsIni ? *installsIni : QByteArray());
    if (entries.isEmpty())
        return std::unexpected(BrowserError::noProfiles(name()));
    return entries;
}

std::expected<QList<BrowserProfile>, Error> FirefoxBrowser::profiles() {
    const auto entries = readEntries();
    if (!entries)
        return std::unexpected(entries.error());
    return FirefoxProfiles::profiles(*entries, id());
}

namespace {

const FirefoxProfiles::Entry* entryOf(const BrowserProfile& profile,
                                      const QList<FirefoxProfiles::Entry>& known) {
    for (const FirefoxProfiles::Entry& candidate : known) {
        if (candidate.path == profile.profileID)
            return &candidate;
    }
    return nullptr;
}

} // namespace

QString FirefoxBrowser::profileFolder(const BrowserProfile& profile,
                                      const QList<FirefoxProfiles::Entry>& known,
                                      const QString& dataFolder) {
    const FirefoxProfiles::Entry* entry = entryOf(profile, known);
    // A profile's id is its folder as profiles.ini gives it.
    const QString& path = entry ? entry->path : profile.profileID;
    const bool relative = entry ? entry->isRelative : !path.startsWith(u'/');
    const QString folder = relative ? dataFolder + path : path;
    // Only an absolute folder: anything else could be read as a switch ("-evil").
    return folder.startsWith(u'/') ? folder : QString();
}

std::optional<QStringList> FirefoxBrowser::arguments(const Url& url, const BrowserProfile& profile,
                                      OpenOptions options, const QList<FirefoxProfiles::Entry>& known,
                                      const QString& dataFolder) {
    const FirefoxProfiles::Entry* entry = entryOf(profile, known);
    int sameName = 0;
    for (const FirefoxProfiles::Entry& candidate : known) {
        if (candidate.name == profile.name)
            ++sameName;
    }
    // Firefox finds a profile by name only when the name is exactly its own, is the only one
    // of its kind, and can't be taken for a switch.
    const bool byName = entry ? entry->nameIsExact && sameName == 1 && !entry->name.startsWith(u'-')
                              : !profile.name.startsWith(u'-') && !profile.name.isEmpty();
    QStringList args;
    if (byName) {
        args << u"-P"_s << (entry ? entry->name : profile.name);
    } else {
        const QString folder = profileFolder(profile, known, dataFolder);
        if (folder.isEmpty())
            return std::nullopt;
        args << u"--profile"_s << folder;
    }
    if (options.privateWindow)
        args.append(u"--private-window"_s);
    else if (options.newWindow)
        args.append(u"--new-window"_s);
    args.append(url.absoluteString());
    return args;
}

QCoro::Task<std::expected<void, Error>> FirefoxBrowser::open(Url url, BrowserProfile profile,
                                                             OpenOptions options, QString activationToken) {
    // Read now: the profile list decides how the profile is named to Firefox.
    const auto entries = readEntries();
    const QList<FirefoxProfiles::Entry> known = entries ? *entries : QList<FirefoxProfiles::Entry>();
    auto args = arguments(url, profile, options, known, dataFolder());
    if (!args)
        return refuse(profile);
    // The instance that runs a profile holds the "lock" in its folder.
    const QString folder = profileFolder(profile, known, dataFolder());
    return launch(std::move(*args), std::move(activationToken), options.privateWindow,
                  folder.isEmpty() ? QString() : folder + u"/lock"_s);
}

QCoro::Task<std::expected<void, Error>> FirefoxBrowser::refuse(BrowserProfile profile) const {
    co_return std::unexpected(PlatformError{
        u"corvane.firefox"_s, 1,
        u"%1’s profile “%2” has no folder it can be opened by."_s.arg(name(), profile.name)});
}

} // namespace corvane
