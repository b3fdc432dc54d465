// What a sandboxed app's /.flatpak-info and its /proc/<pid>/cgroup say (the input's fields
// before and after its first NUL; the sandbox writes both). An id read is one Flatpak allows,
// and is what the text says: the info's name, the scope's part between "app-flatpak-" and the
// number. Either way, the id written as Flatpak writes it reads back as itself.
#include "FuzzSupport.h"

#include "platform/linux/FlatpakApp.h"

#include <QStringList>

using namespace Qt::StringLiterals;
using corvane::fuzz::check;
namespace linux_desktop = corvane::linux_desktop;

namespace {

// Flatpak's own rule, by hand rather than by the parser's regular expression.
bool allowedID(const QString& id) {
    if (id.isEmpty() || id.size() > 255)
        return false;
    const QStringList names = id.split(u'.');
    if (names.size() < 2)
        return false;
    for (const QString& name : names) {
        if (name.isEmpty() || (name[0] >= u'0' && name[0] <= u'9') || name[0] == u'-')
            return false;
        for (const QChar c : name) {
            const char16_t u = c.unicode();
            if (!((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_' ||
                  u == u'-'))
                return false;
        }
    }
    return true;
}

void checkReadsBack(const QString& id) {
    check(allowedID(id));
    const QByteArray utf8 = id.toUtf8();
    check(linux_desktop::flatpakAppIDFromInfo("[Application]\nname=" + utf8 + "\nruntime=runtime/x/y/z\n") == id);
    check(linux_desktop::flatpakAppIDFromCgroup("0::/user.slice/user-1000.slice/user@1000.service/app.slice/"
                                                "app-flatpak-" + utf8 + "-12345.scope\n") == id);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArrayView input = corvane::fuzz::bytesOf(data, size);
    const qsizetype split = input.indexOf('\0');
    const QByteArray info = (split < 0 ? input : input.first(split)).toByteArray();
    const QByteArray cgroup = split < 0 ? QByteArray() : input.sliced(split + 1).toByteArray();

    if (const auto id = linux_desktop::flatpakAppIDFromInfo(info)) {
        check(info.contains(id->toUtf8()));
        checkReadsBack(*id);
    }
    if (const auto id = linux_desktop::flatpakAppIDFromCgroup(cgroup)) {
        check(cgroup.contains("/app-flatpak-" + id->toUtf8() + '-'));
        checkReadsBack(*id);
    }
    return 0;
}
