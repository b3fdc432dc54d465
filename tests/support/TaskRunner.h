#pragma once

#include <qcoro/qcorotask.h>

// Runs a task to its end, with the event loop turning meanwhile (the simulated clock wakes its
// sleepers from the event loop).
template <class T> T runTask(QCoro::Task<T>&& task) { return QCoro::waitFor(std::move(task)); }
