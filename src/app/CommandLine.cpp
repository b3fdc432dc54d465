#include "app/CommandLine.h"

using namespace Qt::StringLiterals;

namespace corvane {

namespace {

// Qt's own options that take the next argument as their value.
bool takesValue(QString option) {
    while (option.startsWith(u'-'))
        option.remove(0, 1);
    static const QStringList withValue{
        u"platform"_s,    u"platformpluginpath"_s, u"platformtheme"_s, u"plugin"_s,
        u"qwindowgeometry"_s, u"qwindowicon"_s,  u"qwindowtitle"_s,  u"display"_s,
        u"geometry"_s,    u"title"_s,              u"name"_s,          u"style"_s,
        u"stylesheet"_s,  u"session"_s,            u"visual"_s,        u"ncols"_s,
    };
    return !option.contains(u'=') && withValue.contains(option);
}

} // namespace

CommandLine CommandLine::parse(const QStringList& arguments) {
    CommandLine line;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument.startsWith(u'-')) {
            if (takesValue(argument))
                ++i;
            continue;
        }
        line.links.append(argument);
    }
    return line;
}

CommandLine CommandLine::parse(int argc, char** argv) {
    QStringList arguments;
    arguments.reserve(argc);
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return parse(arguments);
}

} // namespace corvane
