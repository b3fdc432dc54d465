#pragma once

#include "app/browsers/Error.h"
#include "kit/Url.h"

#include <qcoro/qcorotask.h>

namespace corvane {

class Alerts;
class Browser;

// What the user is told when a link could not be opened as asked. A link that no browser
// takes is shown and offered for copying, never dropped.
class LinkFailures {
public:
    explicit LinkFailures(Alerts& alerts) : alerts_(alerts) {}

    // The profile could not be opened: shows the link, and offers the browser without a
    // profile (unless it is no longer installed), `other` (another installed browser; none when
    // there is none) and copying it. Where the browser chosen fails too, the next alert offers
    // the one not yet tried.
    QCoro::Task<> openFailed(Error error, Url url, Browser& browser, Browser* other);
    // No browser took the link: says why, shows the link, offers to copy it.
    QCoro::Task<> notOpened(QString reason, Url url);

private:
    Alerts& alerts_;
};

} // namespace corvane
