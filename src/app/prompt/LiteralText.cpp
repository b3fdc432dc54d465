/*
 * Doubles each "&" for button labels and escapes tool tip text only when Qt would take it for
 * markup.
 */
#include "app/prompt/LiteralText.h"

#include <QTextDocument>

using namespace Qt::StringLiterals;

namespace corvane::LiteralText {

QString forButton(const QString& text) {
    QString escaped = text;
    return escaped.replace(u'&', u"&&"_s);
}

QString forToolTip(const QString& text) {
    return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text) : text;
}

} // namespace corvane::LiteralText
