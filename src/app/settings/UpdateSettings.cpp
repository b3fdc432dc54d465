#include "app/settings/UpdateSettings.h"

#include "app/settings/SettingsForm.h"
#include "app/updates/AppUpdater.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace corvane {

UpdateSettings::UpdateSettings(AppUpdater& updater, AppInfo info, const QString& statusMenuName,
                               QWidget* parent)
    : QWidget(parent), updater_(updater) {
    QVBoxLayout* page = SettingsForm::makeScrollingPage(this);

    QGroupBox* automatic = SettingsForm::section(this);
    checksAutomatically_ = new QCheckBox(u"Check for updates automatically"_s, automatic);
    checksAutomatically_->setObjectName(u"checksAutomatically"_s);
    downloadsAutomatically_ =
        new QCheckBox(u"Download and install updates automatically"_s, automatic);
    downloadsAutomatically_->setObjectName(u"downloadsAutomatically"_s);
    automatic->layout()->addWidget(checksAutomatically_);
    automatic->layout()->addWidget(downloadsAutomatically_);
    page->addWidget(automatic);
    // What the boxes do, where they can do it.
    if (updater_.controller().hasFeed())
        page->addWidget(SettingsForm::caption(
            u"Corvane checks once a day. When it finds a new version, the %1 offers the update, "
            u"with its release notes. An update that downloads automatically installs when Corvane "
            u"quits, for example when you log out."_s.arg(statusMenuName),
            this));
    // Why a box or the button is off, where this copy can't do it.
    if (const auto limitation = updater_.controller().limitation()) {
        auto* why = SettingsForm::caption(*limitation, this);
        why->setObjectName(u"limitation"_s);
        page->addWidget(why);
    }
    page->addSpacing(12);

    QGroupBox* about = SettingsForm::section(this);
    auto* versionRow = new QHBoxLayout;
    versionRow->addWidget(new QLabel(u"Version"_s, about));
    versionRow->addStretch();
    auto* version = new QLabel(info.fullVersion(), about);
    version->setObjectName(u"version"_s);
    version->setTextFormat(Qt::PlainText);
    version->setTextInteractionFlags(Qt::TextSelectableByMouse);
    SettingsForm::dim(version);
    versionRow->addWidget(version);
    auto* checkRow = new QHBoxLayout;
    checkRow->addStretch();
    checkForUpdates_ = new QPushButton(u"Check for Updates…"_s, about);
    checkForUpdates_->setObjectName(u"checkForUpdates"_s);
    checkRow->addWidget(checkForUpdates_);
    auto* aboutColumn = static_cast<QVBoxLayout*>(about->layout());
    aboutColumn->addLayout(versionRow);
    aboutColumn->addLayout(checkRow);
    page->addWidget(about);
    page->addStretch();

    // Clicks, not toggles: redrawing from the mirrors must not write back to the service. After
    // a click the box shows the service's answer again, even when the service kept its value.
    connect(checksAutomatically_, &QCheckBox::clicked, this, [this](bool on) {
        updater_.controller().setAutomaticallyChecksForUpdates(on);
        redraw();
    });
    connect(downloadsAutomatically_, &QCheckBox::clicked, this, [this](bool on) {
        updater_.controller().setAutomaticallyDownloadsUpdates(on);
        redraw();
    });
    connect(checkForUpdates_, &QPushButton::clicked, this,
            [this] { updater_.controller().checkForUpdates(); });

    for (const auto signal :
         {&AppUpdater::canCheckForUpdatesChanged, &AppUpdater::checksAutomaticallyChanged,
          &AppUpdater::downloadsAutomaticallyChanged, &AppUpdater::allowsAutomaticDownloadsChanged})
        connect(&updater_, signal, this, &UpdateSettings::redraw);
    redraw();
}

QSize UpdateSettings::sizeHint() const {
    return SettingsForm::pageSize();
}

void UpdateSettings::redraw() {
    checksAutomatically_->setChecked(updater_.checksAutomatically());
    checksAutomatically_->setEnabled(updater_.controller().hasFeed());
    downloadsAutomatically_->setChecked(updater_.downloadsAutomatically());
    downloadsAutomatically_->setEnabled(updater_.checksAutomatically() &&
                                        updater_.allowsAutomaticDownloads());
    checkForUpdates_->setEnabled(updater_.canCheckForUpdates());
}

} // namespace corvane
