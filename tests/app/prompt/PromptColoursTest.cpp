// The prompt is readable in the themes desktops ship, dark and high-contrast ones among them:
// every text it draws reaches WCAG AA contrast against what it is drawn on.
#include "SamplePrompt.h"
#include "Screenshot.h"
#include "app/prompt/ElidedLabel.h"
#include "app/prompt/PromptModel.h"
#include "app/prompt/PromptStyle.h"
#include "app/prompt/PromptView.h"
#include "platform/linux/LinuxPlatform.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleFactory>

#include <gtest/gtest.h>

#include <memory>

using namespace corvane;
using namespace Qt::StringLiterals;

namespace {

QPalette theme(QColor window, QColor text, QColor highlight, QColor highlightedText) {
    QPalette palette(text, window);
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Window, window);
        palette.setColor(group, QPalette::WindowText, text);
        palette.setColor(group, QPalette::Text, text);
        palette.setColor(group, QPalette::Base, window);
        palette.setColor(group, QPalette::Button, window);
        palette.setColor(group, QPalette::ButtonText, text);
        palette.setColor(group, QPalette::Highlight, highlight);
        palette.setColor(group, QPalette::HighlightedText, highlightedText);
    }
    return palette;
}

struct Theme {
    const char* name;
    QPalette palette;
};

// Their window, text and selection colours as the desktops ship them.
std::vector<Theme> themes() {
    std::unique_ptr<QStyle> fusion(QStyleFactory::create(u"Fusion"_s));
    return {
        {"Fusion", fusion->standardPalette()},
        {"Breeze", theme(QColor(0xef, 0xf0, 0xf1), QColor(0x23, 0x26, 0x29), QColor(0x3d, 0xae, 0xe9), Qt::white)},
        {"Breeze Dark", theme(QColor(0x20, 0x23, 0x26), QColor(0xfc, 0xfc, 0xfc), QColor(0x3d, 0xae, 0xe9),
                              QColor(0xfc, 0xfc, 0xfc))},
        {"Adwaita", theme(QColor(0xfa, 0xfa, 0xfa), QColor(0x2e, 0x34, 0x36), QColor(0x35, 0x84, 0xe4), Qt::white)},
        {"Adwaita dark", theme(QColor(0x24, 0x24, 0x24), Qt::white, QColor(0x35, 0x84, 0xe4), Qt::white)},
        {"high contrast", theme(Qt::black, Qt::white, Qt::yellow, Qt::black)},
        {"high contrast, inverse", theme(Qt::white, Qt::black, QColor(0x00, 0x00, 0xb0), Qt::white)},
    };
}

std::vector<std::string> unreadable(const QPalette& palette) {
    std::vector<std::string> pairs;
    for (const PromptStyle::ColourPair& pair : PromptStyle::colourPairs(palette)) {
        const qreal ratio = PromptStyle::contrast(pair.foreground, pair.background);
        if (ratio < PromptStyle::minimumTextContrast)
            pairs.push_back(std::string(pair.what) + " at " + std::to_string(ratio) + ":1");
    }
    return pairs;
}

} // namespace

TEST(PromptColours, ContrastIsMeasuredAsWcagMeasuresIt) {
    EXPECT_NEAR(PromptStyle::contrast(Qt::black, Qt::white), 21.0, 0.01);
    EXPECT_NEAR(PromptStyle::contrast(Qt::white, Qt::white), 1.0, 0.001);
    // The lightest grey that passes AA on white, and the one just lighter, which does not.
    EXPECT_GE(PromptStyle::contrast(QColor(0x76, 0x76, 0x76), Qt::white), 4.5);
    EXPECT_LT(PromptStyle::contrast(QColor(0x77, 0x77, 0x77), Qt::white), 4.5);
    // A colour with alpha counts as it shows over what it is drawn on.
    EXPECT_NEAR(PromptStyle::contrast(QColor(0, 0, 0, 0), Qt::white), 1.0, 0.001);
}

TEST(PromptColours, EveryTextIsReadableInEveryTheme) {
    for (const Theme& t : themes())
        EXPECT_EQ(unreadable(t.palette), std::vector<std::string>{}) << t.name;
}

// A theme whose own text is too faint can't be mended by softening less: it is caught.
TEST(PromptColours, ALowContrastThemeIsCaught) {
    const QPalette faint = theme(QColor(0x88, 0x88, 0x88), QColor(0x70, 0x70, 0x70), QColor(0x80, 0x80, 0x80),
                                 QColor(0x90, 0x90, 0x90));
    const auto caught = unreadable(faint);
    ASSERT_FALSE(caught.empty());
    EXPECT_EQ(caught.front().rfind("text at", 0), 0u) << caught.front();
}

// The prompt in a dark and a high-contrast theme, at 1× and 2×, saved for a look by eye.
// A link that names its account: the badge says so, and the row shows the account.
TEST(PromptColours, ThePromptForALinkThatNamesItsAccount) {
    PromptModel::Content content = testing_prompt::sampleContent();
    content.suggestionReason = SuggestionReason::account;
    PromptModel model(std::move(content), 1, false, false);
    PromptView view(model, {}, true, linux_desktop::LinuxPlatform::conventions);
    view.show();
    QCoreApplication::sendPostedEvents();
    view.adjustSize();
    saveScreenshot(view, u"prompt-account.png"_s);
}

TEST(PromptColours, ThePromptInDarkAndHighContrastThemes) {
    for (const Theme& t : themes()) {
        const std::string name = t.name;
        if (name != "Breeze Dark" && name != "high contrast")
            continue;
        PromptModel model(testing_prompt::sampleContent(), 1, false, false);
        PromptView view(model, {}, true, linux_desktop::LinuxPlatform::conventions);
        // The theme changes while the prompt is up: all of it follows.
        view.setPalette(t.palette);
        view.show();
        QCoreApplication::sendPostedEvents();
        view.adjustSize();
        // The softened texts follow too, in the theme's readable softened colour.
        EXPECT_EQ(view.link()->palette().color(QPalette::WindowText), PromptStyle::secondary(t.palette)) << name;
        EXPECT_GE(PromptStyle::contrast(view.link()->palette().color(QPalette::WindowText),
                                        t.palette.color(QPalette::Window)),
                  PromptStyle::minimumTextContrast)
            << name;
        for (const int scale : {1, 2}) {
            QImage image(view.size() * scale, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(scale);
            image.fill(Qt::transparent);
            // Drawn as the window system would draw it, effects and all.
            QPainter painter(&image);
            view.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
            painter.end();
            QString file = u"prompt-%1@%2x.png"_s.arg(QString::fromStdString(name).replace(u' ', u'-')).arg(scale);
            EXPECT_TRUE(image.save(QCoreApplication::applicationDirPath() + u'/' + file)) << file.toStdString();
        }
    }
}
