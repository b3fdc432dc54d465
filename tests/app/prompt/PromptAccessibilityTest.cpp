// What a screen reader finds in the prompt: a list of profiles, each row a list item named by its
// profile, its browser and why it is suggested, the selection where the keys put it, and the
// check boxes with their keys.
#include "QtPrinters.h"
#include "SamplePrompt.h"
#include "app/prompt/ProfileRow.h"
#include "app/prompt/PromptModel.h"
#include "app/prompt/PromptView.h"
#include "platform/linux/LinuxPlatform.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>

#include <gtest/gtest.h>

#include <memory>

using namespace corvane;
using namespace Qt::StringLiterals;

namespace {

struct Prompt {
    explicit Prompt(SuggestionReason reason) {
        PromptModel::Content content = testing_prompt::sampleContent();
        content.suggestionReason = reason;
        model = std::make_unique<PromptModel>(std::move(content), 1, false, false);
        view = std::make_unique<PromptView>(*model, PromptView::Actions{}, true, linux_desktop::LinuxPlatform::conventions);
        view->show();
        rows = view->findChildren<ProfileRow*>();
        std::sort(rows.begin(), rows.end(), [](ProfileRow* a, ProfileRow* b) { return a->index() < b->index(); });
    }

    std::unique_ptr<PromptModel> model;
    std::unique_ptr<PromptView> view;
    QList<ProfileRow*> rows;
};

QAccessibleInterface* interfaceOf(QObject* object) {
    return QAccessible::queryAccessibleInterface(object);
}

} // namespace

TEST(PromptAccessibility, EachRowIsAListItemNamedByItsProfileBrowserAndSuggestion) {
    const struct {
        SuggestionReason reason;
        QString suggested;
    } cases[] = {
        {SuggestionReason::rule, u"Work, Chrome, suggested: rule"_s},
        {SuggestionReason::account, u"Work, Chrome, suggested: account jane@corp.example"_s},
        {SuggestionReason::windowTitle, u"Work, Chrome, suggested: window title"_s},
        {SuggestionReason::earlierChoice, u"Work, Chrome, suggested: earlier choice"_s},
    };
    for (const auto& c : cases) {
        Prompt prompt(c.reason);
        ASSERT_EQ(prompt.rows.size(), 3);
        const QStringList names{u"Personal, Chrome"_s, c.suggested, u"Banking, Firefox"_s};
        const QStringList details{u"key 1"_s, u"jane@corp.example, key 2"_s, u"key 3"_s};
        for (int i = 0; i < 3; ++i) {
            QAccessibleInterface* row = interfaceOf(prompt.rows[i]);
            ASSERT_TRUE(row);
            EXPECT_EQ(row->role(), QAccessible::ListItem);
            EXPECT_EQ(row->text(QAccessible::Name), names[i]);
            EXPECT_EQ(row->text(QAccessible::Description), details[i]);
            EXPECT_TRUE(row->state().selectable);
        }
        // The rows are the items of one list.
        QAccessibleInterface* list = interfaceOf(prompt.rows[0])->parent();
        ASSERT_TRUE(list);
        EXPECT_EQ(list->role(), QAccessible::List);
        EXPECT_EQ(list->text(QAccessible::Name), u"Profiles"_s);
        EXPECT_EQ(list->childCount(), 3);
    }
}

TEST(PromptAccessibility, TheSelectionIsWhereTheKeysPutIt) {
    Prompt prompt(SuggestionReason::windowTitle);
    const auto selected = [&] {
        QList<int> rows;
        for (ProfileRow* row : std::as_const(prompt.rows))
            if (interfaceOf(row)->state().selected)
                rows.append(row->index());
        return rows;
    };
    EXPECT_EQ(selected(), QList<int>{1});
    prompt.model->setSelection(2);
    EXPECT_EQ(selected(), QList<int>{2});
    prompt.model->setSelection(0);
    EXPECT_EQ(selected(), QList<int>{0});
}

TEST(PromptAccessibility, CheckBoxesSayTheirKeys) {
    Prompt prompt(SuggestionReason::rule);
    QStringList described;
    for (QCheckBox* box : prompt.view->findChildren<QCheckBox*>())
        if (box->isVisibleTo(prompt.view.get()))
            described.append(interfaceOf(box)->text(QAccessible::Description));
    std::sort(described.begin(), described.end());
    EXPECT_EQ(described, (QStringList{u"key A"_s, u"key L"_s, u"key N"_s}));
}
