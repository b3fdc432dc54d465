#include "app/CommandLine.h"

#include "handoff/LinkArguments.h"

#include <string>
#include <string_view>
#include <vector>

namespace corvane {

CommandLine CommandLine::parse(const QStringList& arguments) {
    // The hand-off client's rules, so both agree on what is a link.
    std::vector<QByteArray> utf8;
    utf8.reserve(std::size_t(arguments.size()));
    for (const QString& argument : arguments)
        utf8.push_back(argument.toUtf8());
    std::vector<std::string_view> views;
    views.reserve(utf8.size());
    for (const QByteArray& argument : utf8)
        views.emplace_back(argument.constData(), std::size_t(argument.size()));
    CommandLine line;
    for (const std::size_t position : handoff::linkArgumentPositions(views))
        line.links.append(arguments[qsizetype(position)]);
    for (const std::size_t position : handoff::qtArgumentPositions(views))
        line.qtArguments.append(qsizetype(position));
    return line;
}

CommandLine CommandLine::parse(int argc, char** argv) {
    // Bytes that are no UTF-8 would become U+FFFD and change the link: they are encoded as a
    // browser encodes them instead.
    QStringList arguments;
    arguments.reserve(argc);
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromStdString(handoff::percentEncodeInvalidUtf8(argv[i])));
    return parse(arguments);
}

} // namespace corvane
