#include "QtPrinters.h"
#include "kit/Url.h"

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

TEST(Url, HostsAreReadAsBrowsersReadThem) {
    // What host() gives for a link; nullptr where browsers refuse the text too.
    const struct {
        const char* text;
        const char* host;
    } cases[] = {
        // Qt's own host checks refuse these; browsers open them.
        {"http://a&b.example/", "a&b.example"},
        {"https://-example.com/", "-example.com"},
        {"http://example..com/", "example..com"},
        {"http://!\"$&'()*+,-.;=_`{}~/", "!\"$&'()*+,-.;=_`{}~"},
        {"http://A%26B.Example:/x", "a&b.example"},
        {"foo://a&b/", "a&b"},
        // Ordinary hosts read as they always did.
        {"https://user:pw@Example.COM:8080/", "example.com"},
        {"http://xn--pple-43d.com/", "аpple.com"},
        {"http://0x7F.1/", "127.0.0.1"},
        {"http://[::1]:65535/", "::1"},
        {"file:///Users/me/report.pdf", ""},
        {"mailto:someone@example.com", ""},
        {"foo:///x", ""},
        // Browsers take missing, extra and back slashes in web links.
        {"http:example.com", "example.com"},
        {"http:///example.com/", "example.com"},
        {"https:\\\\example.com\\a", "example.com"},
        // Ports: digits up to 65535 only.
        {"http://example.com:65536/", nullptr},
        {"http://example.com:99999/", nullptr},
        {"http://example.com:8o/", nullptr},
        {"http://example.com:80:80/", nullptr},
        // Code points no host may hold, written or percent-encoded.
        {"http://exa mple.com/", nullptr},
        {"http://a<b.example/", nullptr},
        {"http://a>b.example/", nullptr},
        {"http://a^b.example/", nullptr},
        {"http://a|b.example/", nullptr},
        {"http://a[b.example/", nullptr},
        {"http://a]b.example/", nullptr},
        {"http://a%zzb.example/", nullptr},
        {"http://a%25b.example/", nullptr},
        {"http://a%20b.example/", nullptr},
        {"http://a%23b.example/", nullptr},
        {"http://a%2Fb.example/", nullptr},
        {"http://a%3Fb.example/", nullptr},
        {"http://a%40b.example/", nullptr},
        {"http://a%5Cb.example/", nullptr},
        {"http://a%00b.example/", nullptr},
        {"foo://a b/", nullptr},
        {"foo://a\\b/", nullptr},
        {"foo://a|b/", nullptr},
        // No host where a web link needs one.
        {"http://", nullptr},
        {"https:///", nullptr},
        {"http://user@/", nullptr},
        {"http://:80/", nullptr},
        {"foo://user@/", nullptr},
        // Addresses and names that do not hold together.
        {"http://1.2.3.256/", nullptr},
        {"http://4294967296/", nullptr},
        {"http://example.1/", nullptr},
        {"http://[::1/", nullptr},
        {"http://[::1]x/", nullptr},
        {"http://[1:2]/", nullptr},
        {"http://[v1.x]/", nullptr},
        {"http://[fe80::1%25eth0]/", nullptr},
        {"http://xn--a.com/", nullptr},
        {"http://exa%FFmple.com/", nullptr},
        {"http://aא.com/", nullptr},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        const auto url = Url::fromString(text);
        if (!c.host) {
            EXPECT_FALSE(url) << c.text;
            continue;
        }
        if (!url) {
            ADD_FAILURE() << "refused: " << c.text;
            continue;
        }
        EXPECT_EQ(url->absoluteString(), text);
        EXPECT_EQ(url->host(), QString::fromUtf8(c.host)) << c.text;
    }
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
        {"http://a&b.example/x/y.pdf", "y.pdf"},
        {"https:\\\\example.com\\a\\b.pdf", "b.pdf"},
    };
    for (const auto& c : cases) {
        const auto url = Url::fromString(QString::fromUtf8(c.url));
        ASSERT_TRUE(url) << c.url;
        EXPECT_EQ(url->lastPathComponent(), QString::fromUtf8(c.last)) << c.url;
    }
}
