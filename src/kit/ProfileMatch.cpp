#include "kit/ProfileMatch.h"

#include <QList>
#include <QSet>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace corvane::ProfileMatch {

namespace {

// A text folded for comparison (case folded, diacritics removed), remembering where each
// user-perceived character of the original lands in the folded text and whether it is a
// letter or a number.
struct FoldedText {
    QString folded;
    QList<qsizetype> clusterStart; // one entry per cluster, plus the end of `folded`
    QList<bool> isWordCharacter;   // one entry per cluster

    // The cluster whose folded form starts at `position`, or -1 when it is not a boundary.
    qsizetype clusterAt(qsizetype position) const {
        const auto it = std::lower_bound(clusterStart.cbegin(), clusterStart.cend(), position);
        return (it != clusterStart.cend() && *it == position) ? it - clusterStart.cbegin() : -1;
    }
};

QString foldCluster(QStringView cluster) {
    const QString decomposed = cluster.toString().normalized(QString::NormalizationForm_D);
    QString kept;
    kept.reserve(decomposed.size());
    for (const char32_t codePoint : decomposed.toUcs4()) {
        const auto category = QChar::category(codePoint);
        if (category == QChar::Mark_NonSpacing || category == QChar::Mark_Enclosing)
            continue;
        kept.append(QString::fromUcs4(&codePoint, 1));
    }
    return kept.toCaseFolded();
}

FoldedText fold(const QString& text) {
    FoldedText result;
    result.folded.reserve(text.size());
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    for (qsizetype end = finder.toNextBoundary(); end != -1 && start < text.size();
         end = finder.toNextBoundary()) {
        const QStringView cluster = QStringView(text).mid(start, end - start);
        result.clusterStart.append(result.folded.size());
        if (cluster.size() == 1 && cluster[0].unicode() < 0x80) {
            // Plain ASCII needs neither normalisation nor full case folding.
            const QChar c = cluster[0];
            result.isWordCharacter.append(c.isLetterOrNumber());
            result.folded += c.toLower();
            start = end;
            continue;
        }
        const char32_t base = cluster.toUcs4().value(0);
        result.isWordCharacter.append(QChar::isLetterOrNumber(base));
        result.folded += foldCluster(cluster);
        start = end;
    }
    result.clusterStart.append(result.folded.size());
    return result;
}

bool occursAsWord(const QString& foldedName, const FoldedText& text) {
    if (foldedName.isEmpty())
        return false;
    qsizetype from = 0;
    while (true) {
        const qsizetype at = text.folded.indexOf(foldedName, from);
        if (at < 0)
            return false;
        const qsizetype first = text.clusterAt(at);
        const qsizetype past = text.clusterAt(at + foldedName.size());
        if (first < 0 || past < 0) {
            // The match splits a user-perceived character; it is no occurrence.
            from = at + 1;
            continue;
        }
        const bool wordBefore = first > 0 && text.isWordCharacter[first - 1];
        const bool wordAfter = past < text.isWordCharacter.size() && text.isWordCharacter[past];
        if (!wordBefore && !wordAfter)
            return true;
        // One character after this occurrence's start; past it at least, as a lone mark folds
        // to nothing and starts where the next character does.
        from = std::max(text.clusterStart[first + 1], at + 1);
    }
}

} // namespace

bool occursAsWord(const QString& name, const QString& text) {
    if (name.isEmpty())
        return false;
    return occursAsWord(fold(name).folded, fold(text));
}

std::optional<QString> profile(const QString& title, const QStringList& profiles) {
    if (title.isEmpty())
        return std::nullopt;
    const FoldedText foldedTitle = fold(title);
    QStringList found;
    QSet<QString> seen;
    for (const QString& name : profiles) {
        if (name.isEmpty() || seen.contains(name))
            continue;
        seen.insert(name);
        if (occursAsWord(fold(name).folded, foldedTitle))
            found.append(name);
    }
    // Prefer the more specific name: drop any name that occurs as a word in another found name.
    std::optional<QString> survivor;
    for (const QString& name : found) {
        const QString foldedName = fold(name).folded;
        const bool inAnother = std::any_of(found.cbegin(), found.cend(), [&](const QString& other) {
            return other != name && occursAsWord(foldedName, fold(other));
        });
        if (inAnother)
            continue;
        if (survivor)
            return std::nullopt; // two or more names: the title is ambiguous
        survivor = name;
    }
    return survivor;
}

} // namespace corvane::ProfileMatch
