#include "platform/linux/wayland/KWinWindows.h"

#include "platform/linux/OwnFile.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDir>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace corvane::linux_desktop {

namespace {

const QString kwinService = u"org.kde.KWin"_s;
const QString scriptingInterface = u"org.kde.kwin.Scripting"_s;

// Plasma 6 renamed the workspace's signals and properties from "client" to "window"; the
// script takes whichever KWin has.
constexpr char scriptTemplate[] = R"JS(// Tells Corvane which window has the keyboard focus, as it changes.
const service = "%SERVICE%";
const path = "%PATH%";
const iface = "com.nerlo.corvane.Windows";
const watched = new Set();
function idOf(w) { return String(w.internalId); }
function active() {
    return workspace.activeWindow !== undefined ? workspace.activeWindow : workspace.activeClient;
}
function report(w) {
    callDBus(service, path, iface, "windowActivated", String(w.caption), String(w.resourceClass),
             String(w.desktopFileName || ""), String(w.pid), idOf(w));
}
function activated(w) {
    if (!w)
        return;
    if (!watched.has(idOf(w))) {
        watched.add(idOf(w));
        w.captionChanged.connect(function () { if (active() === w) report(w); });
    }
    report(w);
}
function removed(w) {
    if (!w)
        return;
    watched.delete(idOf(w));
    callDBus(service, path, iface, "windowClosed", idOf(w));
}
if (workspace.windowActivated) {
    workspace.windowActivated.connect(activated);
    workspace.windowRemoved.connect(removed);
} else {
    workspace.clientActivated.connect(activated);
    workspace.clientRemoved.connect(removed);
}
activated(active());
)JS";

} // namespace

const QString KWinWindows::objectPath = u"/com/nerlo/corvane/Windows"_s;
const QString KWinWindows::pluginName = u"corvane-windows"_s;

// Fills in where the script calls back to. ":1.42" passes, while a name with a letter gives an
// empty script, at which load() stops.
QByteArray KWinWindows::script(const QString& service) {
    QByteArray text(scriptTemplate);
    // A unique bus name is ":" with digits and dots; anything else is refused rather than
    // written into code.
    for (const QChar c : service) {
        if (!(c.isDigit() || c == u':' || c == u'.'))
            return {};
    }
    text.replace("%SERVICE%", service.toLatin1());
    // The same constant is used to register the object, so the script's calls and the exported
    // path can't drift apart.
    text.replace("%PATH%", objectPath.toLatin1());
    return text;
}

KWinWindows::KWinWindows(QDBusConnection bus, QString scriptFolder, qint64 ownPid, QObject* parent)
    : TrackedWindows(ownPid, parent), bus_(std::move(bus)), scriptFolder_(std::move(scriptFolder)),
      kwinWatcher_(new QDBusServiceWatcher(kwinService, bus_, QDBusServiceWatcher::WatchForOwnerChange, this)),
      retry_(new QTimer(this)) {
    retry_->setSingleShot(true);
    retry_->setInterval(2000);
    connect(retry_, &QTimer::timeout, this, &KWinWindows::load);
    if (!bus_.isConnected())
        return;
    bus_.registerObject(objectPath, this, QDBusConnection::ExportScriptableSlots);
    // A KWin that restarts has forgotten the script: load it again.
    connect(kwinWatcher_, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& owner) {
                kwinOwner_ = owner;
                wentAway();
                loadAttempts_ = 0;
                if (!owner.isEmpty())
                    load();
            });
    load();
}

KWinWindows::~KWinWindows() {
    if (!bus_.isConnected())
        return;
    bus_.unregisterObject(objectPath);
    // With no KWin known there is no script to unload.
    if (kwinOwner_.isEmpty())
        return;
    // At quit: KWin would otherwise keep calling a name that is gone.
    QDBusMessage unload =
        QDBusMessage::createMethodCall(kwinService, u"/Scripting"_s, scriptingInterface, u"unloadScript"_s);
    unload << pluginName;
    // Sent blocking, for a second at most, so that the unload is done before the object and its
    // connection go; the file is removed only after that.
    bus_.call(unload, QDBus::Block, 1000);
    QFile::remove(scriptFolder_ + u"/kwin-windows.js"_s);
}

void KWinWindows::load() {
    const QByteArray text = script(bus_.baseService());
    if (text.isEmpty() || !QDir().mkpath(scriptFolder_))
        return;
    // KWin runs it as the user's: never written through a link put in its place.
    if (!OwnFile::replace(scriptFolder_ + u"/kwin-windows.js"_s, text, 0644, OwnFile::Sync::no))
        return;

    auto* owner = new QDBusPendingCallWatcher(bus_.interface()->asyncCall(u"GetNameOwner"_s, kwinService), this);
    connect(owner, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        const QDBusPendingReply<QString> reply = *call;
        if (reply.isError())
            return retryLoad();
        kwinOwner_ = reply.value();
        // One script per user: what an earlier Corvane left (after a crash) goes first.
        QDBusMessage unload = QDBusMessage::createMethodCall(kwinService, u"/Scripting"_s,
                                                             scriptingInterface, u"unloadScript"_s);
        unload << pluginName;
        auto* unloaded = new QDBusPendingCallWatcher(bus_.asyncCall(unload), this);
        connect(unloaded, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* done) {
            done->deleteLater();
            // Whoever owns org.kde.KWin gets the script and is believed from then on: where
            // KWin is absent, any client of this user's bus may take the name and report
            // windows of its choosing (titles steer which profile a link is offered). Only this
            // user's own programs can, and they could do worse; the owner's executable is not
            // checked.
            QDBusMessage loadScript = QDBusMessage::createMethodCall(kwinService, u"/Scripting"_s,
                                                                     scriptingInterface, u"loadScript"_s);
            loadScript << scriptFolder_ + u"/kwin-windows.js"_s << pluginName;
            auto* loaded = new QDBusPendingCallWatcher(bus_.asyncCall(loadScript), this);
            connect(loaded, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* result) {
                result->deleteLater();
                const QDBusPendingReply<int> id = *result;
                if (!id.isError() && id.value() >= 0)
                    run(id.value(), true);
                else
                    retryLoad();
            });
        });
    });
}

void KWinWindows::run(int scriptID, bool plasma6) {
    // Plasma 6 puts a loaded script under /Scripting, Plasma 5 at the top.
    const QString path = plasma6 ? u"/Scripting/Script%1"_s.arg(scriptID) : u"/%1"_s.arg(scriptID);
    const QDBusMessage call = QDBusMessage::createMethodCall(kwinService, path, u"org.kde.kwin.Script"_s, u"run"_s);
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, scriptID, plasma6](QDBusPendingCallWatcher* result) {
        result->deleteLater();
        if (result->isError()) {
            if (plasma6)
                run(scriptID, false);
            else
                retryLoad();
            return;
        }
        becameReady();
    });
}

void KWinWindows::retryLoad() {
    // KWin starting beside Corvane (both at log-in) may not take scripts yet: asked again a
    // little later, a bounded number of times.
    if (loadAttempts_ >= maxLoadAttempts || retry_->isActive())
        return;
    // With 2000 ms before each retry, 30 attempts spread over at least a minute. A success doesn't
    // reset the count; a new owner of KWin's name does. An active timer means a retry is already
    // due, so failures don't pile up.
    ++loadAttempts_;
    retry_->start();
}

// calledFromDBus() comes first because message() is only valid during a call from the bus. A
// direct call from within the program is refused as well.
bool KWinWindows::fromKWin() const {
    return calledFromDBus() && !kwinOwner_.isEmpty() && message().service() == kwinOwner_;
}

void KWinWindows::windowActivated(const QString& caption, const QString& resourceClass,
                                  const QString& desktopFileName, const QString& pid, const QString& id) {
    if (!fromKWin())
        return;
    bool isNumber = false;
    const qint64 process = pid.toLongLong(&isNumber);
    if (!isNumber)
        return;
    // A desktop file name says which app it is; the class is what X11 windows have.
    std::optional<QString> applicationID;
    if (!desktopFileName.isEmpty())
        applicationID = desktopFileName;
    else if (!resourceClass.isEmpty())
        applicationID = resourceClass;
    tracker().focused({id, process, applicationID, caption});
}

void KWinWindows::windowClosed(const QString& id) {
    if (fromKWin())
        tracker().closed(id);
}

} // namespace corvane::linux_desktop
