#pragma once

#include "LinuxTestDesktop.h"
#include "QtPrinters.h"
#include "app/browsers/BrowserRegistry.h"
#include "app/browsers/FolderChooser.h"
#include "kit/InMemoryStorage.h"
#include "kit/Store.h"

#include <QCoreApplication>
#include <QObject>
#include <QTemporaryDir>
#include <QWidget>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <qcoro/qcorosignal.h>

namespace corvane::testing_settings {

inline const QString chromeID = BrowserProfile::chromeBrowserID;
inline const QString firefoxID = BrowserProfile::firefoxBrowserID;

// A folder chooser that stays open until the test answers it.
class ScriptedChooser final : public QObject, public FolderChooser {
    Q_OBJECT
public:
    // Counts the request, then waits for the next answered signal. An answer sent while nobody
    // waits is lost, so a test has to call answer after the request has come.
    QCoro::Task<bool> choose(FolderRequest) override {
        ++asked;
        co_return co_await qCoro(this, &ScriptedChooser::answered);
    }
    void answer(bool granted) { Q_EMIT answered(granted); }
    int asked = 0;

Q_SIGNALS:
    void answered(bool granted);
};

// The Linux test desktop with Chrome and Firefox installed, its browsers, and a Store in memory.
class SettingsFixture : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tempHome.isValid());
        desktop.installChrome();
        desktop.installFirefox();
        store = std::make_unique<Store>(storage, QStringList{chromeID, firefoxID});
    }

    static BrowserProfile chrome(const QString& dir, const QString& name,
                                 std::optional<QString> detail = {}) {
        return {chromeID, dir, name, std::move(detail)};
    }
    static BrowserProfile firefox(const QString& directory, const QString& name) {
        return {firefoxID, directory, name, std::nullopt};
    }

    QTemporaryDir tempHome;
    LinuxTestDesktop desktop{tempHome.path()};
    ScriptedChooser chooser;
    BrowserRegistry registry{desktop.platform(), chooser};
    InMemoryStorage storage;
    std::unique_ptr<Store> store;
};

inline sim::InstalledApp installedApp(const QString& applicationID, const QString& location,
                                      const QString& name, const QString& iconPath = {}) {
    sim::InstalledApp installed;
    installed.applicationID = applicationID;
    installed.location = location;
    installed.name = name;
    installed.iconPath = iconPath;
    return installed;
}

// Searches the whole tree below root and returns null when no widget has both this type and this
// name.
template <class T> T* named(const QWidget& root, const QString& objectName) {
    return root.findChild<T*>(objectName);
}

// Lets posted layout requests (nested ones post more) place the widgets.
inline void settle() {
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// The widgets of a kind, top to bottom as the shown page lays them out, with their texts.
template <class T> QStringList textsInOrder(QWidget& page) {
    settle();
    QList<T*> widgets = page.findChildren<T*>();
    // isVisibleTo asks whether a widget would show if the page did, so widgets hidden on purpose
    // are left out.
    widgets.removeIf([&](T* w) { return !w->isVisibleTo(&page); });
    // Each y is mapped to the page because a widget's own position counts from its parent. Widgets
    // with the same top edge keep the order of findChildren, so a row's name comes before its
    // profile.
    std::stable_sort(widgets.begin(), widgets.end(), [&](T* a, T* b) {
        return a->mapTo(&page, QPoint()).y() < b->mapTo(&page, QPoint()).y();
    });
    QStringList texts;
    for (T* widget : widgets)
        texts.append(widget->text());
    return texts;
}

} // namespace corvane::testing_settings
