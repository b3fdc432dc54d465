#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;

namespace corvane {

class AppRuleModel;
class BrowserRegistry;
class RuleTable;
class SiteRuleModel;
class Store;
struct Platform;

// The Rules tab: the site rules and app rules that the prompt made, each of which can be
// forgotten (and a site rule moved to another profile, or marked private), and a way to forget
// the remembered choices while keeping the rules. It holds nothing of its own: its lists read
// the Store, and follow its changes row by row, so that any number of rules costs only what is
// on screen.
class RuleSettings final : public QWidget {
    Q_OBJECT
public:
    RuleSettings(Store& store, BrowserRegistry& browsers, Platform& platform,
                 QWidget* parent = nullptr);

    QSize sizeHint() const override;

    SiteRuleModel& siteRules() const { return *siteModel_; }
    AppRuleModel& appRules() const { return *appModel_; }

protected:
    // The lists follow the Store only while they are on screen.
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // The footers name the modifier that gets the prompt, as chosen in General.
    void nameModifier();
    // An empty list says so in its place.
    void showEmptyLists();
    // The profile columns as wide as the longest label a rule may show.
    void fitColumns();

    Store& store_;
    BrowserRegistry& browsers_;
    Platform& platform_;
    SiteRuleModel* siteModel_ = nullptr;
    AppRuleModel* appModel_ = nullptr;
    RuleTable* sites_ = nullptr;
    RuleTable* apps_ = nullptr;
    QLabel* noSites_ = nullptr;
    QLabel* noApps_ = nullptr;
    QLabel* sitesFooter_ = nullptr;
    QLabel* appsFooter_ = nullptr;
    QPushButton* forgetAll_ = nullptr;
};

} // namespace corvane
