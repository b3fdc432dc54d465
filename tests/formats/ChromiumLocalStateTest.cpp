#include "QtPrinters.h"
#include "formats/ChromiumLocalState.h"

#include <gtest/gtest.h>

using namespace corvane;
using namespace Qt::StringLiterals;

namespace {

const QString chrome = u"com.google.Chrome"_s;

QStringList directoriesOf(const char* json) {
    const auto result = ChromiumLocalState::profiles(QByteArray(json), chrome);
    EXPECT_TRUE(result.has_value()) << json;
    QStringList directories;
    if (result)
        for (const BrowserProfile& profile : *result)
            directories.append(profile.profileID);
    return directories;
}

} // namespace

TEST(ChromiumLocalState, OrdersByChromeThenLikeTheFinder) {
    const struct {
        const char* json;
        QStringList expected;
    } cases[] = {
        {R"({"profile":{"profiles_order":["Profile 1","Default"],
             "info_cache":{"Default":{"name":"A"},"Profile 1":{"name":"B"}}}})",
         {u"Profile 1"_s, u"Default"_s}},
        {R"({"profile":{"info_cache":{"Profile 10":{"name":"A"},"Default":{"name":"B"},
             "Profile 2":{"name":"C"}}}})",
         {u"Default"_s, u"Profile 2"_s, u"Profile 10"_s}},
        // Directories the order names but the cache lacks are dropped; the rest follow.
        {R"({"profile":{"profiles_order":["Gone","Profile 1"],
             "info_cache":{"Default":{"name":"A"},"Profile 1":{"name":"B"}}}})",
         {u"Profile 1"_s, u"Default"_s}},
        // Case does not split the Finder's order; digit runs compare as numbers.
        {R"({"profile":{"info_cache":{"profile 3":{"name":"A"},"Profile 20":{"name":"B"},
             "Profile 100":{"name":"C"},"a":{"name":"D"},"Z":{"name":"E"}}}})",
         {u"a"_s, u"profile 3"_s, u"Profile 20"_s, u"Profile 100"_s, u"Z"_s}},
        // An order that is not all texts counts as no order at all.
        {R"({"profile":{"profiles_order":["Profile 1",7],
             "info_cache":{"Default":{"name":"A"},"Profile 1":{"name":"B"}}}})",
         {u"Default"_s, u"Profile 1"_s}},
        {R"({"profile":{"profiles_order":"Profile 1",
             "info_cache":{"Default":{"name":"A"},"Profile 1":{"name":"B"}}}})",
         {u"Default"_s, u"Profile 1"_s}},
        // A directory named twice is still one profile.
        {R"({"profile":{"profiles_order":["Profile 1","Default","Profile 1"],
             "info_cache":{"Default":{"name":"A"},"Profile 1":{"name":"B"}}}})",
         {u"Profile 1"_s, u"Default"_s}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(directoriesOf(c.json), c.expected) << c.json;
}

TEST(ChromiumLocalState, EqualUnderTheCollatorStillHasAFixedOrder) {
    // "Profile 2" and "Profile 02" collate equal; the result must not depend on input order.
    EXPECT_EQ(directoriesOf(R"({"profile":{"info_cache":{"Profile 2":{"name":"A"},
                                "Profile 02":{"name":"B"}}}})"),
              (QStringList{u"Profile 02"_s, u"Profile 2"_s}));
}

TEST(ChromiumLocalState, BuildsProfilesAndSkipsBadEntries) {
    const auto result = ChromiumLocalState::profiles(R"({"profile":{"info_cache":{
        "Default":{"name":"Personal","user_name":"me@example.com","avatar_icon":"x"},
        "Profile 1":{"name":"Work","user_name":""},
        "Profile 2":{"name":"Side","user_name":42},
        "Profile 3":{"name":""},
        "Profile 4":{"user_name":"nameless@example.com"},
        "Profile 5":{"name":17},
        "Profile 6":"not an object",
        "Profile 7":{"name":"Träume 🌙"},
        "":{"name":"No folder"}}}})"_ba,
                                                     chrome);
    ASSERT_TRUE(result);
    const QList<BrowserProfile> expected{
        {chrome, u"Default"_s, u"Personal"_s, u"me@example.com"_s},
        {chrome, u"Profile 1"_s, u"Work"_s, std::nullopt},
        {chrome, u"Profile 2"_s, u"Side"_s, std::nullopt},
        {chrome, u"Profile 7"_s, u"Träume 🌙"_s, std::nullopt},
    };
    EXPECT_EQ(*result, expected);
}

TEST(ChromiumLocalState, WrongShapesGiveNoProfilesButNoFailure) {
    const char* documents[] = {
        "[]", "[1, 2]", "{}",
        R"({"profile":[]})", R"({"profile":{}})", R"({"profile":{"info_cache":[]}})",
        R"({"profile":{"info_cache":{}}})", R"({"profile":{"info_cache":{"Default":null}}})",
    };
    for (const char* json : documents) {
        const auto result = ChromiumLocalState::profiles(QByteArray(json), chrome);
        ASSERT_TRUE(result) << json;
        EXPECT_TRUE(result->isEmpty()) << json;
    }
}

TEST(ChromiumLocalState, BytesThatAreNotJsonFailWithTheReadersError) {
    // A lone value at the top is refused too, as a JSON reader without a fragments option
    // refuses it; so are texts that would only become JSON inside brackets.
    const QByteArray inputs[] = {
        ""_ba,         "   "_ba, "{"_ba, R"({"profile":})"_ba, "1, 2"_ba, "1], [2"_ba,
        "{} trailing"_ba, "\xff\xfe{}"_ba, "Local State"_ba,
        "42"_ba, "-0.5e3"_ba, "\"text\""_ba, " null "_ba, "true"_ba, "false"_ba,
    };
    for (const QByteArray& bytes : inputs) {
        const auto result = ChromiumLocalState::profiles(bytes, chrome);
        ASSERT_FALSE(result) << bytes.constData();
        EXPECT_NE(result.error().error, QJsonParseError::NoError);
        EXPECT_FALSE(result.error().errorString().isEmpty());
    }
}
