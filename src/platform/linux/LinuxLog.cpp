#include "platform/linux/LinuxLog.h"

#include <QFileInfo>

#include <cstdio>
#include <syslog.h>
#include <systemd/sd-journal.h>

namespace corvane::linux_desktop {

void LinuxLog::write(const LogMessage& message) {
    const QByteArray text = message.render(revealPrivate_).toUtf8();
    int priority = LOG_NOTICE;
    const char* level = "default";
    switch (message.level) {
    case LogLevel::debug:
        priority = LOG_DEBUG;
        level = "debug";
        break;
    case LogLevel::error:
        priority = LOG_ERR;
        level = "error";
        break;
    case LogLevel::defaultLevel:
        break;
    }
    static const bool hasJournal = QFileInfo::exists(QStringLiteral("/run/systemd/journal/socket"));
    if (hasJournal &&
        sd_journal_send("MESSAGE=%s", text.constData(), "PRIORITY=%i", priority,
                        "SYSLOG_IDENTIFIER=corvane", "CORVANE_SUBSYSTEM=%s",
                        message.subsystem.toUtf8().constData(), "CORVANE_CATEGORY=%s",
                        message.category.toUtf8().constData(), nullptr) >= 0)
        return;
    std::fprintf(stderr, "corvane [%s/%s] %s: %s\n", message.subsystem.toUtf8().constData(),
                 message.category.toUtf8().constData(), level, text.constData());
}

} // namespace corvane::linux_desktop
