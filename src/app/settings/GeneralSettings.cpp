#include "app/settings/GeneralSettings.h"

#include "app/settings/SettingsForm.h"

#include "kit/Store.h"
#include "platform/Platform.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QUrl>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace corvane {

namespace {

// Any https link on a reserved host: only the application that would open it matters.
const QUrl probeLink(u"https://example.com/"_s);

QLabel* secondary(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    SettingsForm::dim(label);
    return label;
}

} // namespace

GeneralSettings::GeneralSettings(Store& store, Platform& platform, QWidget* parent)
    : QWidget(parent), store_(store), platform_(platform) {
    const DesktopConventions& words = platform.conventions;
    QVBoxLayout* page = SettingsForm::makeScrollingPage(this);
    QGroupBox* systemBox = SettingsForm::section(this);
    auto* system = new QFormLayout();
    systemBox->layout()->addItem(system);
    system->setLabelAlignment(Qt::AlignLeft | Qt::AlignTop);
    system->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    system->setVerticalSpacing(14);

    // Default web browser: "Corvane ✓" or "Make Default", and beneath it why links may still
    // go past Corvane.
    auto* defaultColumn = new QWidget(this);
    auto* defaultLayout = new QVBoxLayout(defaultColumn);
    defaultLayout->setContentsMargins(0, 0, 0, 0);
    defaultValue_ = new QStackedWidget(defaultColumn);
    defaultValue_->setObjectName(u"defaultBrowser"_s);
    auto* makeDefaultButton = new QPushButton(u"Make Default"_s, defaultValue_);
    makeDefaultButton->setObjectName(u"makeDefault"_s);
    defaultValue_->addWidget(makeDefaultButton);
    defaultValue_->addWidget(secondary(u"Corvane ✓"_s, defaultValue_));
    connect(makeDefaultButton, &QPushButton::clicked, this, [this] {
        // Each click runs on its own; the row shows the outcome once the system is done.
        [](GeneralSettings* self) -> QCoro::Task<> { co_await self->makeDefault(); }(this);
    });
    caveatLabel_ = SettingsForm::caption(QString(), defaultColumn);
    caveatLabel_->setObjectName(u"defaultBrowserCaveat"_s);
    defaultLayout->addWidget(defaultValue_, 0, Qt::AlignLeft);
    defaultLayout->addWidget(caveatLabel_);
    system->addRow(new QLabel(u"Default web browser"_s, this), defaultColumn);

    // Reading other windows' titles: granted, a way to grant it, or why it can't be had here.
    auto* accessLabel = new QWidget(this);
    auto* accessLabelLayout = new QVBoxLayout(accessLabel);
    accessLabelLayout->setContentsMargins(0, 0, 0, 0);
    accessLabelLayout->setSpacing(2);
    accessLabelLayout->addWidget(new QLabel(words.accessibilityTitle, accessLabel));
    QLabel* description = SettingsForm::caption(words.accessibilityDescription, accessLabel);
    description->setMaximumWidth(240);
    accessLabelLayout->addWidget(description);
    accessValue_ = new QStackedWidget(this);
    accessValue_->setObjectName(u"accessibility"_s);
    auto* grantButton = new QPushButton(u"Grant…"_s, accessValue_);
    grantButton->setObjectName(u"grantAccess"_s);
    connect(grantButton, &QPushButton::clicked, this, &GeneralSettings::grantAccess);
    accessValue_->addWidget(grantButton);
    accessValue_->addWidget(secondary(u"Granted ✓"_s, accessValue_));
    accessValue_->addWidget(secondary(words.titlesUnreadable, accessValue_));
    system->addRow(accessLabel, accessValue_);

    launchAtLogin_ = new QCheckBox(this);
    launchAtLogin_->setObjectName(u"launchAtLogin"_s);
    connect(launchAtLogin_, &QCheckBox::toggled, this, &GeneralSettings::applyLaunchAtLogin);
    system->addRow(new QLabel(u"Launch at login"_s, this), launchAtLogin_);
    page->addWidget(systemBox);

    page->addWidget(SettingsForm::header(u"Links"_s, this));
    QGroupBox* linksBox = SettingsForm::section(this);
    newWindow_ = new QCheckBox(u"Open links in a new window by default"_s, linksBox);
    newWindow_->setObjectName(u"defaultNewWindow"_s);
    newWindow_->setChecked(store.defaultNewWindow());
    connect(newWindow_, &QCheckBox::toggled, &store, &Store::setDefaultNewWindow);
    connect(&store, &Store::defaultNewWindowChanged, newWindow_,
            [this] { newWindow_->setChecked(store_.defaultNewWindow()); });
    linksBox->layout()->addWidget(newWindow_);
    page->addWidget(linksBox);
    page->addStretch(1);

    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive && isVisible())
            refresh();
    });
    showStates();
}

void GeneralSettings::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    refresh();
}

void GeneralSettings::refresh() {
    accessibilityGranted_ = platform_.accessibility.isTrusted();
    isDefaultBrowser_ = defaultBrowserCheck();
    caveat_ = platform_.workspace.defaultBrowserCaveat();
    // A different reading switches the login item too, as a click would.
    launchAtLogin_->setChecked(platform_.loginItem.status() == LoginItem::Status::enabled);
    showStates();
}

void GeneralSettings::showStates() {
    defaultValue_->setCurrentIndex(isDefaultBrowser_ ? 1 : 0);
    caveatLabel_->setText(caveat_.value_or(QString()));
    caveatLabel_->setVisible(caveat_.has_value());
    const bool canAsk = !platform_.conventions.accessibilitySettingsURL.isEmpty();
    accessValue_->setCurrentIndex(accessibilityGranted_ ? 1 : canAsk ? 0 : 2);
}

QCoro::Task<> GeneralSettings::makeDefault() {
    const QString self = platform_.workspace.mainBundleLocation();
    static const QStringList schemes{u"http"_s, u"https"_s};
    for (const QString& scheme : schemes) {
        // A refusal is not shown: the row tells the real state afterwards.
        (void)co_await platform_.workspace.setDefaultApplication(self, scheme);
    }
    isDefaultBrowser_ = defaultBrowserCheck();
    caveat_ = platform_.workspace.defaultBrowserCaveat();
    showStates();
}

bool GeneralSettings::defaultBrowserCheck() const {
    const auto handler = platform_.workspace.applicationToOpen(probeLink);
    return handler && *handler == platform_.workspace.mainBundleID();
}

void GeneralSettings::grantAccess() {
    // The system may show its own request; the row changes when Corvane is active again.
    (void)platform_.accessibility.isTrustedWithPrompt();
    platform_.workspace.openURL(QUrl(platform_.conventions.accessibilitySettingsURL));
}

void GeneralSettings::applyLaunchAtLogin(bool on) {
    // Failures are not shown: the next refresh shows the real state.
    if (on)
        (void)platform_.loginItem.registerItem();
    else
        (void)platform_.loginItem.unregisterItem();
}

} // namespace corvane
