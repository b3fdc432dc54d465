#include "app/settings/GeneralSettings.h"

#include "app/settings/SettingsForm.h"

#include "kit/Store.h"
#include "platform/Platform.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTimer>
#include <QPushButton>
#include <QStyle>
#include <QUrl>
#include <QHBoxLayout>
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

GeneralSettings::GeneralSettings(Store& store, Platform& platform,
                                 std::function<void()> sendTestLink, QWidget* parent)
    : QWidget(parent), store_(store), platform_(platform), titlesWatch_(new QTimer(this)),
      entryWatch_(new QFileSystemWatcher(this)), entryRead_(new QTimer(this)) {
    entryRead_->setSingleShot(true);
    entryRead_->setInterval(200);
    connect(entryWatch_, &QFileSystemWatcher::fileChanged, entryRead_, qOverload<>(&QTimer::start));
    connect(entryWatch_, &QFileSystemWatcher::directoryChanged, entryRead_, qOverload<>(&QTimer::start));
    connect(entryRead_, &QTimer::timeout, this, [this] {
        readDefaultBrowser();
        showStates();
        watchOwnEntry(); // the entry may name another program now, or be back
    });
    titlesWatch_->setInterval(1000);
    connect(titlesWatch_, &QTimer::timeout, this, [this] {
        if (const bool granted = platform_.windows.canReadTitles(); granted != accessibilityGranted_) {
            accessibilityGranted_ = granted;
            showStates();
        }
    });
    const DesktopConventions& words = platform.conventions;
    QVBoxLayout* page = SettingsForm::makeScrollingPage(this);
    // What Corvane is, for whoever opens this at the first start.
    auto* intro = new QLabel(
        u"Corvane opens each link that you click in another app in the browser profile you "
        u"choose: at once where a rule says where, otherwise it asks. Links reach Corvane once "
        u"it is your default web browser."_s,
        this);
    intro->setObjectName(u"intro"_s);
    intro->setTextFormat(Qt::PlainText);
    intro->setWordWrap(true);
    page->addWidget(intro);
    page->addSpacing(4);
    QGroupBox* systemBox = SettingsForm::section(this);
    auto* rows = new QWidget(systemBox);
    auto* grid = new QGridLayout(rows);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(6);
    grid->setColumnStretch(1, 1);
    systemBox->layout()->addWidget(rows);

    // One value of a row: the widget that fits the state shows, the others hide.
    const auto valueBox = [rows](const QString& name) {
        auto* box = new QWidget(rows);
        box->setObjectName(name);
        auto* layout = new QHBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        return box;
    };
    const auto addTo = [](QWidget* box, QWidget* widget) {
        box->layout()->addWidget(widget);
        return widget;
    };

    // Default web browser: "Corvane ✓" or "Make Default", and beneath it why links may still
    // go past Corvane.
    defaultValue_ = valueBox(u"defaultBrowser"_s);
    makeDefaultButton_ = static_cast<QPushButton*>(addTo(defaultValue_, new QPushButton(u"Make Default"_s)));
    makeDefaultButton_->setObjectName(u"makeDefault"_s);
    isDefaultLabel_ = addTo(defaultValue_, secondary(u"Corvane ✓"_s, defaultValue_));
    connect(makeDefaultButton_, &QPushButton::clicked, this, [this] {
        // Each click runs on its own; the row shows the outcome once the system is done.
        [](GeneralSettings* self) -> QCoro::Task<> { co_await self->makeDefault(); }(this);
    });
    // The row keeps the button's height when the tick replaces it: nothing below moves.
    defaultValue_->setMinimumHeight(makeDefaultButton_->sizeHint().height());
    caveatLabel_ = SettingsForm::caption(QString(), rows);
    caveatLabel_->setObjectName(u"defaultBrowserCaveat"_s);
    grid->addWidget(new QLabel(u"Default web browser"_s, rows), 0, 0);
    grid->addWidget(defaultValue_, 0, 1, Qt::AlignLeft);
    grid->addWidget(caveatLabel_, 1, 0, 1, 2);

    // Reading other windows' titles: granted, a way to grant it, or why it can't be had here.
    accessValue_ = valueBox(u"accessibility"_s);
    grantButton_ = static_cast<QPushButton*>(addTo(accessValue_, new QPushButton(words.grantButtonTitle)));
    grantButton_->setObjectName(u"grantAccess"_s);
    connect(grantButton_, &QPushButton::clicked, this, &GeneralSettings::grantAccess);
    grantedLabel_ = addTo(accessValue_, secondary(u"Granted ✓"_s, accessValue_));
    grid->addItem(new QSpacerItem(0, 8), 2, 0);
    grid->addWidget(new QLabel(words.accessibilityTitle, rows), 3, 0);
    grid->addWidget(accessValue_, 3, 1, Qt::AlignLeft);
    grid->addWidget(SettingsForm::caption(words.accessibilityDescription, rows), 4, 0, 1, 2);
    unreadableLabel_ = secondary(words.titlesUnreadable, rows);
    unreadableLabel_->setObjectName(u"titlesUnreadable"_s);
    grid->addWidget(unreadableLabel_, 5, 0, 1, 2);

    launchAtLogin_ = new QCheckBox(rows);
    launchAtLogin_->setObjectName(u"launchAtLogin"_s);
    connect(launchAtLogin_, &QCheckBox::toggled, this, &GeneralSettings::applyLaunchAtLogin);
    grid->addItem(new QSpacerItem(0, 8), 6, 0);
    grid->addWidget(new QLabel(u"Launch at login"_s, rows), 7, 0);
    grid->addWidget(launchAtLogin_, 7, 1, Qt::AlignLeft);
    // A compositor that starts only what its configuration says: the line to add, selectable
    // so that it can be copied.
    if (const auto caveat = platform_.loginItem.caveat()) {
        QLabel* loginCaveat = SettingsForm::caption(*caveat, rows);
        loginCaveat->setObjectName(u"loginCaveat"_s);
        loginCaveat->setTextInteractionFlags(Qt::TextSelectableByMouse);
        grid->addWidget(loginCaveat, 8, 0, 1, 2);
    }
    page->addWidget(systemBox);

    page->addWidget(SettingsForm::header(u"Links"_s, this));
    QGroupBox* linksBox = SettingsForm::section(this);
    // A box that shows one setting of the Store and writes it; set in by `indent` under another.
    const auto settingBox = [&](const QString& text, const QString& name,
                                bool (Store::*get)() const, void (Store::*set)(bool),
                                void (Store::*changed)(), int indent = 0) {
        auto* box = new QCheckBox(text, linksBox);
        box->setObjectName(name);
        box->setChecked((store.*get)());
        connect(box, &QCheckBox::toggled, &store, set);
        connect(&store, changed, box, [box, &store, get] { box->setChecked((store.*get)()); });
        if (indent == 0) {
            linksBox->layout()->addWidget(box);
            return box;
        }
        auto* row = new QWidget(linksBox);
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(indent, 0, 0, 0);
        rowLayout->addWidget(box);
        linksBox->layout()->addWidget(row);
        return box;
    };
    settingBox(u"Open links in a new window by default"_s, u"defaultNewWindow"_s,
               &Store::defaultNewWindow, &Store::setDefaultNewWindow, &Store::defaultNewWindowChanged);
    QCheckBox* unwraps =
        settingBox(u"Unwrap links from mail and chat redirectors"_s, u"unwrapsLinks"_s,
                   &Store::unwrapsLinks, &Store::setUnwrapsLinks, &Store::unwrapsLinksChanged);
    // Under unwrapping, which it needs: set in to the text of the box above, and off with it.
    const int indent =
        unwraps->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, unwraps) +
        unwraps->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, unwraps);
    QCheckBox* opensInside =
        settingBox(u"Open the link inside, skipping the redirector’s check"_s,
                   u"opensUnwrappedLinks"_s, &Store::opensUnwrappedLinks,
                   &Store::setOpensUnwrappedLinks, &Store::opensUnwrappedLinksChanged, indent);
    opensInside->setEnabled(unwraps->isChecked());
    connect(unwraps, &QCheckBox::toggled, opensInside, &QWidget::setEnabled);
    linksBox->layout()->addWidget(SettingsForm::caption(
        u"Rules and the prompt go by the link inside a link wrapped by Outlook’s Safe Links, "
        u"Google, Facebook, Slack, LinkedIn or Proofpoint. It still opens as it came, so the "
        u"redirector can check it as you click, unless you open the link inside. Nothing is sent "
        u"anywhere to unwrap it."_s,
        linksBox));
    settingBox(u"Remove tracking parameters from links"_s, u"stripsTracking"_s,
               &Store::stripsTracking, &Store::setStripsTracking, &Store::stripsTrackingChanged);
    linksBox->layout()->addWidget(SettingsForm::caption(
        u"Takes off fbclid, gclid, msclkid and other parameters that only tell who clicked or "
        u"shared a link. utm_ parameters stay, and so does every link a redirector signed."_s,
        linksBox));
    // Where the desktop lets more than one modifier through a click, the user picks the one
    // that brings up the prompt (a window manager may keep the default for moving windows).
    if (!words.promptModifierUnreadable.isEmpty()) {
        QLabel* unreadable = SettingsForm::caption(words.promptModifierUnreadable, linksBox);
        unreadable->setObjectName(u"promptModifierUnreadable"_s);
        linksBox->layout()->addWidget(unreadable);
    } else if (words.promptModifiers.size() > 1) {
        auto* row = new QWidget(linksBox);
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 6, 0, 0);
        rowLayout->addWidget(new QLabel(u"Hold to get the prompt:"_s, row));
        promptModifier_ = new QComboBox(row);
        promptModifier_->setObjectName(u"promptModifier"_s);
        for (const ModifierChoice& choice : words.promptModifiers)
            promptModifier_->addItem(choice.name, storedName(choice.key));
        rowLayout->addWidget(promptModifier_);
        rowLayout->addStretch(1);
        linksBox->layout()->addWidget(row);
        linksBox->layout()->addWidget(SettingsForm::caption(
            u"Hold this key while you click a link to choose a profile even where a rule would "
            u"open it. Keys that your desktop keeps for moving windows aren’t offered."_s,
            linksBox));
        const auto showChoice = [this] {
            const ModifierChoice& chosen =
                platform_.conventions.promptModifier(store_.promptModifier());
            promptModifier_->setCurrentIndex(promptModifier_->findData(storedName(chosen.key)));
        };
        showChoice();
        connect(&store, &Store::promptModifierChanged, promptModifier_, showChoice);
        connect(promptModifier_, &QComboBox::activated, this, [this](int index) {
            store_.setPromptModifier(promptModifier_->itemData(index).toString());
        });
    }
    if (sendTestLink) {
        auto* row = new QWidget(linksBox);
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 6, 0, 0);
        auto* button = new QPushButton(u"Send a test link"_s, row);
        button->setObjectName(u"sendTestLink"_s);
        connect(button, &QPushButton::clicked, this, std::move(sendTestLink));
        rowLayout->addWidget(button);
        rowLayout->addWidget(secondary(u"Shows the prompt for a sample link, as a click in another app would."_s, row), 1);
        linksBox->layout()->addWidget(row);
    }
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
    titlesWatch_->start();
    watchOwnEntry();
}

void GeneralSettings::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    titlesWatch_->stop();
    entryRead_->stop();
    if (const QStringList watched = entryWatch_->files() + entryWatch_->directories(); !watched.isEmpty())
        entryWatch_->removePaths(watched);
}

void GeneralSettings::watchOwnEntry() {
    QStringList wanted;
    for (const QString& path : platform_.workspace.ownEntryPaths())
        if (QFileInfo::exists(path))
            wanted.append(path);
    const QStringList watched = entryWatch_->files() + entryWatch_->directories();
    QStringList gone, added;
    for (const QString& path : watched)
        if (!wanted.contains(path))
            gone.append(path);
    for (const QString& path : std::as_const(wanted))
        if (!watched.contains(path))
            added.append(path);
    if (!gone.isEmpty())
        entryWatch_->removePaths(gone);
    if (!added.isEmpty())
        entryWatch_->addPaths(added);
}

void GeneralSettings::refresh() {
    accessibilityGranted_ = platform_.windows.canReadTitles();
    readDefaultBrowser();
    // A different reading switches the login item too, as a click would.
    launchAtLogin_->setChecked(platform_.loginItem.status() == LoginItem::Status::enabled);
    showStates();
}

void GeneralSettings::readDefaultBrowser() {
    const DefaultBrowserState state = defaultBrowserState(platform_.workspace);
    isDefaultBrowser_ = state.isDefault();
    // Named, but its entry can't start Corvane: no tick, and the button mends the entry.
    entryProblem_ = state.entryProblem;
    caveat_ = entryProblem_ ? entryProblem_ : platform_.workspace.defaultBrowserCaveat();
}

void GeneralSettings::showStates() {
    makeDefaultButton_->setText(entryProblem_ ? u"Repair"_s : u"Make Default"_s);
    makeDefaultButton_->setVisible(!isDefaultBrowser_);
    isDefaultLabel_->setVisible(isDefaultBrowser_);
    caveatLabel_->setText(caveat_.value_or(QString()));
    caveatLabel_->setVisible(caveat_.has_value());
    // Where nothing can be granted there is no button, only why titles can't be read.
    const bool canAsk = platform_.conventions.titlesCanBeGranted;
    grantedLabel_->setVisible(accessibilityGranted_);
    grantButton_->setVisible(!accessibilityGranted_ && canAsk);
    unreadableLabel_->setVisible(!accessibilityGranted_ && !canAsk);
    accessValue_->setVisible(accessibilityGranted_ || canAsk);
}

QCoro::Task<> GeneralSettings::makeDefault() {
    const QString self = platform_.workspace.mainApplicationLocation();
    static const QStringList schemes{u"http"_s, u"https"_s};
    for (const QString& scheme : schemes) {
        // A refusal is not shown: the row tells the real state afterwards.
        (void)co_await platform_.workspace.setDefaultApplication(self, scheme);
    }
    readDefaultBrowser();
    showStates();
}

DefaultBrowserState defaultBrowserState(Workspace& workspace) {
    DefaultBrowserState state;
    state.named = workspace.applicationToOpen(probeLink) == workspace.mainApplicationID();
    if (state.named)
        state.entryProblem = workspace.ownEntryProblem();
    return state;
}

bool isDefaultBrowser(Workspace& workspace) { return defaultBrowserState(workspace).isDefault(); }

void GeneralSettings::grantAccess() {
    // The system may show its own request; the row changes when Corvane is active again.
    (void)platform_.windows.canReadTitlesAskingUser();
    if (const QString link = platform_.conventions.accessibilitySettingsURL; !link.isEmpty())
        platform_.workspace.openURL(QUrl(link));
}

void GeneralSettings::applyLaunchAtLogin(bool on) {
    // Failures are not shown: the next refresh shows the real state.
    if (on)
        (void)platform_.loginItem.registerItem();
    else
        (void)platform_.loginItem.unregisterItem();
}

} // namespace corvane
