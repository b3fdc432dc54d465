#include "app/settings/ProfileSettings.h"

#include "app/browsers/BrowserRegistry.h"
#include "app/prompt/LiteralText.h"
#include "app/settings/SettingsForm.h"
#include "kit/Store.h"
#include "platform/DesktopConventions.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSet>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace corvane {

namespace {

constexpr int browserIconSize = 24;
constexpr int profileIndent = 32;

} // namespace

ProfileSettings::ProfileSettings(Store& store, BrowserRegistry& browsers,
                                 const DesktopConventions& conventions,
                                 std::function<Problems()> refreshProfiles, QWidget* parent)
    : QWidget(parent), store_(store), browsers_(browsers), conventions_(conventions),
      refreshProfiles_(std::move(refreshProfiles)) {
    column_ = SettingsForm::makeScrollingPage(this);
    sections_ = new QWidget(this);
    column_->addWidget(sections_);

    QGroupBox* refreshBox = SettingsForm::section(this);
    auto* refreshButton = new QPushButton(u"Refresh Profiles"_s, refreshBox);
    refreshButton->setObjectName(u"refreshProfiles"_s);
    refreshBox->layout()->addWidget(refreshButton);
    refreshBox->layout()->setAlignment(refreshButton, Qt::AlignLeft);
    connect(refreshButton, &QPushButton::clicked, this, &ProfileSettings::refresh);
    column_->addWidget(refreshBox);
    column_->addWidget(SettingsForm::caption(conventions_.profilesFooter, this));
    column_->addStretch();

    connect(&store_, &Store::enabledBrowsersChanged, this, &ProfileSettings::storeChanged);
    connect(&store_, &Store::browserProfilesChanged, this, &ProfileSettings::storeChanged);
    connect(&store_, &Store::hiddenProfilesChanged, this, &ProfileSettings::storeChanged);
    // Coming back to Corvane (after granting Accessibility, or starting Safari) shows the
    // problems as they are now.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
                if (state == Qt::ApplicationActive)
                    refresh();
            });
    rebuild();
}

QSize ProfileSettings::sizeHint() const {
    return SettingsForm::pageSize();
}

void ProfileSettings::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    refresh();
}

void ProfileSettings::refresh() {
    {
        const QScopedValueRollback quiet(refreshing_, true);
        problems_ = refreshProfiles_();
    }
    rebuild();
}

void ProfileSettings::storeChanged() {
    if (!refreshing_)
        rebuild();
}

void ProfileSettings::rebuild() {
    auto* sections = new QWidget(this);
    auto* column = new QVBoxLayout(sections);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    for (Browser* browser : browsers_.allBrowsers()) {
        // A browser that is not installed has nothing to turn on, whatever the Store says.
        if (browser->isInstalled())
            column->addWidget(browserSection(*browser, sections));
    }
    SettingsForm::replace(column_, sections_, sections);
}

QWidget* ProfileSettings::browserSection(Browser& browser, QWidget* parent) {
    const QString id = browser.id();
    const bool on = store_.enabledBrowsers().contains(id);
    int installedOn = 0;
    for (const Browser* other : browsers_.allBrowsers()) {
        if (store_.enabledBrowsers().contains(other->id()) && other->isInstalled())
            ++installedOn;
    }

    QGroupBox* box = SettingsForm::section(parent);
    auto* toggle = new QCheckBox(LiteralText::forButton(browser.name()), box);
    toggle->setObjectName(u"browser:"_s + id);
    if (const QIcon icon = browser.icon(); !icon.isNull()) {
        toggle->setIcon(icon);
        toggle->setIconSize({browserIconSize, browserIconSize});
    }
    QFont headline = toggle->font();
    headline.setBold(true);
    toggle->setFont(headline);
    toggle->setChecked(on);
    // At least one browser stays on: one that the user can see.
    toggle->setEnabled(!on || installedOn > 1);
    if (!toggle->isEnabled())
        toggle->setToolTip(u"Corvane needs a browser to open links, so the last one stays on."_s);
    connect(toggle, &QCheckBox::clicked, this,
            [this, id](bool checked) { setBrowserEnabled(id, checked); });
    box->layout()->addWidget(toggle);
    if (on)
        box->layout()->addWidget(profileColumn(browser, box));
    return box;
}

QWidget* ProfileSettings::profileColumn(const Browser& browser, QWidget* parent) {
    auto* column = new QWidget(parent);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(profileIndent, 4, 0, 4);
    layout->setSpacing(8);

    const Store::ProfileLists& lists = store_.browserProfiles();
    const auto list = lists.constFind(browser.id());
    if (list == lists.cend() || list->isEmpty())
        layout->addWidget(SettingsForm::caption(u"No profiles found yet"_s, column));

    const QList<BrowserProfile> visible = store_.profiles();
    if (list != lists.cend()) {
        for (const BrowserProfile& profile : *list) {
            const QString profileID = profile.id();
            auto* row = new QHBoxLayout;
            row->setSpacing(6);
            auto* box = new QCheckBox(LiteralText::forButton(profile.name), column);
            box->setObjectName(u"profile:"_s + profileID);
            box->setChecked(!store_.hiddenProfiles().contains(profileID));
            // The prompt always has a profile to offer.
            box->setEnabled(!(visible.size() == 1 && visible.first().id() == profileID));
            if (!box->isEnabled())
                box->setToolTip(u"The prompt needs a profile to offer, so the last one stays ticked."_s);
            connect(box, &QCheckBox::clicked, this,
                    [this, profileID](bool checked) { setProfileVisible(profileID, checked); });
            row->addWidget(box);
            if (const auto detail = store_.distinguishingDetail(profile)) {
                auto* label = new QLabel(*detail, column);
                label->setTextFormat(Qt::PlainText);
                SettingsForm::dim(label);
                row->addWidget(label);
            }
            row->addStretch();
            layout->addLayout(row);
        }
    }

    const auto problem = problems_.constFind(browser.id());
    if (problem != problems_.cend()) {
        QLabel* text = SettingsForm::problem(problem->message(), column);
        text->setObjectName(u"problem:"_s + browser.id());
        layout->addWidget(text);
        // Where choosing the folder grants nothing, a button could only disappoint.
        const BrowserError* error = problem->as<BrowserError>();
        if (error && error->kind() == BrowserError::Case::accessDenied &&
            conventions_.grantsFolderAccessByChoosing) {
            auto* allow = new QPushButton(u"Allow Access…"_s, column);
            allow->setObjectName(u"allowAccess:"_s + browser.id());
            Browser* target = browsers_.browser(browser.id());
            connect(allow, &QPushButton::clicked, this, [this, target] { allowAccess(*target); });
            layout->addWidget(allow, 0, Qt::AlignLeft);
        }
    }
    return column;
}

void ProfileSettings::setBrowserEnabled(const QString& browserID, bool on) {
    QSet<QString> enabled(store_.enabledBrowsers().cbegin(), store_.enabledBrowsers().cend());
    if (on)
        enabled.insert(browserID);
    else
        enabled.remove(browserID);
    // Stored in the registry's order whatever the order of the clicks; unknown ids drop out.
    QStringList ordered;
    for (const Browser* browser : browsers_.allBrowsers()) {
        if (enabled.contains(browser->id()))
            ordered.append(browser->id());
    }
    store_.setEnabledBrowsers(ordered);
    refresh();
}

void ProfileSettings::setProfileVisible(const QString& profileID, bool visible) {
    QSet<QString> hidden = store_.hiddenProfiles();
    if (visible)
        hidden.remove(profileID);
    else
        hidden.insert(profileID);
    store_.setHiddenProfiles(hidden);
}

QCoro::Task<> ProfileSettings::allowAccess(Browser& browser) {
    // One folder chooser at a time.
    if (requestingAccess_)
        co_return;
    requestingAccess_ = true;
    const QPointer<ProfileSettings> self(this);
    const bool granted = co_await browser.requestAccess();
    if (!self)
        co_return;
    requestingAccess_ = false;
    if (granted)
        refresh();
}

} // namespace corvane
