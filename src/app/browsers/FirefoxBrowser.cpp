#include "app/browsers/FirefoxBrowser.h"

#include "formats/FirefoxProfileGroups.h"

using namespace Qt::StringLiterals;

namespace corvane {

FirefoxBrowser::FirefoxBrowser(Platform& platform, BrowserDescriptor descriptor)
    : Browser(platform, std::move(descriptor)) {}

std::expected<QList<FirefoxProfiles::Entry>, Error>
FirefoxBrowser::readEntries(std::optional<Error>& groupProblem) {
    groupProblem.reset();
    const auto profilesIni = readDataFile(u"profiles.ini"_s);
    if (!profilesIni)
        return std::unexpected(profilesIni.error());
    // Without installs.ini the profile marked as default comes first.
    const auto installsIni = readDataFile(u"installs.ini"_s);
    auto entries = FirefoxProfiles::entries(*profilesIni, installsIni ? *installsIni : QByteArray());
    if (entries.isEmpty())
        return std::unexpected(BrowserError::noProfiles(name()));

    // readDataFile found the installation and its folder, so dataFolder() is that one.
    const QString folder = dataFolder();
    QStringList unread;
    for (const QString& storeID : FirefoxProfileGroups::storeIDs(entries)) {
        const QString database = folder + FirefoxProfileGroups::databasePath(storeID);
        const auto rows = platform_.fileSystem.readTable(database, FirefoxProfileGroups::table(),
                                                         FirefoxProfileGroups::columns());
        if (rows) {
            entries = FirefoxProfileGroups::merged(std::move(entries), storeID, *rows, folder);
            continue;
        }
        QString reason;
        switch (rows.error().reason) {
        case FileReadError::Reason::notFound:
            reason = u"it’s missing"_s;
            break;
        case FileReadError::Reason::noPermission:
            reason = u"you don’t have permission to read it"_s;
            break;
        case FileReadError::Reason::other:
            reason = rows.error().description;
            break;
        }
        unread.append(u"Couldn’t read %1’s profile group “%2” (%3), so the profiles made in %1’s "
                      u"profile menu aren’t listed."_s.arg(name(), storeID, reason));
    }
    if (!unread.isEmpty())
        groupProblem = PlatformError{u"corvane.firefox"_s, 2, unread.join(u' ')};
    return entries;
}

std::expected<QList<BrowserProfile>, Error> FirefoxBrowser::profiles() {
    std::optional<Error> problem;
    const auto entries = readEntries(problem);
    groupProblem_ = problem;
    if (!entries)
        return std::unexpected(entries.error());
    QList<BrowserProfile> profiles = FirefoxProfiles::profiles(*entries, id());
    // The account each is signed in to, where it is: a link that names its account is
    // suggested the profile with it.
    const QString data = dataFolder();
    for (BrowserProfile& profile : profiles) {
        const QString folder = profileFolder(profile, *entries, data);
        if (folder.isEmpty())
            continue;
        if (const auto json = platform_.fileSystem.readAll(folder + u"/signedInUser.json"_s))
            profile.detail = FirefoxProfiles::signedInAccount(*json);
    }
    return profiles;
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
    std::optional<Error> groupProblem;
    const auto entries = readEntries(groupProblem);
    QList<FirefoxProfiles::Entry> known = entries ? *entries : QList<FirefoxProfiles::Entry>();
    // A profile missing while a group can't be read may be one of that group's, which "-P"
    // would not find: its folder names it either way.
    if (groupProblem && !profile.profileID.split(u'/').contains(u".."_s) && !entryOf(profile, known))
        known.append({profile.name, profile.profileID, !profile.profileID.startsWith(u'/'), false,
                      {}});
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
