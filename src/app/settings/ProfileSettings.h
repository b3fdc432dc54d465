#pragma once

#include "app/browsers/Error.h"

#include <QMap>
#include <QString>
#include <QWidget>
#include <functional>
#include <qcoro/qcorotask.h>

class QVBoxLayout;

namespace corvane {

class Browser;
class BrowserRegistry;
class Store;
struct DesktopConventions;

// The Profiles tab: which installed browsers are on, which of their profiles the prompt lists,
// why a browser's profiles could not be read, and reading them again. Every change goes to the
// Store at once, and every change of the Store redraws the tab.
class ProfileSettings final : public QWidget {
    Q_OBJECT
public:
    using Problems = QMap<QString, Error>;

    // `refreshProfiles` reads the enabled browsers' profiles into the Store and gives the
    // browsers that failed, with their errors.
    ProfileSettings(Store& store, BrowserRegistry& browsers, const DesktopConventions& conventions,
                    std::function<Problems()> refreshProfiles, QWidget* parent = nullptr);

    // What the last reading of the profiles found wrong, by browser id.
    const Problems& problems() const { return problems_; }

    QSize sizeHint() const override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void storeChanged();
    void rebuild();
    QWidget* browserSection(Browser& browser, QWidget* parent);
    QWidget* profileColumn(const Browser& browser, QWidget* parent);
    void setBrowserEnabled(const QString& browserID, bool on);
    void setProfileVisible(const QString& profileID, bool visible);
    QCoro::Task<> allowAccess(Browser& browser);

    Store& store_;
    BrowserRegistry& browsers_;
    const DesktopConventions& conventions_;
    std::function<Problems()> refreshProfiles_;
    Problems problems_;
    QVBoxLayout* column_ = nullptr;
    QWidget* sections_ = nullptr;
    // The Store reports each list a refresh changes; the tab redraws once, after it.
    bool refreshing_ = false;
    bool requestingAccess_ = false;
};

} // namespace corvane
