#pragma once

#include "platform/linux/LinuxClock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

#include <chrono>

namespace corvane::linux_desktop {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

// Points the XDG folders (and DISPLAY) at a temporary tree for one test, and back afterwards.
class LinuxDesktopTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "DISPLAY",
                                 "SWAYSOCK", "I3SOCK", "HYPRLAND_INSTANCE_SIGNATURE"})
            saved.append({name, qgetenv(name)});
        qputenv("HOME", QFile::encodeName(path(u"home"_s)));
        qputenv("XDG_DATA_HOME", QFile::encodeName(path(u"data"_s)));
        qputenv("XDG_DATA_DIRS", QFile::encodeName(path(u"system"_s)));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(path(u"config"_s)));
        qputenv("XDG_CONFIG_DIRS", QFile::encodeName(path(u"system-config"_s)));
        qunsetenv("DISPLAY");
    }
    void TearDown() override {
        for (const auto& [name, value] : saved) {
            if (value.isNull())
                qunsetenv(name);
            else
                qputenv(name, value);
        }
    }

    QString path(const QString& relative) const { return root.path() + u'/' + relative; }

    void writeFile(const QString& relative, const QByteArray& text, bool executable = false) {
        const QString file = path(relative);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(file).absolutePath()));
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(text);
        out.close();
        if (executable)
            out.setPermissions(out.permissions() | QFileDevice::ExeOwner);
    }

    // A stand-in browser that writes the arguments it got, NUL-separated, to a file.
    // `more` follows the main group: an Actions line and the actions' groups, where "RECORDER"
    // stands for the stand-in's path.
    QString installRecorder(const QString& desktopID, const QString& execTail, const QString& more = {}) {
        const QString program = path(u"bin/recorder"_s);
        writeFile(u"bin/recorder"_s,
                  "#!/bin/sh\nprintf '%s\\0' \"$@\" > \"$0.args.tmp\" && mv \"$0.args.tmp\" \"$0.args\"\n", true);
        writeFile(u"data/applications/"_s + desktopID,
                  (u"[Desktop Entry]\nType=Application\nName=Recorder\nExec=\""_s + program + u"\" "_s +
                   execTail + u"\n"_s + QString(more).replace(u"RECORDER"_s, program)).toUtf8());
        return program + u".args"_s;
    }

    // Waits (really) for the stand-in to have written its arguments.
    static QStringList recordedArguments(const QString& file) {
        LinuxClock clock;
        for (int i = 0; i < 250 && !QFile::exists(file); ++i)
            QCoro::waitFor(clock.sleep(20ms));
        QFile in(file);
        if (!in.open(QIODevice::ReadOnly))
            return {u"<nothing recorded>"_s};
        QStringList args = QString::fromUtf8(in.readAll()).split(QChar(0));
        args.removeLast();
        return args;
    }

    QTemporaryDir root;
    QList<std::pair<const char*, QByteArray>> saved;
};


} // namespace corvane::linux_desktop
