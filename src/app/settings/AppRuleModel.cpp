#include "app/settings/AppRuleModel.h"

#include "app/browsers/BrowserRegistry.h"
#include "app/prompt/LiteralText.h"
#include "app/settings/SettingsForm.h"
#include "kit/Store.h"
#include "platform/Platform.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace corvane {

using RuleColumns::Kind;

AppRuleModel::AppRuleModel(Store& store, BrowserRegistry& browsers, Platform& platform, QObject* parent)
    : QAbstractTableModel(parent), store_(store), browsers_(browsers), platform_(platform) {
    connect(&store_, &Store::appPinsChanged, this, &AppRuleModel::takeRules);
    // Labels name profiles, and the rows are sorted by them.
    for (const auto changed : {&Store::enabledBrowsersChanged, &Store::browserProfilesChanged,
                               &Store::hiddenProfilesChanged})
        connect(&store_, changed, this, [this] {
            if (following_)
                remake();
        });
}

int AppRuleModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

int AppRuleModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : columns;
}

QVariant AppRuleModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal)
        return {};
    static constexpr Kind kinds[columns] = {Kind::name, Kind::profileLabel, Kind::forget};
    if (role == RuleColumns::kindRole && section >= 0 && section < columns)
        return int(kinds[section]);
    if (role == RuleColumns::elideRole)
        return int(Qt::ElideRight);
    return {};
}

Qt::ItemFlags AppRuleModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

QVariant AppRuleModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_.size())
        return {};
    const Row& row = rows_[index.row()];
    if (role == RuleColumns::keyRole)
        return row.pin.appID + u' ' + row.pin.profileID;
    switch (index.column()) {
    case appColumn:
        if (role == Qt::DisplayRole)
            return row.name;
        if (role == Qt::DecorationRole) {
            App& known = app(row.pin.appID);
            if (!known.icon)
                known.icon = known.location ? platform_.workspace.icon(*known.location) : QIcon();
            if (!known.icon->isNull())
                return *known.icon;
        }
        break;
    case profileColumn:
        if (role == Qt::DisplayRole)
            return row.label;
        if (role == Qt::ToolTipRole)
            return LiteralText::forToolTip(row.label);
        break;
    case forgetColumn:
        return SettingsForm::forgetCell(role);
    }
    return {};
}

bool AppRuleModel::removeRows(int row, int count, const QModelIndex& parent) {
    if (parent.isValid() || row < 0 || count <= 0 || row + count > rows_.size())
        return false;
    QSet<AppPin> pins = pins_;
    for (int i = row; i < row + count; ++i)
        pins.remove(rows_[i].pin);
    beginRemoveRows({}, row, row + count - 1);
    rows_.remove(row, count);
    pins_ = pins;
    endRemoveRows();
    store_.setAppPins(pins);
    return true;
}

void AppRuleModel::setFollowing(bool following) {
    if (following == following_)
        return;
    following_ = following;
    remake();
}

void AppRuleModel::takeRules() {
    // Equal (shared, at once) after an edit made here.
    if (following_ && store_.appPins() != pins_)
        remake();
}

void AppRuleModel::remake() {
    if (!following_ && pins_.isEmpty())
        return;
    pins_ = following_ ? store_.appPins() : QSet<AppPin>();
    beginResetModel();
    // Apps whose rules are gone are looked up again should a rule come back; the others are
    // kept while hidden, as looking them up is the dear part of showing the rows.
    if (following_) {
        QSet<QString> ruled;
        for (const AppPin& pin : std::as_const(pins_))
            ruled.insert(pin.appID);
        apps_.removeIf([&](const auto& entry) { return !ruled.contains(entry.key()); });
    }
    rows_ = sortedRows();
    endResetModel();
}

QList<AppRuleModel::Row> AppRuleModel::sortedRows() {
    QHash<QString, QString> labels;
    QList<Row> rows;
    rows.reserve(pins_.size());
    for (const AppPin& pin : std::as_const(pins_)) {
        auto known = labels.constFind(pin.profileID);
        if (known == labels.cend())
            known = labels.insert(pin.profileID, label(pin.profileID));
        rows.append({pin, app(pin.appID).name, *known});
    }
    // The profile id last, so that rows whose texts are equal keep one order.
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        return std::tie(a.name, a.label, a.pin.profileID) < std::tie(b.name, b.label, b.pin.profileID);
    });
    return rows;
}

AppRuleModel::App& AppRuleModel::app(const QString& appID) const {
    if (const auto it = apps_.find(appID); it != apps_.end())
        return *it;
    // The name the file manager shows, or the id where the system doesn't know the app.
    App known;
    known.location = platform_.workspace.applicationLocation(appID);
    if (known.location) {
        known.name = platform_.workspace.displayName(*known.location);
        known.name.remove(u".app"_s);
    }
    if (known.name.isEmpty())
        known.name = appID;
    return *apps_.insert(appID, std::move(known));
}

QString AppRuleModel::label(const QString& profileID) const {
    const auto profile = store_.profile(profileID);
    return profile ? profileLabel(*profile, store_, browsers_) : u"Removed profile"_s;
}

} // namespace corvane
