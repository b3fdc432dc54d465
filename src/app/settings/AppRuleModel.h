#pragma once

#include "app/settings/RuleColumns.h"
#include "kit/AppPin.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QIcon>
#include <QSet>

#include <optional>

namespace corvane {

class BrowserRegistry;
class Store;
struct Platform;

// The app rules as a list, sorted by the app's name, then the profile's label: the app (its
// icon where the system has one), the profile, dimmed, and its "−". Forgetting a rule here
// removes its one row; a change from elsewhere makes the list anew (the view keeps its place).
class AppRuleModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { appColumn, profileColumn, forgetColumn, columns };

    AppRuleModel(Store& store, BrowserRegistry& browsers, Platform& platform, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Forgets the rules of these rows.
    bool removeRows(int row, int count, const QModelIndex& parent = {}) override;

    // What the rule of a row is.
    const AppPin& rule(int row) const { return rows_[row].pin; }

    // Holds the rules and follows the Store's changes only while following (while a view shows
    // the rows): otherwise it has no rows and a change costs nothing here. Not following at
    // first.
    void setFollowing(bool following);

private:
    struct Row {
        AppPin pin;
        QString name;
        QString label;
    };
    // What the system knows of an app, looked up once per app.
    struct App {
        QString name;
        std::optional<QString> location;
        std::optional<QIcon> icon; // loaded when first drawn
    };

    void takeRules();
    void remake();
    QList<Row> sortedRows();
    App& app(const QString& appID) const;
    QString label(const QString& profileID) const;

    Store& store_;
    BrowserRegistry& browsers_;
    Platform& platform_;
    // The rules as last taken from the Store, shared with it after an edit made here.
    QSet<AppPin> pins_;
    QList<Row> rows_;
    mutable QHash<QString, App> apps_;
    bool following_ = false;
};

} // namespace corvane
