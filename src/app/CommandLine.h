#pragma once

#include <QList>
#include <QStringList>

namespace corvane {

// What Corvane was started with. Read once, before the Qt application exists, so that a
// second instance can hand its links over without connecting to the display.
struct CommandLine {
    // The arguments that may be links, in order, with bytes that are no UTF-8 percent-encoded.
    // An option is never a link (it may be one of Qt's, or an attempt to pass a switch to a
    // browser), nor is the value of a Qt option that takes one ("-platform offscreen"), while
    // a link is never taken for such a value. The rules are handoff/LinkArguments, which the
    // hand-off client follows too.
    QStringList links;
    // The positions of the arguments Qt is given (its own options), the program not counted:
    // only these reach the Qt application, so that Qt reads no link as an option's value.
    QList<qsizetype> qtArguments;

    // `arguments` as main receives them, the program first.
    static CommandLine parse(const QStringList& arguments);
    static CommandLine parse(int argc, char** argv);
};

} // namespace corvane
