#pragma once

#include "platform/LoginItem.h"

#include <QString>

namespace corvane::linux_desktop {

// Starting at login through an XDG autostart entry ($XDG_CONFIG_HOME/autostart).
class LinuxLoginItem final : public LoginItem {
public:
    // `program` is what the entry starts (this application's executable).
    explicit LinuxLoginItem(QString program);

    Status status() const override;
    std::expected<void, PlatformError> registerItem() override;
    std::expected<void, PlatformError> unregisterItem() override;
    std::optional<QString> caveat() const override;

    QString entryPath() const;

private:
    QString program_;
};

} // namespace corvane::linux_desktop
