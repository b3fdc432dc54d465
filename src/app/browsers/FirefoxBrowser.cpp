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

std::optional<QStringList> FirefoxBrowser::arguments(const Url& url, const BrowserProfile& profile,
                                      OpenOptions options, const QList<FirefoxProfiles::Entry>& known,
                                      const QString& dataFolder) {
    const FirefoxProfiles::Entry* entry = nullptr;
    int sameName = 0;
    for (const FirefoxProfiles::Entry& candidate : known) {
        if (candidate.path == profile.profileID)
            entry = &candidate;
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
        // A profile's id is its folder as profiles.ini gives it.
        const QString& path = entry ? entry->path : profile.profileID;
        const bool relative = entry ? entry->isRelative : !path.startsWith(u'/');
        const QString folder = relative ? dataFolder + path : path;
        // Only an absolute folder: anything else could be read as a switch ("-evil").
        if (!folder.startsWith(u'/'))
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
    auto args = arguments(url, profile, options,
                          entries ? *entries : QList<FirefoxProfiles::Entry>(), dataFolder());
    if (!args)
        return refuse(profile);
    return launch(std::move(*args), std::move(activationToken), options.privateWindow);
}

QCoro::Task<std::expected<void, Error>> FirefoxBrowser::refuse(BrowserProfile profile) const {
    co_return std::unexpected(PlatformError{
        u"corvane.firefox"_s, 1,
        u"%1’s profile “%2” has no folder it can be opened by."_s.arg(name(), profile.name)});
}

} // namespace corvane
