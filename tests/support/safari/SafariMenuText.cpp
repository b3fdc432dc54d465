#include "safari/SafariMenuText.h"

#include "formats/PlistFile.h"
#include "kit/PlistValue.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextBoundaryFinder>


using namespace Qt::StringLiterals;

namespace corvane {

namespace {

// Safari's tables are a few hundred kilobytes; anything far larger is not one of them.
constexpr qint64 maxStringsFileSize = 16 * 1024 * 1024;

qsizetype graphemeCount(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

bool isGraphemeBoundary(const QString& text, qsizetype position) {
    if (position <= 0 || position >= text.size())
        return true;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.setPosition(position);
    return finder.isAtBoundary();
}

// A .strings table as a property list (XML or binary): a dictionary whose values are all
// texts, or nothing.
std::optional<QMap<QString, QString>> readStringsTable(const QByteArray& bytes) {
    const auto values = plist::parseDictionary(bytes);
    if (!values)
        return std::nullopt;
    return plist::textDictionary(QVariant(*values));
}

} // namespace

const SafariMenuText& SafariMenuText::english() {
    static const SafariMenuText text = *fromFormat(u"New %@ Window"_s, u"New Private Window"_s);
    return text;
}

std::optional<SafariMenuText> SafariMenuText::fromFormat(const QString& profileWindowFormat,
                                                         const QString& privateWindowTitle) {
    // "%@" or a positional "%1$@"; white space in between means it is not a placeholder.
    static const QRegularExpression placeholder(u"%[^%@\\s]*@"_s,
                                                QRegularExpression::UseUnicodePropertiesOption);
    const QRegularExpressionMatch match = placeholder.match(profileWindowFormat);
    if (!match.hasMatch())
        return std::nullopt;
    return SafariMenuText{profileWindowFormat.left(match.capturedStart()),
                          profileWindowFormat.mid(match.capturedEnd()), privateWindowTitle};
}

std::optional<SafariMenuText> SafariMenuText::fromStrings(const QMap<QString, QString>& strings) {
    const auto format = strings.constFind(u"New %@ Window"_s);
    const auto privateTitle = strings.constFind(u"New Private Window"_s);
    if (format == strings.cend() || privateTitle == strings.cend())
        return std::nullopt;
    return fromFormat(*format, *privateTitle);
}

QString SafariMenuText::menuTitle(const QString& profileName) const {
    return prefix + profileName + suffix;
}

std::optional<QString> SafariMenuText::profileName(const QString& menuTitle) const {
    if (menuTitle == privateWindowTitle)
        return std::nullopt;
    // Longer than prefix and suffix together, so the name is never empty.
    if (menuTitle.size() <= prefix.size() + suffix.size())
        return std::nullopt;
    if (!menuTitle.startsWith(prefix) || !menuTitle.endsWith(suffix))
        return std::nullopt;
    // "New " must be followed by a new character, not by a mark that combines with its space.
    const qsizetype nameStart = prefix.size();
    const qsizetype nameEnd = menuTitle.size() - suffix.size();
    if (!isGraphemeBoundary(menuTitle, nameStart) || !isGraphemeBoundary(menuTitle, nameEnd))
        return std::nullopt;
    return menuTitle.mid(nameStart, nameEnd - nameStart);
}

QStringList SafariMenuText::profiles(const QStringList& menuTitles) const {
    QStringList names;
    for (const QString& title : menuTitles)
        if (auto name = profileName(title); name && !names.contains(*name))
            names.append(std::move(*name));
    return names;
}

SafariMenuText SafariMenuText::matching(const QStringList& menuTitles,
                                        const std::function<QList<SafariMenuText>()>& localized) {
    const SafariMenuText& en = english();
    if (menuTitles.contains(en.privateWindowTitle))
        return en;

    QList<SafariMenuText> candidates{en};
    if (localized)
        candidates.append(localized());
    QList<SafariMenuText> kept;
    for (const SafariMenuText& candidate : std::as_const(candidates))
        if (menuTitles.contains(candidate.privateWindowTitle))
            kept.append(candidate);
    if (kept.isEmpty())
        kept = candidates;

    const auto affixLength = [](const SafariMenuText& text) {
        return graphemeCount(text.prefix) + graphemeCount(text.suffix);
    };
    qsizetype best = 0;
    qsizetype bestNames = kept.front().profiles(menuTitles).size();
    qsizetype bestAffixes = affixLength(kept.front());
    for (qsizetype i = 1; i < kept.size(); ++i) {
        const qsizetype names = kept[i].profiles(menuTitles).size();
        if (names < bestNames)
            continue;
        const qsizetype affixes = affixLength(kept[i]);
        if (names > bestNames || affixes > bestAffixes) {
            best = i;
            bestNames = names;
            bestAffixes = affixes;
        }
    }
    return kept[best];
}

std::optional<QList<SafariMenuText>> SafariMenuText::loadLocalized(const QString& frameworkPath) {
    const QFileInfo framework(frameworkPath);
    if (!framework.isDir() || !framework.isReadable())
        return std::nullopt;
    // A macOS framework keeps its resources in Resources/; a flat bundle at the top.
    QDir resources(framework.absoluteFilePath() + u"/Resources"_s);
    if (!resources.exists())
        resources = QDir(framework.absoluteFilePath());
    const QFileInfoList languages = resources.entryInfoList(
        {u"*.lproj"_s}, QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);

    QList<SafariMenuText> texts;
    for (const QFileInfo& language : languages) {
        QFile file(language.absoluteFilePath() + u"/Localizable.strings"_s);
        if (file.size() > maxStringsFileSize || !file.open(QIODevice::ReadOnly))
            continue;
        const auto table = readStringsTable(file.readAll());
        if (!table)
            continue;
        if (auto text = fromStrings(*table))
            texts.append(std::move(*text));
    }
    return texts;
}

const QList<SafariMenuText>& SafariMenuText::localizedMenuTexts(const std::function<void()>& whenUnreadable) {
    static const QList<SafariMenuText> texts = [&] {
        auto loaded = loadLocalized(defaultFrameworkPath);
        if (!loaded && whenUnreadable)
            whenUnreadable();
        return loaded.value_or(QList<SafariMenuText>());
    }();
    return texts;
}

} // namespace corvane
