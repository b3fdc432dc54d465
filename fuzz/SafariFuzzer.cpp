// Safari's window listing and File-menu titles. Fields (cut at NUL bytes): the window-list
// script's output, a profile-window format ("New %@ Window"), a private-window title, then menu
// titles. A listing reads back from its own windows; a profile name read from a title is never
// empty and makes that very title again.
#include "FuzzSupport.h"

#include "safari/SafariMenuText.h"
#include "safari/SafariWindow.h"

#include <QStringList>

using namespace Qt::StringLiterals;
using corvane::fuzz::check;
using corvane::SafariMenuText;
using corvane::SafariWindow;

namespace {

void checkNames(const SafariMenuText& text, const QStringList& titles) {
    for (const QString& title : titles) {
        const auto name = text.profileName(title);
        if (!name)
            continue;
        check(!name->isEmpty());
        check(title != text.privateWindowTitle);
        check(text.menuTitle(*name) == title);
    }
    QStringList names = text.profiles(titles);
    check(names.removeDuplicates() == 0);
    check(!names.contains(QString()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QStringList fields;
    for (QByteArrayView field : corvane::fuzz::fields(corvane::fuzz::bytesOf(data, size)))
        fields.append(QString::fromUtf8(field));

    const QList<SafariWindow> windows = SafariWindow::parse(fields[0]);
    QString listing;
    for (const SafariWindow& window : windows) {
        check(!window.title.contains(u'\n'));
        listing += QString::number(window.id) + u'\t' + window.title + u'\n';
        if (fields.size() > 3)
            (void)window.belongs(fields[3]);
    }
    check(SafariWindow::parse(listing) == windows);

    if (fields.size() < 3)
        return 0;
    const QStringList titles = fields.mid(3);
    checkNames(SafariMenuText::english(), titles);
    const auto text = SafariMenuText::fromFormat(fields[1], fields[2]);
    if (!text)
        return 0;
    check(text->privateWindowTitle == fields[2]);
    checkNames(*text, titles);
    const SafariMenuText chosen = SafariMenuText::matching(titles, [&] { return QList{*text}; });
    check(chosen == SafariMenuText::english() || chosen == *text);
    return 0;
}
