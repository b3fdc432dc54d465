#pragma once

#include "app/browsers/Browser.h"
#include "formats/FirefoxProfiles.h"

namespace corvane {

// Firefox: profiles from its "profiles.ini" and the profile groups it names (the profiles made
// in Firefox's profile menu), links opened by starting it with the profile. A group that can't
// be read leaves the other profiles listed, and is told as `profilesProblem()`.
// A profile that a running Firefox already uses gets the link in that very instance: Firefox
// hands it over by itself, as long as it is not told to start a separate one.
class FirefoxBrowser final : public Browser {
public:
    FirefoxBrowser(Platform& platform, BrowserDescriptor descriptor);

    std::expected<QList<BrowserProfile>, Error> profiles() override;
    std::optional<Error> profilesProblem() const override { return groupProblem_; }
    QCoro::Task<std::expected<void, Error>> open(Url url, BrowserProfile profile,
                                                 OpenOptions options, QString activationToken) override;
    // Firefox's folder is the user's own; there is nothing to ask for.
    QCoro::Task<bool> requestAccess() override { co_return false; }

    // The command line for one link: the profile by its name ("-P Work") when Firefox can
    // tell it by that name, else by its absolute folder ("--profile /…/w0rk.work"); then
    // "--new-window" when asked, or "--private-window" for a private one (each takes the link
    // as its value, so only one of them), then the link's exact text. None when the profile has
    // neither a name nor an absolute folder to name it by.
    static std::optional<QStringList> arguments(const Url& url, const BrowserProfile& profile,
                                                OpenOptions options,
                                                const QList<FirefoxProfiles::Entry>& known,
                                                const QString& dataFolder);

    // The profile's folder, absolute; empty when it has none.
    static QString profileFolder(const BrowserProfile& profile,
                                 const QList<FirefoxProfiles::Entry>& known,
                                 const QString& dataFolder);

private:
    // profiles.ini's entries and its groups' profiles; why a group couldn't be read goes to
    // `groupProblem`.
    std::expected<QList<FirefoxProfiles::Entry>, Error>
    readEntries(std::optional<Error>& groupProblem);
    QCoro::Task<std::expected<void, Error>> refuse(BrowserProfile profile) const;

    std::optional<Error> groupProblem_;
};

} // namespace corvane
