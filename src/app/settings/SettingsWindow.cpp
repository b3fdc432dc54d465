#include "app/settings/SettingsWindow.h"

#include "app/settings/SettingsForm.h"

#include <QGuiApplication>
#include <QIcon>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace corvane {

SettingsWindow::SettingsWindow(const QList<Tab>& tabs, const QString& title, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::CustomizeWindowHint),
      tabs_(new QTabWidget(this)), tabList_(tabs) {
    setObjectName(u"settingsWindow"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(tabs_);
    tabs_->setDocumentMode(true);
    tabs_->setIconSize(QSize(20, 20));
    for (const Tab& tab : tabs) {
        tab.page->setObjectName(tab.identifier);
        tab.page->setFixedSize(SettingsForm::pageSize());
        tabs_->addTab(tab.page, QIcon::fromTheme(tab.iconName), tab.label);
    }
    if (!title.isEmpty()) {
        setWindowTitle(title);
    } else {
        connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) {
            if (index >= 0 && index < tabList_.size())
                setWindowTitle(tabList_[index].label);
        });
        if (!tabs.isEmpty())
            setWindowTitle(tabs.first().label);
    }
    // Not resizable: the pages have their size, whatever their contents would ask (they scroll
    // or wrap), which the tabs' size hint would take instead.
    setFixedSize(minimumSizeHint());
}

QString SettingsWindow::currentIdentifier() const {
    const int index = tabs_->currentIndex();
    return index >= 0 && index < tabList_.size() ? tabList_[index].identifier : QString();
}

void SettingsWindow::select(const QString& identifier) {
    for (qsizetype i = 0; i < tabList_.size(); ++i) {
        if (tabList_[i].identifier == identifier)
            tabs_->setCurrentIndex(int(i));
    }
}

void SettingsWindow::present() {
    if (!placed_) {
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            QRect frame(QPoint(), size());
            frame.moveCenter(screen->availableGeometry().center());
            move(frame.topLeft());
        }
        placed_ = true;
    }
    show();
    raise();
    activateWindow();
}

} // namespace corvane
