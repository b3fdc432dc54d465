#include "QtPrinters.h"
#include "kit/AccountHint.h"

#include <gtest/gtest.h>

using namespace corvane;
using namespace Qt::StringLiterals;

TEST(AccountHint, OnlyTheFormsSitesUseForAnAccount) {
    const struct {
        const char* link;
        std::optional<QString> account;
    } cases[] = {
        {"https://mail.google.com/mail/?authuser=jane@corp.example", u"jane@corp.example"_s},
        {"https://docs.google.com/document/d/1x/edit?usp=sharing&authuser=Jane%40Corp.Example", u"jane@corp.example"_s},
        {"https://accounts.google.com/AccountChooser?Email=jane@corp.example&continue=x", u"jane@corp.example"_s},
        {"https://login.microsoftonline.com/common/oauth2/authorize?login_hint=j.doe@contoso.example", u"j.doe@contoso.example"_s},
        {"https://outlook.office.com/mail/?login_hint=j.doe@contoso.example", u"j.doe@contoso.example"_s},
        // Google's numbers count the accounts signed in to one browser profile: no profile.
        {"https://mail.google.com/mail/?authuser=1", std::nullopt},
        {"https://mail.google.com/mail/u/1/#inbox", std::nullopt},
        // The parameter on a site not known to mean the account by it, or one that only looks
        // like Google's or Microsoft's.
        {"https://shop.example/?authuser=jane@corp.example", std::nullopt},
        {"https://example.com/?email=jane@corp.example", std::nullopt},
        {"https://evilgoogle.com/?authuser=jane@corp.example", std::nullopt},
        {"https://google.com.evil.example/?authuser=jane@corp.example", std::nullopt},
        {"https://mail.google.com/mail/?login_hint=jane@corp.example", std::nullopt},
        // Not an address.
        {"https://mail.google.com/mail/?authuser=jane", std::nullopt},
        {"https://mail.google.com/mail/?authuser=jane@corp", std::nullopt},
        {"https://mail.google.com/mail/?authuser=a@@corp.example", std::nullopt},
        {"https://mail.google.com/mail/?authuser=jane%20doe@corp.example", std::nullopt},
        {"https://mail.google.com/mail/?authuser=", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto url = Url::fromString(QString::fromUtf8(c.link));
        ASSERT_TRUE(url) << c.link;
        EXPECT_EQ(accountHint(*url), c.account) << c.link;
    }
}
