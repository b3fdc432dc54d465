#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>

// Points HOME and the XDG folders at the build's own test folders before anything reads
// them, so no test ever touches the real user's settings, caches or autostart entries.
// Done in the program itself: ctest's per-test environment list does not survive test
// discovery as separate entries.
inline void useTestEnvironment() {
#ifdef CORVANE_TEST_HOME
    const QByteArray home = CORVANE_TEST_HOME;
    const QByteArray runtime = CORVANE_TEST_RUNTIME;
    QDir().mkpath(QString::fromLocal8Bit(home));
    QDir().mkpath(QString::fromLocal8Bit(runtime));
    QFile::setPermissions(QString::fromLocal8Bit(runtime),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("HOME", home);
    qputenv("XDG_CONFIG_HOME", home + "/.config");
    qputenv("XDG_DATA_HOME", home + "/.local/share");
    qputenv("XDG_CACHE_HOME", home + "/.cache");
    qputenv("XDG_RUNTIME_DIR", runtime);
#endif
}
