#pragma once

#include "scripted/SimLog.h"

namespace corvane {

// The log of code under test whose messages a test doesn't read; kept in memory, never written.
inline sim::SimLog& testLog() {
    static sim::SimLog log;
    return log;
}

} // namespace corvane
