#include "app/settings/RuleSettings.h"

#include "app/browsers/BrowserRegistry.h"
#include "app/settings/AppRuleModel.h"
#include "app/settings/RuleTable.h"
#include "app/settings/SettingsForm.h"
#include "app/settings/SiteRuleModel.h"
#include "kit/Store.h"
#include "platform/Platform.h"

#include <QBoxLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace corvane {

namespace {

// The widest a profile's menu or label gets; a longer label is cut.
constexpr int profileWidth = 240;

// A section: its header, its framed box, and its footer; gives the box's column, and the
// footer where it is wanted.
QBoxLayout* addSection(QBoxLayout* page, QWidget* parent, const QString& header,
                       const QString& footer, QLabel** footerLabel = nullptr) {
    page->addWidget(SettingsForm::header(header, parent));
    QGroupBox* box = SettingsForm::section(parent);
    page->addWidget(box);
    QLabel* caption = SettingsForm::caption(footer, parent);
    page->addWidget(caption);
    page->addSpacing(12);
    if (footerLabel)
        *footerLabel = caption;
    return static_cast<QBoxLayout*>(box->layout());
}

} // namespace

RuleSettings::RuleSettings(Store& store, BrowserRegistry& browsers, Platform& platform,
                           QWidget* parent)
    : QWidget(parent), store_(store), browsers_(browsers), platform_(platform),
      siteModel_(new SiteRuleModel(store, browsers, this)),
      appModel_(new AppRuleModel(store, browsers, platform, this)) {
    // Made top down: Tab follows the page as it reads, the lists each one stop.
    QBoxLayout* page = SettingsForm::makeScrollingPage(this);
    QBoxLayout* sitesBox = addSection(page, this, u"Always open sites without asking"_s, QString(),
                                      &sitesFooter_);
    noSites_ = SettingsForm::caption(
        u"None. Tick “Always open … without asking” in the prompt to add one."_s, this);
    sitesBox->addWidget(noSites_);
    sites_ = new RuleTable(siteModel_, this);
    sites_->setObjectName(u"siteRules"_s);
    sitesBox->addWidget(sites_);

    QBoxLayout* appsBox = addSection(page, this, u"Always open links from apps without asking"_s, QString(),
                                     &appsFooter_);
    noApps_ = SettingsForm::caption(u"None. When the window title of an app has the name of a profile, the "
                                    u"prompt offers this rule."_s,
                                    this);
    appsBox->addWidget(noApps_);
    apps_ = new RuleTable(appModel_, this);
    apps_->setObjectName(u"appRules"_s);
    appsBox->addWidget(apps_);

    QBoxLayout* suggestions = addSection(
        page, this, u"Suggestions"_s,
        u"Corvane remembers the profile that you chose last for each site, domain and app, and "
        u"suggests it in the prompt; a link that names its account suggests the profile signed in to "
        u"it. This button forgets these choices. The “always” rules stay."_s);
    forgetAll_ = new QPushButton(u"Forget All Remembered Choices"_s, this);
    forgetAll_->setObjectName(u"forgetAll"_s);
    suggestions->addWidget(forgetAll_, 0, Qt::AlignLeft);
    connect(forgetAll_, &QPushButton::clicked, this, [this] { store_.forgetHistory(); });
    page->addStretch();

    for (QAbstractItemModel* model : {static_cast<QAbstractItemModel*>(siteModel_), static_cast<QAbstractItemModel*>(appModel_)}) {
        connect(model, &QAbstractItemModel::rowsInserted, this, &RuleSettings::showEmptyLists);
        connect(model, &QAbstractItemModel::rowsRemoved, this, &RuleSettings::showEmptyLists);
        connect(model, &QAbstractItemModel::modelReset, this, &RuleSettings::showEmptyLists);
    }
    // Labels name profiles, so the columns that show them fit the profiles as they are.
    for (const auto changed : {&Store::enabledBrowsersChanged, &Store::browserProfilesChanged,
                               &Store::hiddenProfilesChanged})
        connect(&store_, changed, this, &RuleSettings::fitColumns);
    const auto updateForgetAll = [this] { forgetAll_->setEnabled(store_.hasHistory()); };
    for (const auto changed : {&Store::siteChoicesChanged, &Store::domainChoicesChanged,
                               &Store::appChoicesChanged, &Store::lastProfileChanged})
        connect(&store_, changed, this, updateForgetAll);
    updateForgetAll();
    connect(&store_, &Store::promptModifierChanged, this, &RuleSettings::nameModifier);
    nameModifier();
    showEmptyLists();
    fitColumns();
}

void RuleSettings::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    siteModel_->setFollowing(true);
    appModel_->setFollowing(true);
}

void RuleSettings::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    siteModel_->setFollowing(false);
    appModel_->setFollowing(false);
}

void RuleSettings::nameModifier() {
    // Where no held key reaches Corvane, the menu's command is the way to the prompt.
    if (!platform_.conventions.promptModifierUnreadable.isEmpty()) {
        sitesFooter_->setText(u"To get the prompt for one of these sites, choose Ask for the Next Link "
                              u"in Corvane’s menu before you click the link."_s);
        appsFooter_->setText(u"A link from the app opens in the profile when the window title of the "
                             u"app has the name of the profile. To get the prompt, choose Ask for the "
                             u"Next Link in Corvane’s menu before you click the link."_s);
        return;
    }
    const QString modifier =
        platform_.conventions.promptModifier(store_.promptModifier()).name;
    sitesFooter_->setText(
        u"To get the prompt for one of these sites, hold %1 while you click the link."_s.arg(
            modifier));
    appsFooter_->setText(u"A link from the app opens in the profile when the window title of "
                         u"the app has the name of the profile. To get the prompt, hold %1 "
                         u"while you click the link."_s.arg(modifier));
}

QSize RuleSettings::sizeHint() const {
    return SettingsForm::pageSize();
}

void RuleSettings::showEmptyLists() {
    const bool noSites = siteModel_->rowCount() == 0;
    noSites_->setVisible(noSites);
    sites_->setVisible(!noSites);
    const bool noApps = appModel_->rowCount() == 0;
    noApps_->setVisible(noApps);
    apps_->setVisible(!noApps);
    // The private column takes its width from a row.
    fitColumns();
}

void RuleSettings::fitColumns() {
    // Every label a rule shows is a profile's (among them the hidden and the disabled) or
    // "Removed profile": the widest of those, not of the rows, however many there are.
    const QFontMetrics metrics = sites_->fontMetrics();
    int widest = metrics.horizontalAdvance(u"Removed profile"_s);
    for (const QList<BrowserProfile>& list : store_.browserProfiles())
        for (const BrowserProfile& profile : list)
            widest = std::max(widest, metrics.horizontalAdvance(profileLabel(profile, store_, browsers_)));
    sites_->fitProfileColumns(widest, profileWidth);
    apps_->fitProfileColumns(widest, profileWidth);
}

} // namespace corvane
