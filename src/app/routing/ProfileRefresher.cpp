#include "app/routing/ProfileRefresher.h"

#include "app/browsers/Browser.h"
#include "app/browsers/BrowserRegistry.h"
#include "kit/Store.h"

using namespace Qt::StringLiterals;

namespace corvane {

QList<Browser*> activeBrowsers(const Store& store, const BrowserRegistry& browsers) {
    QList<Browser*> active;
    for (const QString& id : store.enabledBrowsers())
        if (Browser* browser = browsers.browser(id); browser && browser->isInstalled())
            active.append(browser);
    return active;
}

ProfileRefresher::ProfileRefresher(Store& store, BrowserRegistry& browsers, Log& log)
    : store_(store), browsers_(browsers), log_(log, u"Links"_s) {}

QMap<QString, Error> ProfileRefresher::refresh() {
    browsers_.locateAll();
    return readProfiles();
}

QMap<QString, Error> ProfileRefresher::readProfiles() {
    QMap<QString, Error> problems;
    // A browser uninstalled since it was found leaves the prompt now: its profiles can't open.
    for (const QString& id : store_.enabledBrowsers()) {
        Browser* browser = browsers_.browser(id);
        if (!browser)
            continue;
        browser->locateIfGone();
        if (!browser->isInstalled() && !store_.browserProfiles().value(id).isEmpty()) {
            log_.info(u"%{public}s is no longer installed; its profiles are left out"_s,
                      {LogArgument::publicText(browser->name())});
            store_.setProfiles({}, id);
        }
    }
    for (Browser* browser : activeBrowsers(store_, browsers_)) {
        auto profiles = browser->profiles();
        if (!profiles) {
            tellProblem(*browser, u"Couldn’t read the %{public}s profiles: %{public}s"_s,
                        profiles.error().message());
            problems.insert(browser->id(), profiles.error());
            continue;
        }
        // Told when they change, not at every link and every refresh (a list read is never
        // empty, so a browser read for the first time counts as a change).
        if (store_.browserProfiles().value(browser->id()) != *profiles) {
            QStringList names;
            for (const BrowserProfile& profile : *profiles)
                names.append(profile.name);
            log_.info(u"%{public}s profiles: %{public}s"_s,
                      {LogArgument::publicText(browser->name()), LogArgument::publicList(names)});
        }
        store_.setProfiles(*profiles, browser->id());
        // Listed, and yet some could not be read: the Profiles tab says why under the list.
        if (const auto problem = browser->profilesProblem()) {
            tellProblem(*browser, u"Couldn’t read all the %{public}s profiles: %{public}s"_s,
                        problem->message());
            problems.insert(browser->id(), *problem);
        } else {
            toldProblems_.remove(browser->id());
        }
    }
    return problems;
}

void ProfileRefresher::tellProblem(const Browser& browser, const QString& format, const QString& problem) {
    // Told when it changes, not again at every link while it stays.
    const QString told = format + problem;
    if (toldProblems_.value(browser.id()) == told)
        return;
    toldProblems_.insert(browser.id(), told);
    log_.error(format, {LogArgument::publicText(browser.name()), LogArgument::publicText(problem)});
}

QCoro::Task<> ProfileRefresher::prepareUnknownBrowsers() {
    bool prepared = false;
    for (const QString& id : store_.enabledBrowsers()) {
        Browser* browser = browsers_.browser(id);
        if (!browser)
            continue;
        const bool known = !store_.browserProfiles().value(id).isEmpty();
        if (co_await browser->prepareProfiles(known))
            prepared = true;
    }
    if (prepared)
        readProfiles();
}

} // namespace corvane
