// The update feed, as the update server (or whoever answers in its place before the signature
// is checked) sends it. A feed is read or refused with a reason; every release read could be
// installed (a dotted version, one https enclosure of a length in bounds with a signature of
// the right size, notes linked only over https), and the newest offered is above the running
// version and above every other release that may run here. Each release's notes are
// sanitized as the update window shows them.
#include "FuzzSupport.h"

#include "app/updates/Appcast.h"
#include "app/updates/ReleaseNotes.h"

using namespace Qt::StringLiterals;
using corvane::Appcast;
using corvane::AppcastRelease;
using corvane::compareVersions;
using corvane::fuzz::check;

namespace {

void checkRelease(const AppcastRelease& release) {
    check(compareVersions(release.version, release.version) == std::strong_ordering::equal);
    check(!release.displayVersion.isEmpty());
    check(release.enclosureURL.isValid() && release.enclosureURL.scheme() == u"https"_s &&
          !release.enclosureURL.host().isEmpty());
    check(release.enclosureLength > 0 && release.enclosureLength <= Appcast::maxEnclosureLength);
    check(release.signature.size() == Appcast::signatureSize);
    check(release.releaseNotesURL.isEmpty() || release.releaseNotesURL.scheme() == u"https"_s);
    check(corvane::sanitizedReleaseNotes(release.releaseNotesHTML).size() <= corvane::releaseNotesMaxLength);
}

bool mayRun(const AppcastRelease& release, QStringView system) {
    if (release.minimumSystemVersion.isEmpty())
        return true;
    const auto order = compareVersions(system, release.minimumSystemVersion);
    return order && *order != std::strong_ordering::less;
}

void checkNewest(const Appcast& feed, QStringView current, QStringView system) {
    const auto newest = feed.newestAfter(current, system);
    if (!newest) {
        for (const AppcastRelease& release : feed.releases())
            check(!mayRun(release, system) || compareVersions(release.version, current) != std::strong_ordering::greater);
        return;
    }
    check(mayRun(*newest, system));
    check(compareVersions(newest->version, current) == std::strong_ordering::greater);
    for (const AppcastRelease& release : feed.releases())
        check(!mayRun(release, system) || compareVersions(release.version, newest->version) != std::strong_ordering::greater);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto feed = Appcast::parse(corvane::fuzz::bytesOf(data, size));
    if (!feed) {
        check(!feed.error().detail.isEmpty() || feed.error().kind == corvane::AppcastError::Kind::notAnAppcast);
        return 0;
    }
    for (const AppcastRelease& release : feed->releases())
        checkRelease(release);
    checkNewest(*feed, u"0", {});
    checkNewest(*feed, u"1.4.2", u"2.36");
    if (!feed->releases().isEmpty())
        checkNewest(*feed, feed->releases().front().version, feed->releases().back().minimumSystemVersion);
    return 0;
}
