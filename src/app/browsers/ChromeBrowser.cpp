#include "app/browsers/ChromeBrowser.h"

#include "app/browsers/FolderCheck.h"
#include "formats/ChromiumLocalState.h"

using namespace Qt::StringLiterals;

namespace corvane {

ChromeBrowser::ChromeBrowser(Platform& platform, FolderChooser& folderChooser,
                             BrowserDescriptor descriptor)
    : Browser(platform, std::move(descriptor)), folderChooser_(folderChooser),
      log_(platform.log, u"Chrome"_s) {}

std::expected<QList<BrowserProfile>, Error> ChromeBrowser::profiles() {
    const auto bytes = readDataFile(u"Local State"_s);
    if (!bytes)
        return std::unexpected(bytes.error());
    auto list = ChromiumLocalState::profiles(*bytes, id());
    if (!list) {
        // The JSON reader's own words ("unterminated object") say little alone: a sentence
        // names the file and whose it is, with them in parentheses.
        return std::unexpected(PlatformError{
            u"QJsonParseError"_s, list.error().error,
            u"Couldn’t read %1’s “Local State” file (%2). Open %1 once so that it writes the file "
            u"anew, then click Refresh Profiles."_s.arg(name(), list.error().errorString())});
    }
    if (list->isEmpty())
        return std::unexpected(BrowserError::noProfiles(name()));
    return std::move(*list);
}

QStringList ChromeBrowser::arguments(const Url& url, const BrowserProfile& profile,
                                     OpenOptions options, const QString& privateSwitch) {
    QStringList args{u"--profile-directory="_s + profile.profileID};
    if (options.newWindow)
        args.append(u"--new-window"_s);
    if (options.privateWindow)
        args.append(privateSwitch);
    args.append(url.absoluteString());
    return args;
}

QCoro::Task<std::expected<void, Error>> ChromeBrowser::open(Url url, BrowserProfile profile,
                                                            OpenOptions options, QString activationToken) {
    return launch(arguments(url, profile, options, privateSwitch()), std::move(activationToken),
                  options.privateWindow, instanceLock(profile));
}

QString ChromeBrowser::instanceLock(const BrowserProfile&) const {
    const QString folder = dataFolder();
    return folder.isEmpty() ? QString() : folder + u"SingletonLock"_s;
}

QCoro::Task<bool> ChromeBrowser::requestAccess() {
    const QString folder = dataFolder();
    const FolderCheck check(folder, name(), platform_.fileSystem.homePath());
    FolderRequest request;
    request.directory = folder;
    request.message = u"Click Allow to let Corvane read the list of your "_s + name() + u" profiles."_s;
    request.prompt = u"Allow"_s;
    request.validate = [check](const QString& chosen) -> std::optional<QString> {
        if (const auto error = check.validate(chosen))
            return error->message();
        return std::nullopt;
    };
    const bool allowed = co_await folderChooser_.choose(std::move(request));
    log_.info(u"Access to Chrome’s folder: %{public}s"_s,
              {LogArgument::publicText(allowed ? u"allowed"_s : u"cancelled"_s)});
    co_return allowed;
}

} // namespace corvane
