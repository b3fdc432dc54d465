#pragma once

#include <QObject>

class QSocketNotifier;

namespace corvane::linux_desktop {

// Turns SIGTERM and SIGINT into an orderly quit (windows closed, then the event loop ended
// even where one refuses to close), so that everything that flushes on quit (the settings file)
// runs before the process ends.
class QuitOnSignals final : public QObject {
    Q_OBJECT
public:
    explicit QuitOnSignals(QObject* parent = nullptr);
    ~QuitOnSignals() override;

private:
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace corvane::linux_desktop
