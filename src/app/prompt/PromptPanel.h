#pragma once

#include <QWidget>

namespace corvane {

// The prompt's window: frameless, floating above other windows, translucent around the card,
// and able to take the keyboard without a title bar.
class PromptPanel final : public QWidget {
    Q_OBJECT
public:
    explicit PromptPanel(QWidget* content, bool translucent);

    // Hosts the content at its own size; the panel is not resizable.
    void fitToContent();
};

} // namespace corvane
