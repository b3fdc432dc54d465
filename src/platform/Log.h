#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <initializer_list>

namespace corvane {

enum class LogLevel { debug, defaultLevel, error };

// One argument of a log message. Private ones (window titles and the like) are written as
// "<private>" unless the system is set to keep private data.
struct LogArgument {
    QString text;
    bool isPrivate = false;

    static LogArgument publicText(QString text) { return {std::move(text), false}; }
    static LogArgument privateText(QString text) { return {std::move(text), true}; }
    // A list of texts as logs show one: ["Work", "Home"] (quotes and backslashes escaped).
    static LogArgument publicList(const QStringList& texts);

    friend bool operator==(const LogArgument&, const LogArgument&) = default;
};

// A message in the unified-log style: the format holds one "%{public}s" or "%{private}s"
// placeholder per argument, in order.
struct LogMessage {
    QString subsystem;
    QString category;
    LogLevel level = LogLevel::defaultLevel;
    QString format;
    QList<LogArgument> arguments;

    // The text as written to the log; private arguments are redacted unless revealed.
    QString render(bool revealPrivate) const;

    friend bool operator==(const LogMessage&, const LogMessage&) = default;
};

class Log {
public:
    virtual ~Log() = default;
    virtual void write(const LogMessage& message) = 0;
};

// The subsystem of every message Corvane writes: its bundle id.
inline const QString logSubsystem = QStringLiteral("com.nerlo.corvane");

// One category of Corvane's messages in a Log, for the code that logs.
class Logger {
public:
    Logger(Log& log, QString category) : log_(log), category_(std::move(category)) {}

    void debug(const QString& format, std::initializer_list<LogArgument> arguments = {}) const {
        write(LogLevel::debug, format, arguments);
    }
    void info(const QString& format, std::initializer_list<LogArgument> arguments = {}) const {
        write(LogLevel::defaultLevel, format, arguments);
    }
    void error(const QString& format, std::initializer_list<LogArgument> arguments = {}) const {
        write(LogLevel::error, format, arguments);
    }

private:
    void write(LogLevel level, const QString& format,
               std::initializer_list<LogArgument> arguments) const {
        log_.write({logSubsystem, category_, level, format, QList<LogArgument>(arguments)});
    }

    Log& log_;
    QString category_;
};

} // namespace corvane
