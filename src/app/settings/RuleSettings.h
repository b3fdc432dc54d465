#pragma once

#include <QString>
#include <QWidget>

class QBoxLayout;
class QLabel;
class QPushButton;

namespace corvane {

class BrowserRegistry;
class Store;
struct Platform;

// The Rules tab: the site rules and app rules that the prompt made, each of which can be
// forgotten (and a site rule moved to another profile), and a way to forget the remembered
// choices while keeping the rules. It holds nothing of its own: it redraws from the Store
// whenever the Store changes.
class RuleSettings final : public QWidget {
    Q_OBJECT
public:
    RuleSettings(Store& store, BrowserRegistry& browsers, Platform& platform,
                 QWidget* parent = nullptr);

    QSize sizeHint() const override;

private:
    void rebuild();
    // The footers name the modifier that gets the prompt, as chosen in General.
    void nameModifier();
    QWidget* siteRules(QWidget* parent);
    QWidget* appRules(QWidget* parent);
    // The name of the app with this id as the file manager shows it, or the id when the
    // system doesn't know the app.
    QString appName(const QString& appID) const;
    QString profileLabel(const QString& profileID) const;
    void pin(const QString& site, const QString& profileID);
    void forgetSite(const QString& site);

    Store& store_;
    BrowserRegistry& browsers_;
    Platform& platform_;
    QBoxLayout* sitesBox_ = nullptr;
    QWidget* sites_ = nullptr;
    QBoxLayout* appsBox_ = nullptr;
    QWidget* apps_ = nullptr;
    QLabel* sitesFooter_ = nullptr;
    QLabel* appsFooter_ = nullptr;
    QPushButton* forgetAll_ = nullptr;
};

} // namespace corvane
