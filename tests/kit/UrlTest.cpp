#include "QtPrinters.h"
#include "Url.h"

#include <gtest/gtest.h>

using namespace corvane;
using namespace Qt::StringLiterals;

TEST(Url, OnlyAbsoluteUrlsWithASchemeAreLinks) {
    const char* valid[] = {"https://example.com/a?b=c#d", "mailto:someone@example.com",
                           "file:///Users/me/report.pdf", "http://[::1]:8080/",
                           "https://example.com/search?q=a|b&x={y}&z=\"w\"", "HTTPS://Example.com"};
    for (const char* text : valid)
        EXPECT_TRUE(Url::fromString(QString::fromUtf8(text))) << text;
    const char* invalid[] = {"", "example.com", "/path/only", "--gpu-launcher=evil",
                             "-https://example.com", "http://exa mple.com", "://x",
                             " https://example.com", "https://example.com/\nx", "not a url"};
    for (const char* text : invalid)
        EXPECT_FALSE(Url::fromString(QString::fromUtf8(text))) << text;
}

TEST(Url, KeepsTheTextExactlyAsReceived) {
    const auto url = Url::fromString(u"https://Example.com/%7Euser/a%20b?q=%22x%22&r=%20#frag"_s);
    ASSERT_TRUE(url);
    EXPECT_EQ(url->absoluteString(), u"https://Example.com/%7Euser/a%20b?q=%22x%22&r=%20#frag"_s);
    EXPECT_EQ(url->host(), u"example.com"_s);
    EXPECT_EQ(url->scheme(), u"https"_s);
}

TEST(Url, LastPathComponent) {
    const struct {
        const char* url;
        const char* last;
    } cases[] = {
        {"file:///Users/me/report.pdf", "report.pdf"},
        {"https://example.com/", "/"},
        {"https://example.com", ""},
        {"https://example.com/a/b/", "b"},
        {"file:///Users/me/my%20file.txt", "my file.txt"},
    };
    for (const auto& c : cases) {
        const auto url = Url::fromString(QString::fromUtf8(c.url));
        ASSERT_TRUE(url) << c.url;
        EXPECT_EQ(url->lastPathComponent(), QString::fromUtf8(c.last)) << c.url;
    }
}
