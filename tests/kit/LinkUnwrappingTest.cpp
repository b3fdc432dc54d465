// Links from mail and chat, unwrapped from the redirectors they come in: real-shaped examples
// of each, and what must stay as it came.
#include "kit/LinkUnwrapping.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

using namespace corvane;
using namespace Qt::StringLiterals;

TEST(LinkUnwrapping, EachRedirectorGivesTheLinkItCarries) {
    struct Case {
        const char* name;
        QString wrapped;
        QString inner;
        QStringList redirectors;
    };
    const Case cases[] = {
        {"Outlook Safe Links",
         u"https://eur01.safelinks.protection.outlook.com/?url=https%3A%2F%2Fgithub.com%2Forg%2Frepo%2Fpull%2F1%3Ftab%3Dfiles&data=05%7C01%7Cjane%40corp.example%7C&sdata=Ab%2Bc&reserved=0"_s,
         u"https://github.com/org/repo/pull/1?tab=files"_s, {u"eur01.safelinks.protection.outlook.com"_s}},
        {"Safe Links in Teams",
         u"https://statics.teams.cdn.office.net/evergreen-assets/safelinks/1/atp-safelinks.html?url=https%3A%2F%2Fexample.com%2Fa&locale=en-us"_s,
         u"https://example.com/a"_s, {u"statics.teams.cdn.office.net"_s}},
        {"Google /url with url=",
         u"https://www.google.com/url?sa=t&rct=j&q=&esrc=s&source=web&url=https%3A%2F%2Fexample.org%2Fdoc&usg=AOvVaw"_s,
         u"https://example.org/doc"_s, {u"www.google.com"_s}},
        {"Google /url with q=",
         u"https://www.google.com/url?q=https://example.org/x%3Fy%3D1&sa=D&source=editors"_s,
         u"https://example.org/x?y=1"_s, {u"www.google.com"_s}},
        {"Facebook",
         u"https://l.facebook.com/l.php?u=https%3A%2F%2Fexample.com%2Fnews%3Fid%3D7&h=AT0xyz"_s,
         u"https://example.com/news?id=7"_s, {u"l.facebook.com"_s}},
        {"Slack", u"https://slack-redir.net/link?url=https%3A%2F%2Fexample.com%2Fdocs"_s,
         u"https://example.com/docs"_s, {u"slack-redir.net"_s}},
        {"LinkedIn redirect",
         u"https://www.linkedin.com/redir/redirect?url=https%3A%2F%2Fexample.com%2Fjob&urlhash=a1"_s,
         u"https://example.com/job"_s, {u"www.linkedin.com"_s}},
        {"LinkedIn safety",
         u"https://www.linkedin.com/safety/go?url=http%3A%2F%2Fexample.com%2F&trk=flagship-messaging"_s,
         u"http://example.com/"_s, {u"www.linkedin.com"_s}},
        {"Proofpoint v2",
         u"https://urldefense.proofpoint.com/v2/url?u=https-3A__example.com_path-3Fa-3D1&d=DwMFaQ&c=abc&r=def&m=ghi&s=jkl&e="_s,
         u"https://example.com/path?a=1"_s, {u"urldefense.proofpoint.com"_s}},
        {"Proofpoint v3",
         u"https://urldefense.com/v3/__https://example.com/path*a=1*b=2__;PyY!!ORG!sig$"_s,
         u"https://example.com/path?a=1&b=2"_s, {u"urldefense.com"_s}},
        {"Proofpoint v3, a run",
         u"https://urldefense.com/v3/__https://example.com/x**Ay__;Pz8!!ORG!sig$"_s,
         u"https://example.com/x??y"_s, {u"urldefense.com"_s}},
        {"Safe Links around Google",
         u"https://nam12.safelinks.protection.outlook.com/?url=https%3A%2F%2Fwww.google.com%2Furl%3Fq%3Dhttps%253A%252F%252Fexample.net%252F%26sa%3DD&data=1"_s,
         u"https://example.net/"_s,
         {u"nam12.safelinks.protection.outlook.com"_s, u"www.google.com"_s}},
    };
    for (const Case& c : cases) {
        const auto wrapped = Url::fromString(c.wrapped);
        ASSERT_TRUE(wrapped) << c.name;
        const auto unwrapped = unwrapLink(*wrapped);
        ASSERT_TRUE(unwrapped) << c.name;
        EXPECT_EQ(unwrapped->link.absoluteString(), c.inner) << c.name;
        EXPECT_EQ(unwrapped->redirectors, c.redirectors) << c.name;
    }
}

TEST(LinkUnwrapping, WhatIsNoRedirectorOrCarriesNoWebLinkStays) {
    const QString stays[] = {
        // Not http(s) inside: a script, a file, a bare word.
        u"https://eur01.safelinks.protection.outlook.com/?url=javascript%3Aalert(1)&data=1"_s,
        u"https://eur01.safelinks.protection.outlook.com/?url=file%3A%2F%2F%2Fetc%2Fpasswd"_s,
        u"https://www.google.com/url?q=example&sa=D"_s,
        u"https://eur01.safelinks.protection.outlook.com/?data=1"_s,
        // Look-alikes and other paths.
        u"https://eur01.safelinks.protection.outlook.com.evil.example/?url=https%3A%2F%2Fbank.example%2F"_s,
        u"https://evil.example/url?q=https://bank.example/"_s,
        u"https://www.google.com/search?q=https://example.com/"_s,
        u"https://facebook.com/l.php?u=https%3A%2F%2Fexample.com%2F"_s,
        // Mimecast's code can't be read without asking Mimecast.
        u"https://protect-eu.mimecast.com/s/AbCdEfGhIj?domain=example.com"_s,
        // Proofpoint v3 with more stand-ins than data, or data that is no base64.
        u"https://urldefense.com/v3/__https://example.com/*a*b*c__;PyY!!ORG!sig$"_s,
        u"https://urldefense.com/v3/__https://example.com/*a__;P%y!!ORG!sig$"_s,
        u"https://example.com/?url=https%3A%2F%2Fother.example%2F"_s,
    };
    for (const QString& text : stays) {
        const auto link = Url::fromString(text);
        ASSERT_TRUE(link) << text.toStdString();
        EXPECT_EQ(unwrapLink(*link), std::nullopt) << text.toStdString();
    }

    // Four wraps: three are taken off, the fourth stays as the link to open.
    QString link = u"https://example.com/deep"_s;
    for (int i = 0; i < 4; ++i)
        link = u"https://eur01.safelinks.protection.outlook.com/?url="_s + QString::fromLatin1(QUrl::toPercentEncoding(link));
    const auto unwrapped = unwrapLink(*Url::fromString(link));
    ASSERT_TRUE(unwrapped);
    EXPECT_EQ(unwrapped->redirectors.size(), 3);
    EXPECT_TRUE(unwrapped->link.absoluteString().startsWith(u"https://eur01.safelinks.protection.outlook.com/?url=https%3A%2F%2Fexample.com"_s));
}
