#include "app/settings/RuleSettings.h"

#include "app/browsers/BrowserRegistry.h"
#include "app/prompt/ElidedLabel.h"
#include "app/prompt/LiteralText.h"
#include "app/settings/SettingsForm.h"
#include "kit/Store.h"
#include "platform/Platform.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace corvane {

namespace {

constexpr int appIconSize = 18;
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

QWidget* emptyList(const QString& text, QWidget* parent) {
    auto* holder = new QWidget(parent);
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(SettingsForm::caption(text, holder));
    return holder;
}

} // namespace

RuleSettings::RuleSettings(Store& store, BrowserRegistry& browsers, Platform& platform,
                           QWidget* parent)
    : QWidget(parent), store_(store), browsers_(browsers), platform_(platform) {
    QBoxLayout* page = SettingsForm::makeScrollingPage(this);
    sitesBox_ = addSection(page, this, u"Always open sites without asking"_s, QString(),
                           &sitesFooter_);
    sites_ = new QWidget(this);
    sitesBox_->addWidget(sites_);

    appsBox_ = addSection(page, this, u"Always open links from apps without asking"_s, QString(),
                          &appsFooter_);
    apps_ = new QWidget(this);
    appsBox_->addWidget(apps_);

    QBoxLayout* suggestions = addSection(
        page, this, u"Suggestions"_s,
        u"Corvane remembers the profile that you chose last for each site, domain and app, and "
        u"suggests it in the prompt. This button forgets these choices. The “always” rules stay."_s);
    forgetAll_ = new QPushButton(u"Forget All Remembered Choices"_s, this);
    forgetAll_->setObjectName(u"forgetAll"_s);
    suggestions->addWidget(forgetAll_, 0, Qt::AlignLeft);
    connect(forgetAll_, &QPushButton::clicked, this, [this] { store_.forgetHistory(); });
    page->addStretch();

    // Labels and menu items name profiles, so any change of the profiles redraws the rules.
    for (const auto changed :
         {&Store::pinnedChanged, &Store::privateSitesChanged, &Store::appPinsChanged,
          &Store::enabledBrowsersChanged,
          &Store::browserProfilesChanged, &Store::hiddenProfilesChanged})
        connect(&store_, changed, this, &RuleSettings::rebuild);
    const auto updateForgetAll = [this] { forgetAll_->setEnabled(store_.hasHistory()); };
    for (const auto changed : {&Store::siteChoicesChanged, &Store::domainChoicesChanged,
                               &Store::appChoicesChanged, &Store::lastProfileChanged})
        connect(&store_, changed, this, updateForgetAll);
    updateForgetAll();
    connect(&store_, &Store::promptModifierChanged, this, &RuleSettings::nameModifier);
    nameModifier();
    rebuild();
}

void RuleSettings::nameModifier() {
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
    return SettingsForm::pageSize;
}

void RuleSettings::rebuild() {
    SettingsForm::replace(sitesBox_, sites_, siteRules(this));
    SettingsForm::replace(appsBox_, apps_, appRules(this));
    // The lists are made anew after the button below them: Tab follows the page top down.
    QWidget* previous = nullptr;
    for (QWidget* list : {sites_, apps_}) {
        for (QWidget* widget : list->findChildren<QWidget*>()) {
            if (!(widget->focusPolicy() & Qt::TabFocus))
                continue;
            if (previous)
                QWidget::setTabOrder(previous, widget);
            previous = widget;
        }
    }
    if (previous)
        QWidget::setTabOrder(previous, forgetAll_);
}

QWidget* RuleSettings::siteRules(QWidget* parent) {
    const Store::TextMap& pinned = store_.pinned();
    if (pinned.isEmpty())
        return emptyList(u"None. Tick “Always open … without asking” in the prompt to add one."_s,
                         parent);

    const QList<BrowserProfile> visible = store_.profiles();
    auto* list = new QWidget(parent);
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    // The map keeps its keys in ascending order already.
    for (auto entry = pinned.cbegin(); entry != pinned.cend(); ++entry) {
        const QString site = entry.key();
        auto* row = new QHBoxLayout;
        row->addWidget(new ElidedLabel(site, font(), Qt::ElideMiddle, list), 1);

        auto* menu = new QComboBox(list);
        menu->setObjectName(u"site:"_s + site);
        menu->setMaximumWidth(profileWidth);
        menu->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        for (const BrowserProfile& profile : visible)
            menu->addItem(corvane::profileLabel(profile, store_, browsers_), profile.id());
        // A profile that is hidden, off or gone still shows what the site is pinned to.
        if (menu->findData(entry.value()) < 0)
            menu->addItem(profileLabel(entry.value()), entry.value());
        menu->setCurrentIndex(menu->findData(entry.value()));
        // A long label is cut at the menu's width; the whole of it is a hover away.
        menu->setToolTip(LiteralText::forToolTip(menu->currentText()));
        connect(menu, &QComboBox::activated, this,
                [this, menu, site](int index) { pin(site, menu->itemData(index).toString()); });
        row->addWidget(menu);

        // The rule opens the site in a private window of the profile.
        auto* privateBox = new QCheckBox(u"Private"_s, list);
        privateBox->setObjectName(u"private:"_s + site);
        privateBox->setChecked(store_.privateSites().contains(site));
        privateBox->setToolTip(u"Open this site in a private window"_s);
        connect(privateBox, &QCheckBox::toggled, this, [this, site](bool on) {
            QSet<QString> sites = store_.privateSites();
            if (on)
                sites.insert(site);
            else
                sites.remove(site);
            store_.setPrivateSites(sites);
        });
        row->addWidget(privateBox);

        QToolButton* forget = SettingsForm::forgetButton(list);
        forget->setObjectName(u"forgetSite:"_s + site);
        connect(forget, &QToolButton::clicked, this, [this, site] { forgetSite(site); });
        row->addWidget(forget);
        column->addLayout(row);
    }
    return list;
}

QWidget* RuleSettings::appRules(QWidget* parent) {
    if (store_.appPins().isEmpty())
        return emptyList(u"None. When the window title of an app has the name of a profile, the "
                         u"prompt offers this rule."_s,
                         parent);

    struct Row {
        AppPin pin;
        QString name;
        QString label;
        QIcon icon;
    };
    QList<Row> rows;
    for (const AppPin& pin : store_.appPins()) {
        const auto location = platform_.workspace.applicationLocation(pin.appID);
        rows.append({pin, appName(pin.appID), profileLabel(pin.profileID),
                     location ? platform_.workspace.icon(*location) : QIcon()});
    }
    // The profile id last, so that rows whose texts are equal keep one order.
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        return std::tie(a.name, a.label, a.pin.profileID) <
               std::tie(b.name, b.label, b.pin.profileID);
    });

    auto* list = new QWidget(parent);
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    for (const Row& rule : rows) {
        auto* row = new QHBoxLayout;
        if (!rule.icon.isNull()) {
            auto* icon = new QLabel(list);
            icon->setObjectName(u"appIcon:"_s + rule.pin.appID);
            icon->setPixmap(rule.icon.pixmap(QSize(appIconSize, appIconSize), devicePixelRatioF()));
            icon->setFixedSize(appIconSize, appIconSize);
            icon->setScaledContents(true);
            row->addWidget(icon);
        }
        row->addWidget(new ElidedLabel(rule.name, font(), Qt::ElideRight, list), 1);

        auto* label = new ElidedLabel(rule.label, font(), Qt::ElideRight, list);
        // As wide as its text, up to the width a site's menu has.
        label->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
        label->setMaximumWidth(profileWidth);
        SettingsForm::dim(label);
        row->addWidget(label);

        QToolButton* forget = SettingsForm::forgetButton(list);
        forget->setObjectName(u"forgetApp:"_s + rule.pin.appID + u' ' + rule.pin.profileID);
        connect(forget, &QToolButton::clicked, this, [this, pin = rule.pin] {
            QSet<AppPin> pins = store_.appPins();
            pins.remove(pin);
            store_.setAppPins(pins);
        });
        row->addWidget(forget);
        column->addLayout(row);
    }
    return list;
}

QString RuleSettings::appName(const QString& appID) const {
    const auto location = platform_.workspace.applicationLocation(appID);
    if (!location)
        return appID;
    QString name = platform_.workspace.displayName(*location);
    name.remove(u".app"_s);
    return name.isEmpty() ? appID : name;
}

QString RuleSettings::profileLabel(const QString& profileID) const {
    if (const auto profile = store_.profile(profileID))
        return corvane::profileLabel(*profile, store_, browsers_);
    return u"Removed profile"_s;
}

void RuleSettings::pin(const QString& site, const QString& profileID) {
    Store::TextMap pinned = store_.pinned();
    pinned.insert(site, profileID);
    store_.setPinned(pinned);
}

void RuleSettings::forgetSite(const QString& site) {
    Store::TextMap pinned = store_.pinned();
    pinned.remove(site);
    store_.setPinned(pinned);
}

} // namespace corvane
