#include "app/routing/LinkFailures.h"

#include "app/browsers/Browser.h"
#include "app/routing/Alerts.h"

#include <QClipboard>
#include <QGuiApplication>

using namespace Qt::StringLiterals;

namespace corvane {

QCoro::Task<> LinkFailures::notOpened(QString reason, Url url) {
    Alert alert;
    alert.message = u"Couldn’t open the link"_s;
    alert.informativeText = reason + u" The link was:\n"_s + url.absoluteString();
    alert.buttons = QStringList{u"Copy Link"_s, u"Cancel"_s};
    alert.roles = {Alert::Role::confirm, Alert::Role::cancel};
    const int chosen = co_await alerts_.run(std::move(alert));
    if (chosen == 0)
        QGuiApplication::clipboard()->setText(url.absoluteString());
}

QCoro::Task<> LinkFailures::openFailed(Error error, Url url, Browser& browser, Browser* other) {
    // A browser uninstalled meanwhile is offered no more: the other one is the default then.
    QList<Browser*> offered;
    for (Browser* candidate : {&browser, other}) {
        if (!candidate || offered.contains(candidate))
            continue;
        candidate->locateIfGone();
        if (candidate->isInstalled())
            offered.append(candidate);
    }
    QString message = u"Couldn’t open the link in that profile"_s;
    for (;;) {
        if (offered.isEmpty())
            co_return co_await notOpened(error.message(), url);
        Alert alert;
        alert.message = message;
        alert.informativeText = error.message() + u" The link was:\n"_s + url.absoluteString();
        for (Browser* candidate : std::as_const(offered))
            alert.buttons.append(candidate == &browser ? u"Open in "_s + browser.name() + u" Anyway"_s
                                                       : u"Open in "_s + candidate->name());
        alert.roles = QList<Alert::Role>(offered.size(), Alert::Role::confirm);
        alert.buttons += QStringList{u"Copy Link"_s, u"Cancel"_s};
        alert.roles += QList<Alert::Role>{Alert::Role::action, Alert::Role::cancel};
        const int chosen = co_await alerts_.run(std::move(alert));
        if (chosen == offered.size()) {
            QGuiApplication::clipboard()->setText(url.absoluteString());
            co_return;
        }
        if (chosen < 0 || chosen >= offered.size())
            co_return;
        Browser* tried = offered.takeAt(chosen);
        QList<Url> links{url};
        const auto opened = co_await tried->openWithoutProfile(std::move(links));
        if (opened)
            co_return;
        // The browsers not yet tried stay on offer, so the link still has somewhere to go.
        error = opened.error();
        message = u"Couldn’t open the link in "_s + tried->name();
    }
}

} // namespace corvane
