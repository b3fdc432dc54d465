#pragma once

#include "app/prompt/PromptModel.h"

using namespace Qt::StringLiterals;

namespace corvane::testing_prompt {

inline const QString chrome = u"com.google.Chrome"_s;
inline const QString firefox = u"org.mozilla.firefox"_s;

// A link from Mail with three profiles of two browsers, the second (Work, with its account as
// detail) suggested and offered as an app rule.
inline PromptModel::Content sampleContent() {
    const QList<BrowserProfile> profiles{{chrome, u"Default"_s, u"Personal"_s, std::nullopt},
                                         {chrome, u"Profile 1"_s, u"Work"_s, u"jane@corp.example"_s},
                                         {firefox, u"x1.default"_s, u"Banking"_s, std::nullopt}};
    PromptModel::Content content{*Url::fromString(u"https://docs.example.com/d/1x2y3z/edit"_s),
                                 u"Mail"_s,
                                 QIcon(),
                                 u"Quarterly plan — Work"_s,
                                 profiles,
                                 {{profiles[1].id(), *profiles[1].detail}},
                                 {},
                                 profiles[1],
                                 AppPinOffer{u"Mail"_s, u"Work"_s}};
    content.browserNames = {{chrome, u"Chrome"_s}, {firefox, u"Firefox"_s}};
    return content;
}

} // namespace corvane::testing_prompt
