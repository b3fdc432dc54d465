#pragma once

#include "platform/Log.h"

#include <QList>

namespace corvane::sim {

// Keeps every message for assertions.
class SimLog final : public Log {
public:
    void write(const LogMessage& message) override { messages_.append(message); }

    const QList<LogMessage>& messages() const { return messages_; }
    // The rendered texts of one category, as the system log would show them.
    QStringList lines(const QString& category, bool revealPrivate = false) const {
        QStringList out;
        for (const LogMessage& m : messages_) {
            if (m.category == category)
                out.append(m.render(revealPrivate));
        }
        return out;
    }
    void clear() { messages_.clear(); }

private:
    QList<LogMessage> messages_;
};

} // namespace corvane::sim
