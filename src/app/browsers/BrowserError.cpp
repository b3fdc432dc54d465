#include "app/browsers/BrowserError.h"

using namespace Qt::StringLiterals;

namespace corvane {

QString BrowserError::message() const {
    switch (case_) {
    case Case::notInstalled:
        return name_ + u" isn’t installed."_s;
    case Case::noProfiles:
        return u"Couldn’t find "_s + name_ + u"’s profiles. Open "_s + name_ +
               u" once, then click Refresh Profiles."_s;
    case Case::accessDenied:
        return format_.arg(name_);
    case Case::wrongFolder:
        return u"Choose "_s + name_ + u"’s folder, “"_s + path_ + u"”."_s;
    }
    return {};
}

} // namespace corvane
