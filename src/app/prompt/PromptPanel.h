#pragma once

#include <QWidget>

namespace corvane {

// The prompt's window: frameless, floating above other windows, translucent around the card,
// and able to take the keyboard without a title bar.
class PromptPanel final : public QWidget {
    Q_OBJECT
public:
    explicit PromptPanel(QWidget* content, bool translucent);

    // Puts `content` in place of what the panel showed, which goes (later: it may be handling the
    // event that ended its prompt); none leaves the panel empty. A panel kept between prompts
    // shows the next one by mapping its window again, without making a new one.
    void setContent(QWidget* content);
    QWidget* content() const { return content_; }

    // Hosts the content at its own size; the panel is not resizable.
    void fitToContent();

private:
    QWidget* content_ = nullptr;
    bool translucent_;
};

} // namespace corvane
