#pragma once

#include "platform/RunningApplications.h"

#include <QList>

#include <optional>

namespace corvane {

// The application a link came from, from the chain of processes that handed it over (the
// sender's parent first, then its parent and so on): the nearest one the desktop knows as an
// application. Corvane counts too: a link it opens itself has Corvane as its source. None when
// no process of the chain is one. The application as found, so that nobody looks it up again.
std::optional<RunningApplication> sourceApplication(const QList<qint64>& chain,
                                                    RunningApplications& runningApplications);

} // namespace corvane
