#include "platform/linux/wayland/GnomeShellWindows.h"

#include "platform/linux/OwnFile.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace corvane::linux_desktop {

namespace {

const QString shellService = u"org.gnome.Shell"_s;
const QString reporterPath = u"/com/nerlo/corvane/FocusedWindow"_s;
const QString reporterInterface = u"com.nerlo.corvane.FocusedWindow"_s;
// While the extension doesn't answer (not enabled yet, or the Shell restarting), it is asked
// again: often for a while after the start or after the user turned it on, then seldom, as a
// user who never turns it on pays nothing for it; once it reports, its signals keep Corvane up
// to date.
constexpr int probeIntervalMs = 2000;
constexpr int idleProbeIntervalMs = 30'000;
constexpr qint64 eagerProbingMs = 120'000;
// The first answer decides at start whether the Welcome window asks the user to turn the
// extension on: it is waited for, this long at most (a Shell that isn't there answers at once).
constexpr int firstAnswerMs = 300;

QByteArray reporterCode() {
    QFile file(u":/corvane/gnome/focus-reporter.js"_s);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    // The Shell reads it as the user's own code: never written through a link put in its place.
    return OwnFile::replace(path, bytes, 0644, OwnFile::Sync::no).has_value();
}

} // namespace

const QString GnomeShellWindows::uuid = u"corvane-windows@nerlo.com"_s;

// The reporter code is pasted between a version-specific head and tail, so it must do without
// imports of its own and define FocusReporter with enable() and disable(). From 45 on, the
// exported class calls these two; before, init() hands the Shell the reporter itself, which the
// Shell then enables and disables.
QByteArray GnomeShellWindows::extensionScript(int shellMajorVersion) {
    const QByteArray code = reporterCode();
    if (shellMajorVersion >= 45) {
        return "import Gio from 'gi://Gio';\n"
               "import GLib from 'gi://GLib';\n"
               "import Shell from 'gi://Shell';\n"
               "import {Extension} from 'resource:///org/gnome/shell/extensions/extension.js';\n\n" +
               code +
               "\nexport default class CorvaneWindows extends Extension {\n"
               "    enable() {\n"
               "        this._reporter = new FocusReporter();\n"
               "        this._reporter.enable();\n"
               "    }\n\n"
               "    disable() {\n"
               "        this._reporter.disable();\n"
               "        this._reporter = null;\n"
               "    }\n"
               "}\n";
    }
    return "const {Gio, GLib, Shell} = imports.gi;\n\n" + code +
           "\nfunction init() {\n"
           "    return new FocusReporter();\n"
           "}\n";
}

QByteArray GnomeShellWindows::metadata(int shellMajorVersion) {
    QJsonArray versions;
    if (shellMajorVersion >= 45) {
        // The Shell checks its own version against this list. The list runs to 48 at least, so an
        // update within it needs no new install: 46 gives 45 to 48, and 50 gives 45 to 50.
        for (int version = 45; version <= std::max(shellMajorVersion, 48); ++version)
            versions.append(QString::number(version));
    } else {
        versions = QJsonArray{u"43"_s, u"44"_s};
    }
    const QJsonObject object{
        {u"uuid"_s, uuid},
        {u"name"_s, u"Corvane window titles"_s},
        {u"description"_s,
         u"Tells Corvane the title of the window you click a link in, so it can suggest the browser profile that window names. Nothing leaves your computer."_s},
        {u"shell-version"_s, versions},
    };
    return QJsonDocument(object).toJson();
}

bool GnomeShellWindows::install(const QString& extensionsFolder, int shellMajorVersion) {
    const QString folder = extensionsFolder + u'/' + uuid;
    if (!QDir().mkpath(folder))
        return false;
    return writeFile(folder + u"/metadata.json"_s, metadata(shellMajorVersion)) &&
           writeFile(folder + u"/extension.js"_s, extensionScript(shellMajorVersion));
}

GnomeShellWindows::GnomeShellWindows(QDBusConnection bus, QString extensionsFolder, qint64 ownPid, QObject* parent)
    : TrackedWindows(ownPid, parent), bus_(std::move(bus)), extensionsFolder_(std::move(extensionsFolder)),
      probe_(new QTimer(this)) {
    if (!bus_.isConnected())
        return;
    // Only the owner of org.gnome.Shell is heard: the bus delivers another sender's signal of
    // the same name to no one here.
    bus_.connect(shellService, reporterPath, reporterInterface, u"Changed"_s, this,
                 SLOT(changed(QString, QString, uint, QString)));
    bus_.connect(shellService, reporterPath, reporterInterface, u"Closed"_s, this, SLOT(closed(QString)));
    probe_->setInterval(probeIntervalMs);
    sinceAsked_.start();
    connect(probe_, &QTimer::timeout, this, &GnomeShellWindows::ask);
    probe_->start();
    const QDBusMessage get = QDBusMessage::createMethodCall(shellService, reporterPath, reporterInterface, u"Get"_s);
    answered(bus_.call(get, QDBus::Block, firstAnswerMs));
    readShellVersion();
}

GnomeShellWindows::~GnomeShellWindows() = default;

namespace {

QDBusMessage shellVersionQuestion() {
    QDBusMessage get = QDBusMessage::createMethodCall(shellService, u"/org/gnome/Shell"_s,
                                                      u"org.freedesktop.DBus.Properties"_s, u"Get"_s);
    get << u"org.gnome.Shell"_s << u"ShellVersion"_s;
    return get;
}

int majorVersionIn(const QDBusMessage& reply) {
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return 0;
    return qdbus_cast<QDBusVariant>(reply.arguments().first()).variant().toString().section(u'.', 0, 0).toInt();
}

} // namespace

void GnomeShellWindows::readShellVersion() {
    auto* call = new QDBusPendingCallWatcher(bus_.asyncCall(shellVersionQuestion()), this);
    connect(call, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* done) {
        done->deleteLater();
        if (const int major = majorVersionIn(done->reply()))
            shellMajorVersion_ = major;
    });
}

void GnomeShellWindows::ask() {
    const QDBusMessage get = QDBusMessage::createMethodCall(shellService, reporterPath, reporterInterface, u"Get"_s);
    auto* call = new QDBusPendingCallWatcher(bus_.asyncCall(get), this);
    connect(call, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* done) {
        done->deleteLater();
        answered(done->reply());
    });
}

void GnomeShellWindows::answered(const QDBusMessage& message) {
    if (message.type() != QDBusMessage::ReplyMessage || message.signature() != u"ssus"_s) {
        probe_->setInterval(sinceAsked_.elapsed() < eagerProbingMs ? probeIntervalMs : idleProbeIntervalMs);
        if (canReadTitles()) {
            wentAway();
            probe_->start();
        }
        return;
    }
    const QList<QVariant> arguments = message.arguments();
    if (const QString id = arguments.at(3).toString(); !id.isEmpty())
        tracker().focused({id, qint64(arguments.at(2).toUInt()), arguments.at(1).toString(), arguments.at(0).toString()});
    becameReady();
    probe_->stop();
}

bool GnomeShellWindows::canReadTitlesAskingUser() {
    if (canReadTitles())
        return true;
    // Asked at once when the answer asked at start hasn't come yet: the extension's form
    // depends on it, and Shell 45 and later load none of the older form.
    if (!shellMajorVersion_)
        shellMajorVersion_ = majorVersionIn(bus_.call(shellVersionQuestion(), QDBus::Block, firstAnswerMs));
    // Without the Shell's version, the form every supported Shell before 45 loads.
    if (!install(extensionsFolder_, shellMajorVersion_ ? shellMajorVersion_ : 43))
        return false;
    sinceAsked_.start();
    probe_->setInterval(probeIntervalMs);
    probe_->start();
    QDBusMessage enable = QDBusMessage::createMethodCall(shellService, u"/org/gnome/Shell"_s,
                                                         u"org.gnome.Shell.Extensions"_s, u"EnableExtension"_s);
    enable << uuid;
    auto* call = new QDBusPendingCallWatcher(bus_.asyncCall(enable), this);
    connect(call, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* done) {
        done->deleteLater();
        ask();
    });
    return false;
}

void GnomeShellWindows::changed(const QString& title, const QString& appId, uint pid, const QString& id) {
    if (id.isEmpty())
        return;
    std::optional<QString> applicationID;
    if (!appId.isEmpty())
        applicationID = appId;
    tracker().focused({id, qint64(pid), applicationID, title});
    if (!canReadTitles()) {
        probe_->stop();
        becameReady();
    }
}

void GnomeShellWindows::closed(const QString& id) { tracker().closed(id); }

} // namespace corvane::linux_desktop
