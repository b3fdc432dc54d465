#include "app/FreedMemory.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace corvane {

FreedMemory::FreedMemory(QObject* parent) : QObject(parent) {
    timer_.setSingleShot(true);
    timer_.setInterval(quiet);
    connect(&timer_, &QTimer::timeout, this, [] {
#if defined(__GLIBC__)
        // Also returns free pages inside the heap, not only at its end.
        ::malloc_trim(0);
#endif
    });
}

void FreedMemory::releaseWhenIdle() {
    timer_.start();
}

} // namespace corvane
