#include "formats/FirefoxProfiles.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>
#include <QStringDecoder>

using namespace Qt::StringLiterals;

namespace corvane::FirefoxProfiles {

namespace {

// Sections of the same name stay separate, in file order. Both maps get their keys together, so a
// key is in one exactly when it is in the other.
struct Section {
    QString name;
    QMap<QString, QString> values;
    QMap<QString, bool> exact; // whether each value was valid UTF-8
};

QList<Section> parseIni(QByteArrayView bytes) {
    QList<Section> sections;
    // With the byte order mark left in, the first line would not begin with "[" and its section
    // would be lost.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0)
            end = bytes.size();
        QByteArrayView line = bytes.sliced(start, end - start).trimmed();
        start = end + 1;
        if (line.isEmpty() || line.front() == ';' || line.front() == '#')
            continue;
        if (line.front() == '[') {
            const qsizetype close = line.indexOf(']');
            // For "[P]" the bracket is at 2, so one character is taken; "[]" gives 1 and opens no
            // section.
            if (close > 1)
                sections.append({QString::fromUtf8(line.sliced(1, close - 1)).trimmed(), {}, {}});
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        // Rejects "=x" and lines without "=", and keys ahead of the first section, where last()
        // would have nothing to return.
        if (equals <= 0 || sections.isEmpty())
            continue;
        // A new decoder for each line keeps one value's error from marking the next; being
        // stateless, it also counts a sequence cut off at the end as an error.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString value = decoder(line.sliced(equals + 1).trimmed());
        const QString key = QString::fromUtf8(line.first(equals).trimmed());
        // The first value of a key counts, as in Firefox's own reader.
        if (!sections.last().values.contains(key)) {
            sections.last().values.insert(key, value);
            sections.last().exact.insert(key, !decoder.hasError());
        }
    }
    return sections;
}

// The default profile's path that every installation names, or nothing.
QString installDefault(const QList<Section>& profileSections, const QList<Section>& installs) {
    QString found;
    bool agreed = true;
    // Sections without a Default have no say: paths a, none, a give a, while a, b give nothing.
    const auto look = [&](const Section& section) {
        const QString path = section.values.value(u"Default"_s);
        if (path.isEmpty())
            return;
        if (found.isEmpty())
            found = path;
        else if (found != path)
            agreed = false;
    };
    for (const Section& section : profileSections) {
        if (section.name.startsWith(u"Install"_s))
            look(section);
    }
    for (const Section& section : installs)
        look(section);
    return agreed ? found : QString();
}

} // namespace

QList<Entry> entries(QByteArrayView profilesIni, QByteArrayView installsIni) {
    static const QRegularExpression profileSection(u"^Profile\\d+$"_s);
    const QList<Section> sections = parseIni(profilesIni);
    QList<Entry> list;
    QString markedDefault;
    for (const Section& section : sections) {
        if (!profileSection.match(section.name).hasMatch())
            continue;
        const QString path = section.values.value(u"Path"_s);
        if (path.isEmpty() || !section.exact.value(u"Path"_s))
            continue;
        const bool relative = section.values.value(u"IsRelative"_s, u"1"_s) != u"0"_s;
        // A relative path never leaves the data folder; any other is absolute, as Firefox
        // needs it to be: a path such as "-x" would read as a switch on its command line.
        if (relative ? path.startsWith(u'/') || path.split(u'/').contains(u".."_s)
                     : !path.startsWith(u'/'))
            continue;
        QString name = section.values.value(u"Name"_s);
        bool exact = section.exact.value(u"Name"_s, true);
        if (name.isEmpty()) {
            name = path.section(u'/', -1, -1, QString::SectionSkipEmpty);
            if (name.isEmpty())
                name = path; // "/": no folder name, yet something to show
            exact = false;
        }
        bool duplicate = false;
        for (const Entry& other : list)
            duplicate = duplicate || other.path == path;
        if (duplicate)
            continue;
        if (section.values.value(u"Default"_s) == u"1"_s && markedDefault.isEmpty())
            markedDefault = path;
        list.append({name, path, relative, exact, section.values.value(u"StoreID"_s)});
    }

    QString preferred = installDefault(sections, parseIni(installsIni));
    if (preferred.isEmpty())
        preferred = markedDefault;
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list[i].path == preferred) {
            list.move(i, 0);
            break;
        }
    }
    return list;
}

QList<BrowserProfile> profiles(const QList<Entry>& entries, const QString& browserID) {
    QList<BrowserProfile> list;
    for (const Entry& entry : entries)
        list.append({browserID, entry.path, entry.name, std::nullopt});
    return list;
}

QList<BrowserProfile> profiles(QByteArrayView profilesIni, QByteArrayView installsIni,
                               const QString& browserID) {
    return profiles(entries(profilesIni, installsIni), browserID);
}

std::optional<QString> signedInAccount(QByteArrayView signedInUserJson) {
    // A sync account's record is a few hundred bytes: anything far larger is no such record.
    if (signedInUserJson.size() > 64 * 1024)
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(signedInUserJson.toByteArray());
    const QJsonValue email = document.object().value(u"accountData"_s).toObject().value(u"email"_s);
    const QString text = email.toString().trimmed();
    if (!email.isString() || text.isEmpty() || !text.contains(u'@') || text.size() > 254)
        return std::nullopt;
    return text;
}

} // namespace corvane::FirefoxProfiles
