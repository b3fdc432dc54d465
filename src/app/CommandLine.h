#pragma once

#include <QStringList>

namespace corvane {

// What Corvane was started with. Read once, before the Qt application exists, so that a
// second instance can hand its links over without connecting to the display.
struct CommandLine {
    // The arguments that may be links, in order. An argument that begins with "-" is never a
    // link (it may be one of Qt's options, or an attempt to pass a switch to a browser); nor
    // is the value of a Qt option that takes one ("-platform offscreen"). The rules are
    // handoff/LinkArguments, which the hand-off client follows too.
    QStringList links;

    // `arguments` as main receives them, the program first.
    static CommandLine parse(const QStringList& arguments);
    static CommandLine parse(int argc, char** argv);
};

} // namespace corvane
