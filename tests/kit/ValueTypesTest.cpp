#include "QtPrinters.h"
#include "kit/AppPin.h"
#include "kit/BrowserProfile.h"
#include "kit/InMemoryStorage.h"
#include "kit/Pin.h"
#include "kit/PlistValue.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace corvane;
using namespace Qt::StringLiterals;

namespace {

// Yields a null value when the text doesn't parse or its top level is no object, so bad JSON
// reaches the decoder as a value it must reject.
QJsonValue json(const char* text) {
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(text));
    return document.isObject() ? QJsonValue(document.object()) : QJsonValue();
}

} // namespace

TEST(BrowserProfile, IdJoinsBrowserAndProfileEvenWhenTheNameHasAColon) {
    // The profile ID holds a colon itself, so the joined id has two: the first ends the browser's
    // part, the second belongs to "Client: Acme".
    const BrowserProfile profile{BrowserProfile::safariBrowserID, u"Client: Acme"_s, u"Client: Acme"_s, {}};
    EXPECT_EQ(profile.id(), u"com.apple.Safari:Client: Acme"_s);
}

TEST(BrowserProfile, DetailTakesPartInEqualityAndHash) {
    const BrowserProfile without{u"com.google.Chrome"_s, u"Default"_s, u"Work"_s, {}};
    BrowserProfile with = without;
    with.detail = u"me@example.com"_s;
    EXPECT_NE(without, with);
    // Equal hashes for unequal profiles would be legal, but this asks for more: the detail has to
    // be mixed in.
    EXPECT_NE(qHash(without), qHash(with));
    // An empty detail is still a detail.
    BrowserProfile empty = without;
    // The assignment engages the optional with a null string; resetting it would give back
    // `without`.
    empty.detail = QString();
    EXPECT_NE(without, empty);
    EXPECT_NE(qHash(without), qHash(empty));
}

TEST(BrowserProfile, JsonRoundTripAndAbsentDetail) {
    const BrowserProfile plain{u"com.google.Chrome"_s, u"Profile 1"_s, u"Home"_s, {}};
    const QJsonObject encoded = plain.toJson();
    // The key is left out, not written as null, though decoding takes both for "no detail".
    EXPECT_FALSE(encoded.contains(u"detail"_s));
    EXPECT_EQ(BrowserProfile::fromJson(encoded), plain);

    BrowserProfile detailed = plain;
    detailed.detail = u"me@example.com"_s;
    EXPECT_EQ(BrowserProfile::fromJson(detailed.toJson()), detailed);
}

TEST(BrowserProfile, JsonDecodingCases) {
    struct Case {
        const char* json;
        bool readable;
        bool hasDetail;
    };
    // Null for the detail reads as absent and an extra key is ignored, but a missing name, or a
    // number where text belongs, rejects the whole object.
    const Case cases[] = {
        {R"({"browserID":"b","profileID":"p","name":"n","detail":null})", true, false},
        {R"({"browserID":"b","profileID":"p","name":"n","extra":1})", true, false},
        {R"({"browserID":"b","profileID":"p","name":"n","detail":"d"})", true, true},
        {R"({"browserID":"b","profileID":"p"})", false, false},
        {R"({"browserID":"b","profileID":"p","name":3})", false, false},
        {R"({"browserID":"b","profileID":"p","name":"n","detail":5})", false, false},
    };
    for (const Case& c : cases) {
        const auto profile = BrowserProfile::fromJson(json(c.json));
        EXPECT_EQ(profile.has_value(), c.readable) << c.json;
        if (profile) {
            EXPECT_EQ(profile->detail.has_value(), c.hasDetail) << c.json;
        }
    }
}

TEST(AppPin, JsonRequiresBothTexts) {
    const AppPin pin{u"com.example.mail"_s, u"com.apple.Safari:Work"_s};
    EXPECT_EQ(AppPin::fromJson(pin.toJson()), pin);
    EXPECT_FALSE(AppPin::fromJson(json(R"({"appID":"a"})")));
    EXPECT_FALSE(AppPin::fromJson(json(R"({"appID":"a","profileID":2})")));
}

TEST(Pin, SiteAndAppPinsWithTheSameTextsDiffer) {
    const Pin site = Pin::site(u"a"_s, u"b"_s);
    const Pin app = Pin::app(AppPin{u"a"_s, u"b"_s});
    EXPECT_NE(site, app);
    // Both texts are equal, so the hash has to take in the kind of pin.
    EXPECT_NE(qHash(site), qHash(app));
    EXPECT_EQ(site, Pin::site(u"a"_s, u"b"_s));
    EXPECT_EQ(app.profileID(), u"b"_s);
}

TEST(InMemoryStorage, StoringNothingRemovesTheKey) {
    InMemoryStorage storage;
    storage.setValue(u"k"_s, u"x"_s);
    EXPECT_EQ(storage.value(u"k"_s), QVariant(u"x"_s));
    storage.setValue(u"k"_s, QVariant());
    EXPECT_FALSE(storage.value(u"k"_s).isValid());
}

// The strict readers refuse a value with one item that is no text; the lenient ones leave that
// item out. Both read either form of a dictionary, and nothing from a value of another kind.
TEST(PlistValue, TextReadersStrictAndLenient) {
    using Texts = QMap<QString, QString>;
    const QVariantMap oddEntry{{u"a"_s, u"x"_s}, {u"b"_s, 2}, {u"c"_s, u"z"_s}};
    const struct {
        const char* what;
        QVariant value;
        std::optional<Texts> dictionary, entries;
    } dictionaries[] = {
        {"texts", QVariantMap{{u"a"_s, u"x"_s}}, Texts{{u"a"_s, u"x"_s}}, Texts{{u"a"_s, u"x"_s}}},
        {"text form", plist::fromTextDictionary({{u"a"_s, u"x"_s}}), Texts{{u"a"_s, u"x"_s}}, Texts{{u"a"_s, u"x"_s}}},
        {"an odd entry", oddEntry, std::nullopt, Texts{{u"a"_s, u"x"_s}, {u"c"_s, u"z"_s}}},
        {"no dictionary", QVariantList{u"a"_s}, std::nullopt, std::nullopt},
    };
    for (const auto& c : dictionaries) {
        EXPECT_EQ(plist::textDictionary(c.value), c.dictionary) << c.what;
        EXPECT_EQ(plist::textEntries(c.value), c.entries) << c.what;
    }
    const struct {
        const char* what;
        QVariant value;
        std::optional<QStringList> array, items;
    } arrays[] = {
        {"texts", QVariantList{u"a"_s, u"b"_s}, QStringList{u"a"_s, u"b"_s}, QStringList{u"a"_s, u"b"_s}},
        {"text form", QStringList{u"a"_s}, QStringList{u"a"_s}, QStringList{u"a"_s}},
        {"an odd item", QVariantList{u"a"_s, true, u"c"_s}, std::nullopt, QStringList{u"a"_s, u"c"_s}},
        {"no array", QVariantMap{{u"a"_s, u"x"_s}}, std::nullopt, std::nullopt},
    };
    for (const auto& c : arrays) {
        EXPECT_EQ(plist::textArray(c.value), c.array) << c.what;
        EXPECT_EQ(plist::textItems(c.value), c.items) << c.what;
    }
}
