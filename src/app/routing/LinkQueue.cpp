#include "app/routing/LinkQueue.h"

namespace corvane {

LinkQueue::LinkQueue(Handler handler, QObject* parent)
    : QObject(parent), handler_(std::move(handler)) {}

void LinkQueue::append(LinkRequest request) {
    waiting_.append(std::move(request));
    Q_EMIT waitingChanged();
    scheduleNext();
}

void LinkQueue::scheduleNext() {
    if (busy_ || scheduled_ || waiting_.isEmpty())
        return;
    scheduled_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            scheduled_ = false;
            next();
        },
        Qt::QueuedConnection);
}

void LinkQueue::next() {
    if (busy_ || waiting_.isEmpty())
        return;
    busy_ = true;
    LinkRequest request = waiting_.takeFirst();
    Q_EMIT waitingChanged();
    run(std::move(request)); // runs on by itself; `busy_` keeps the next one waiting
}

QCoro::Task<> LinkQueue::run(LinkRequest request) {
    co_await handler_(std::move(request));
    busy_ = false;
    Q_EMIT linkHandled();
    scheduleNext();
}

} // namespace corvane
