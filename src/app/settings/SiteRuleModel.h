#pragma once

#include "app/settings/RuleColumns.h"
#include "kit/Store.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QStringList>

namespace corvane {

class BrowserRegistry;

// The site rules as a list, in the order of their sites: the site, its profile (changed
// through a menu), its private mark and its "−". Cells are read from the Store as they are
// drawn, so a list of any length costs only the rows on screen. An edit here changes its one
// row; a change from elsewhere (a link, another process) moves only the rows it adds or
// removes.
class SiteRuleModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { siteColumn, profileColumn, privateColumn, forgetColumn, columns };

    SiteRuleModel(Store& store, BrowserRegistry& browsers, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // The profile column takes a profile id (EditRole), the private column a check state.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    // Forgets the rules of these rows.
    bool removeRows(int row, int count, const QModelIndex& parent = {}) override;

    // The row of a site's rule, or -1.
    int rowOf(const QString& site) const;

    // Holds the rules and follows the Store's changes only while following (while a view shows
    // the rows): otherwise it has no rows, holds nothing and a link that makes a rule costs
    // nothing here. Not following at first.
    void setFollowing(bool following);

private:
    void takeRules();
    void labelsChanged();
    // The label of a profile by its id, as the prompt names it, or "Removed profile".
    QString label(const QString& profileID) const;
    QList<RuleColumns::ProfileChoice> choices(const QString& profileID) const;
    void pin(int row, const QString& profileID);

    Store& store_;
    BrowserRegistry& browsers_;
    // The rules as last taken from the Store (sharing its map, so an edit made here is known
    // as its own when the Store tells of it), and their sites in order: the rows.
    Store::TextMap rules_;
    QStringList sites_;
    mutable QHash<QString, QString> labels_;
    bool following_ = false;
};

} // namespace corvane
