#pragma once

#include "app/routing/LinkRequest.h"

#include <QList>
#include <QObject>
#include <qcoro/qcorotask.h>

#include <functional>

namespace corvane {

// Links wait here and are handled strictly one at a time, in arrival order: the next one starts
// once the handler has finished with the one before.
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
    void next();
    QCoro::Task<> run(LinkRequest request);

    Handler handler_;
    QList<LinkRequest> waiting_;
    bool busy_ = false;
};

} // namespace corvane
