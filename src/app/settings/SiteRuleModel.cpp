#include "app/settings/SiteRuleModel.h"

#include "app/browsers/BrowserRegistry.h"
#include "app/prompt/LiteralText.h"
#include "app/settings/SettingsForm.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace corvane {

using RuleColumns::Kind;

namespace {

// Beyond this many separate places where rows come and go, the list is made anew in one go:
// each place costs the views a pass over their rows.
constexpr qsizetype maxChangedRuns = 64;

} // namespace

SiteRuleModel::SiteRuleModel(Store& store, BrowserRegistry& browsers, QObject* parent)
    : QAbstractTableModel(parent), store_(store), browsers_(browsers) {
    connect(&store_, &Store::pinnedChanged, this, &SiteRuleModel::takeRules);
    connect(&store_, &Store::privateSitesChanged, this, [this] {
        if (!sites_.isEmpty())
            Q_EMIT dataChanged(index(0, privateColumn), index(rowCount() - 1, privateColumn), {Qt::CheckStateRole});
    });
    for (const auto changed : {&Store::enabledBrowsersChanged, &Store::browserProfilesChanged,
                               &Store::hiddenProfilesChanged})
        connect(&store_, changed, this, &SiteRuleModel::labelsChanged);
}

int SiteRuleModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(sites_.size());
}

int SiteRuleModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : columns;
}

QVariant SiteRuleModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal)
        return {};
    static constexpr Kind kinds[columns] = {Kind::name, Kind::profileMenu, Kind::privateMark, Kind::forget};
    if (role == RuleColumns::kindRole && section >= 0 && section < columns)
        return int(kinds[section]);
    // Both ends of a host tell it apart (a subdomain, the domain): the middle goes.
    if (role == RuleColumns::elideRole)
        return int(Qt::ElideMiddle);
    return {};
}

Qt::ItemFlags SiteRuleModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == profileColumn)
        flags |= Qt::ItemIsEditable;
    // Told as a tick box (to screen readers too); the view ticks it, on a click or Space.
    if (index.column() == privateColumn)
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

QVariant SiteRuleModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= sites_.size())
        return {};
    const QString& site = sites_[index.row()];
    if (role == RuleColumns::keyRole)
        return site;
    switch (index.column()) {
    case siteColumn:
        if (role == Qt::DisplayRole)
            return site;
        break;
    case profileColumn: {
        const QString profileID = rules_.value(site);
        switch (role) {
        case Qt::DisplayRole:
            return label(profileID);
        case Qt::EditRole:
            return profileID;
        // A long label is cut at the menu's width; the whole of it is a hover away.
        case Qt::ToolTipRole:
            return LiteralText::forToolTip(label(profileID));
        case RuleColumns::choicesRole:
            return QVariant::fromValue(choices(profileID));
        }
        break;
    }
    case privateColumn:
        switch (role) {
        case Qt::DisplayRole:
            return u"Private"_s;
        case Qt::CheckStateRole:
            return store_.privateSites().contains(site) ? Qt::Checked : Qt::Unchecked;
        case Qt::ToolTipRole:
            return u"Open this site in a private window"_s;
        }
        break;
    case forgetColumn:
        return SettingsForm::forgetCell(role);
    }
    return {};
}

bool SiteRuleModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || index.row() >= sites_.size())
        return false;
    if (index.column() == profileColumn && role == Qt::EditRole) {
        const QString profileID = value.toString();
        if (profileID.isEmpty())
            return false;
        pin(index.row(), profileID);
        return true;
    }
    if (index.column() == privateColumn && role == Qt::CheckStateRole) {
        QSet<QString> sites = store_.privateSites();
        if (value.value<Qt::CheckState>() == Qt::Checked)
            sites.insert(sites_[index.row()]);
        else
            sites.remove(sites_[index.row()]);
        store_.setPrivateSites(sites);
        return true;
    }
    return false;
}

bool SiteRuleModel::removeRows(int row, int count, const QModelIndex& parent) {
    if (parent.isValid() || row < 0 || count <= 0 || row + count > sites_.size())
        return false;
    Store::TextMap rules = rules_;
    for (int i = row; i < row + count; ++i)
        rules.remove(sites_[i]);
    beginRemoveRows({}, row, row + count - 1);
    sites_.remove(row, count);
    rules_ = rules;
    endRemoveRows();
    // The Store then holds the very map the rows were made of: its news changes nothing here.
    store_.setPinned(rules);
    return true;
}

int SiteRuleModel::rowOf(const QString& site) const {
    const auto it = std::lower_bound(sites_.cbegin(), sites_.cend(), site);
    return it != sites_.cend() && *it == site ? int(it - sites_.cbegin()) : -1;
}

void SiteRuleModel::pin(int row, const QString& profileID) {
    const QString& site = sites_[row];
    if (rules_.value(site) == profileID)
        return;
    Store::TextMap rules = rules_;
    rules.insert(site, profileID);
    rules_ = rules;
    Q_EMIT dataChanged(index(row, profileColumn), index(row, profileColumn));
    store_.setPinned(rules);
}

void SiteRuleModel::setFollowing(bool following) {
    if (following == following_)
        return;
    following_ = following;
    beginResetModel();
    rules_ = following_ ? store_.pinned() : Store::TextMap();
    sites_ = rules_.keys();
    labels_.clear();
    endResetModel();
}

void SiteRuleModel::takeRules() {
    const Store::TextMap& next = store_.pinned();
    // Shared with the Store after an edit made here: nothing to compare.
    if (!following_ || next.isSharedWith(rules_))
        return;

    // Where rows go and come, by one walk over both lists in their order.
    struct Run {
        qsizetype row = 0; // in the rows as they were
        qsizetype removed = 0;
        QStringList inserted;
    };
    QList<Run> runs;
    qsizetype row = 0;
    auto it = next.cbegin();
    while (runs.size() <= maxChangedRuns && (row < sites_.size() || it != next.cend())) {
        if (row < sites_.size() && it != next.cend() && sites_[row] == it.key()) {
            ++row;
            ++it;
            continue;
        }
        Run run{row, 0, {}};
        for (; row < sites_.size() && (it == next.cend() || sites_[row] < it.key()); ++row)
            ++run.removed;
        for (; it != next.cend() && (row == sites_.size() || it.key() < sites_[row]); ++it)
            run.inserted.append(it.key());
        runs.append(std::move(run));
    }

    if (runs.size() > maxChangedRuns) {
        beginResetModel();
        rules_ = next;
        sites_ = next.keys();
        endResetModel();
        return;
    }
    qsizetype shift = 0;
    for (const Run& run : std::as_const(runs)) {
        const int first = int(run.row + shift);
        if (run.removed > 0) {
            beginRemoveRows({}, first, int(first + run.removed - 1));
            sites_.remove(first, run.removed);
            endRemoveRows();
        }
        if (!run.inserted.isEmpty()) {
            beginInsertRows({}, first, int(first + run.inserted.size() - 1));
            for (qsizetype i = 0; i < run.inserted.size(); ++i)
                sites_.insert(first + i, run.inserted[i]);
            endInsertRows();
        }
        shift += run.inserted.size() - run.removed;
    }
    rules_ = next;
    // Rules kept may lead to another profile now.
    if (!sites_.isEmpty())
        Q_EMIT dataChanged(index(0, profileColumn), index(rowCount() - 1, profileColumn));
}

void SiteRuleModel::labelsChanged() {
    labels_.clear();
    if (!sites_.isEmpty())
        Q_EMIT dataChanged(index(0, profileColumn), index(rowCount() - 1, profileColumn));
}

QString SiteRuleModel::label(const QString& profileID) const {
    if (const auto it = labels_.constFind(profileID); it != labels_.cend())
        return *it;
    const auto profile = store_.profile(profileID);
    const QString text = profile ? profileLabel(*profile, store_, browsers_) : u"Removed profile"_s;
    labels_.insert(profileID, text);
    return text;
}

QList<RuleColumns::ProfileChoice> SiteRuleModel::choices(const QString& profileID) const {
    QList<RuleColumns::ProfileChoice> offered;
    bool own = false;
    for (const BrowserProfile& profile : store_.profiles()) {
        offered.append({label(profile.id()), profile.id()});
        own = own || profile.id() == profileID;
    }
    // A profile that is hidden, off or gone still shows what the site is pinned to.
    if (!own)
        offered.append({label(profileID), profileID});
    return offered;
}

} // namespace corvane
