#include "app/updates/ReleaseNotes.h"

#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace corvane {

namespace {

// Qt's rich-text layout takes time that grows fast with how deep elements nest: notes of a
// megabyte of nested tags would hold up the instance, and every link behind it, for minutes.
// Notes are cut to a length, and tags nested deeper than any real notes go (their text stays).
// A closing tag counts only for an element open here, and closes it and whatever was opened
// inside it; one that closes nothing ("<b></i>" over and over) goes, or the elements it
// seems to close would still nest in Qt's reading.
QString bounded(const QString& html) {
    QString text = html.left(releaseNotesMaxLength);
    static const QRegularExpression tag(uR"(<\s*(/?)\s*([A-Za-z][A-Za-z0-9]*)[^>]*?(/?)\s*>)"_s);
    static const QStringList voidElements{u"br"_s, u"hr"_s, u"wbr"_s, u"col"_s, u"area"_s};
    QString out;
    out.reserve(text.size());
    struct Open {
        QString name;
        bool kept;
    };
    QList<Open> open;
    // How many of each name are open: a closing tag that closes nothing is told at once,
    // without a walk down every element open (a walk per tag takes minutes over "<b></i>"
    // repeated).
    QHash<QString, int> openNames;
    qsizetype from = 0;
    for (auto it = tag.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        out += QStringView(text).mid(from, match.capturedStart() - from);
        from = match.capturedEnd();
        const bool closing = !match.capturedView(1).isEmpty();
        const bool selfClosing = !match.capturedView(3).isEmpty() ||
                                 voidElements.contains(match.captured(2), Qt::CaseInsensitive);
        const QString name = match.captured(2).toLower();
        bool keep = true;
        if (closing) {
            keep = openNames.value(name) > 0;
            // Closes the innermost of that name and everything inside it.
            while (keep) {
                const Open inner = open.takeLast();
                if (--openNames[inner.name] == 0)
                    openNames.remove(inner.name);
                if (inner.name == name) {
                    keep = inner.kept;
                    break;
                }
            }
        } else if (!selfClosing) {
            keep = open.size() < releaseNotesMaxDepth;
            open.append({name, keep});
            ++openNames[name];
        }
        if (keep)
            out += match.capturedView(0);
    }
    out += QStringView(text).mid(from);
    return out;
}

} // namespace

QString sanitizedReleaseNotes(const QString& html) {
    // Elements whose content is code or another document go with their content; the rest of
    // these only embed something and go alone. Unclosed ones (notes cut at their bound may end
    // inside a tag) take everything after them.
    static const QRegularExpression withContent(
        uR"(<\s*(script|style|iframe|object|embed|applet|frameset|noscript|template|svg|math)\b.*?(<\s*/\s*\1\s*>|\z))"_s,
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression embedding(
        uR"(<\s*/?\s*(img|link|meta|base|frame|source|video|audio|picture|form|input|button)\b[^>]*(>|\z))"_s,
        QRegularExpression::CaseInsensitiveOption);
    QString clean = bounded(html);
    clean.remove(withContent);
    clean.remove(embedding);
    return clean;
}

} // namespace corvane
