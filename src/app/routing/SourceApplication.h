#pragma once

#include "platform/RunningApplications.h"

#include <QList>

#include <optional>

namespace corvane {

// The application the user clicked in, from the chain of processes that handed over a link
// (the sender first, then its parent and so on): the nearest one the desktop knows as an
// application, other than Corvane itself. None when no process of the chain is one.
std::optional<qint64> sourceApplication(const QList<qint64>& chain,
                                        RunningApplications& runningApplications,
                                        const QString& ownApplicationID);

} // namespace corvane
