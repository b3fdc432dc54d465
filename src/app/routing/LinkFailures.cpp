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
    Alert alert;
    alert.message = u"Couldn’t open the link in that profile"_s;
    alert.informativeText = error.localizedDescription() + u" The link was:\n"_s + url.absoluteString();
    QList<Browser*> offered{&browser};
    alert.buttons = QStringList{u"Open in "_s + browser.name() + u" Anyway"_s};
    if (other) {
        offered.append(other);
        alert.buttons.append(u"Open in "_s + other->name());
    }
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
    QList<Url> links{url};
    const auto opened = co_await offered[chosen]->openWithoutProfile(std::move(links));
    if (!opened)
        co_await notOpened(opened.error().localizedDescription(), url);
}

} // namespace corvane
