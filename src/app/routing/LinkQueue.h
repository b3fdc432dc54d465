#pragma once

#include "app/routing/LinkRequest.h"

#include <QList>
#include <QObject>
#include <qcoro/qcorotask.h>

#include <functional>

namespace corvane {

// Links wait here and are handled strictly one at a time, in arrival order: the next one starts
// once the handler has finished with the one before. Each starts on a turn of the event loop of
// its own, never inside append(): whoever hands links in (the link server, reading a batch of
// thousands) is not held up while they are routed, and the loop serves its other work (the
// next message of that batch, another sender, a window) between one link and the next.
class LinkQueue final : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<QCoro::Task<>(LinkRequest)>;

    explicit LinkQueue(Handler handler, QObject* parent = nullptr);

    void append(LinkRequest request);
    // The links not yet started.
    const QList<LinkRequest>& waiting() const { return waiting_; }
    bool isBusy() const { return busy_; }

Q_SIGNALS:
    // A link's handling has completed (opened, cancelled or dropped).
    void linkHandled();
    // A link joined the waiting ones or left them to be handled.
    void waitingChanged();

private:
    void scheduleNext();
    void next();
    QCoro::Task<> run(LinkRequest request);

    Handler handler_;
    QList<LinkRequest> waiting_;
    bool busy_ = false;
    bool scheduled_ = false; // the next start waits for the event loop
};

} // namespace corvane
