#include "safari/AX.h"

using namespace Qt::StringLiterals;

namespace corvane {

std::optional<AXElement> AX::element(const QString& attribute, const AXElement& of) const {
    const auto value = accessibility_.copyAttribute(of, attribute);
    if (!value)
        return std::nullopt;
    if (const auto* e = std::get_if<AXElement>(&*value); e && !e->isNull())
        return *e;
    return std::nullopt;
}

QList<AXElement> AX::children(const AXElement& of) const {
    const auto value = accessibility_.copyAttribute(of, u"AXChildren"_s);
    if (!value)
        return {};
    if (const auto* list = std::get_if<QList<AXElement>>(&*value))
        return *list;
    return {};
}

std::optional<QString> AX::title(const AXElement& of) const {
    const auto value = accessibility_.copyAttribute(of, u"AXTitle"_s);
    if (!value)
        return std::nullopt;
    if (const auto* text = std::get_if<QString>(&*value))
        return *text;
    return std::nullopt;
}

} // namespace corvane
