#pragma once

#include "app/browsers/Error.h"
#include "platform/Log.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <qcoro/qcorotask.h>

namespace corvane {

class Browser;
class BrowserRegistry;
class Store;

// The enabled browsers that are installed, in the Store's order.
QList<Browser*> activeBrowsers(const Store& store, const BrowserRegistry& browsers);

// Reads the browsers' profiles into the Store. The one place that does: at start, for each
// link, and when the user asks (Settings, the status menu).
class ProfileRefresher {
public:
    ProfileRefresher(Store& store, BrowserRegistry& browsers, Log& log);

    // Looks for every browser's installation again (a browser installed since comes in
    // here), then reads the active browsers' profiles; the browsers that failed, by id (and
    // those that listed their profiles but couldn't read all of them).
    QMap<QString, Error> refresh();
    // Reads the active browsers' profiles with the installations last found, so a link costs
    // no look-up of the browsers themselves (only a look at each enabled one's location: one
    // gone since is looked for again, and its profiles leave the Store's list while it stays
    // gone); the browsers that failed, by id.
    QMap<QString, Error> readProfiles();
    // Lets each enabled browser that has no profiles yet prepare for reading them (Safari is
    // started), and reads them again when one did.
    QCoro::Task<> prepareUnknownBrowsers();

private:
    void tellProblem(const Browser& browser, const QString& format, const QString& problem);

    Store& store_;
    BrowserRegistry& browsers_;
    Logger log_;
    QHash<QString, QString> toldProblems_; // browser id → the problem last logged for it
};

} // namespace corvane
