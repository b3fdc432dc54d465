#include "formats/PlistFile.h"

#include "formats/PlistNesting.h"
#include "kit/PlistValue.h"
#include "kit/UtcDateTime.h"

#include <QDateTime>
#include <QHash>
#include <QList>

#include <cstring>
#include <utility>

namespace corvane::plist {

namespace {

// Reads the XML that toXml writes (as libplist did before it) straight into values. It takes
// only that form, element by element, and gives up on anything else (comments, other entities,
// another prolog, reals, numbers written otherwise), which libplist then reads: whatever this
// reader accepts, it reads as libplist does (the settings file's fuzzer holds the two side by
// side). A long history of choices was parsed three times over through libplist's tree.
class WrittenXmlReader {
public:
    explicit WrittenXmlReader(QByteArrayView bytes) : at_(bytes.data()), end_(bytes.data() + bytes.size()) {}

    std::optional<QVariantMap> document() {
        // libplist's reader ends its texts and tags at a NUL character, and no settings file
        // has one.
        if (std::memchr(at_, '\0', size_t(end_ - at_)))
            return std::nullopt;
        // The prolog as written, or none.
        skipSpace();
        if (take("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"))
            skipSpace();
        if (take("<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                 "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">"))
            skipSpace();
        if (!take("<plist version=\"1.0\">") && !take("<plist>"))
            return std::nullopt;
        skipSpace();
        std::optional<QVariantMap> root;
        if (take("<dict/>")) {
            root.emplace();
        } else if (take("<dict>")) {
            if (auto values = dictionary(1))
                root = plist::dictionary(*values);
        }
        if (!root)
            return std::nullopt;
        skipSpace();
        if (!take("</plist>"))
            return std::nullopt;
        skipSpace();
        if (at_ != end_)
            return std::nullopt;
        return root;
    }

private:
    const char* at_;
    const char* end_;
    // A history of choices names the same few profiles thousands of times: equal texts share
    // one copy, found by their bytes before any copy is made.
    QHash<QByteArrayView, QString> texts_;

    bool take(QByteArrayView expected) {
        if (end_ - at_ < expected.size() || std::memcmp(at_, expected.data(), size_t(expected.size())) != 0)
            return false;
        at_ += expected.size();
        return true;
    }
    void skipSpace() {
        while (at_ < end_ && (*at_ == ' ' || *at_ == '\t' || *at_ == '\n' || *at_ == '\r'))
            ++at_;
    }
    // The raw bytes of an element's text, up to the `<` that ends it.
    std::optional<QByteArrayView> rawText() {
        const void* found = std::memchr(at_, '<', size_t(end_ - at_));
        if (!found)
            return std::nullopt;
        const QByteArrayView raw(at_, static_cast<const char*>(found) - at_);
        at_ = static_cast<const char*>(found);
        return raw;
    }

    // XML's five named entities; any other reference is left to libplist.
    static std::optional<QByteArray> unescaped(QByteArrayView raw) {
        static constexpr struct {
            QByteArrayView name;
            char character;
        } entities[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
        QByteArray text;
        text.reserve(raw.size());
        for (qsizetype i = 0; i < raw.size();) {
            if (raw[i] != '&') {
                text.append(raw[i++]);
                continue;
            }
            bool known = false;
            for (const auto& entity : entities) {
                if (raw.sliced(i).startsWith(entity.name)) {
                    text.append(entity.character);
                    i += entity.name.size();
                    known = true;
                    break;
                }
            }
            if (!known)
                return std::nullopt;
        }
        return text;
    }

    std::optional<QString> text(QByteArrayView closing, bool shared) {
        const auto raw = rawText();
        if (!raw || !take(closing))
            return std::nullopt;
        if (raw->contains('&')) {
            const auto plain = unescaped(*raw);
            if (!plain)
                return std::nullopt;
            return QString::fromUtf8(*plain);
        }
        if (!shared)
            return QString::fromUtf8(*raw);
        auto found = texts_.find(*raw);
        if (found == texts_.end())
            found = texts_.insert(*raw, QString::fromUtf8(*raw));
        return *found;
    }

    // -?(0|[1-9][0-9]{0,17}): every such number fits, and libplist reads it the same (it would
    // read a leading 0 as octal).
    std::optional<qint64> integer() {
        const bool negative = take("-");
        const char* first = at_;
        qint64 value = 0;
        while (at_ < end_ && *at_ >= '0' && *at_ <= '9' && at_ - first < 18)
            value = value * 10 + (*at_++ - '0');
        const qsizetype digits = at_ - first;
        if (digits == 0 || (digits > 1 && *first == '0') || !take("</integer>"))
            return std::nullopt;
        return negative ? -value : value;
    }

    // YYYY-MM-DDTHH:MM:SSZ, a real moment between 1970 and 2037, whose seconds from the
    // property lists' epoch fit the 32 bits libplist hands them out in.
    std::optional<QDateTime> date() {
        const auto field = [this](int width, char after) -> std::optional<int> {
            int value = 0;
            for (int i = 0; i < width; ++i) {
                if (at_ == end_ || *at_ < '0' || *at_ > '9')
                    return std::nullopt;
                value = value * 10 + (*at_++ - '0');
            }
            if (at_ == end_ || *at_ != after)
                return std::nullopt;
            ++at_;
            return value;
        };
        const auto year = field(4, '-'), month = field(2, '-'), day = field(2, 'T');
        const auto hour = field(2, ':'), minute = field(2, ':'), second = field(2, 'Z');
        if (!year || !month || !day || !hour || !minute || !second || !take("</date>") || *year < 1970 ||
            *year > 2037)
            return std::nullopt;
        const QDate calendarDay(*year, *month, *day);
        const QTime time(*hour, *minute, *second);
        if (!calendarDay.isValid() || !time.isValid())
            return std::nullopt;
        static const QDateTime epoch = utcDateTime(QDate(2001, 1, 1), QTime(0, 0));
        const qint64 seconds = epoch.secsTo(utcDateTime(calendarDay, time));
        return epoch.addMSecs(seconds * 1000);
    }

    // Base64 in lines, as written; empty when there are no lines.
    std::optional<QByteArray> data() {
        const auto raw = rawText();
        if (!raw || !take("</data>"))
            return std::nullopt;
        QByteArray base64;
        base64.reserve(raw->size());
        for (const char c : *raw) {
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r')
                continue;
            const bool alphabet = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                                  c == '+' || c == '/' || c == '=';
            if (!alphabet)
                return std::nullopt;
            base64.append(c);
        }
        if (base64.size() % 4 != 0)
            return std::nullopt;
        // Padding only at the end, as its last one or two characters.
        const qsizetype padding = base64.indexOf('=');
        if (padding >= 0 && (padding < base64.size() - 2 || base64.sliced(padding).count('=') != base64.size() - padding))
            return std::nullopt;
        auto decoded = QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return std::nullopt;
        return std::move(*decoded);
    }

    std::optional<QVariant> value(int depth) {
        if (take("<string>")) {
            auto text = this->text("</string>", true);
            return text ? std::optional<QVariant>(std::move(*text)) : std::nullopt;
        }
        if (take("<string/>"))
            return QVariant(QString());
        if (take("<true/>"))
            return QVariant(true);
        if (take("<false/>"))
            return QVariant(false);
        if (take("<integer>")) {
            const auto number = integer();
            return number ? std::optional<QVariant>(*number) : std::nullopt;
        }
        if (take("<dict>"))
            return dictionary(depth + 1);
        if (take("<dict/>"))
            return QVariant(QVariantMap());
        if (take("<array>")) {
            auto list = array(depth + 1);
            return list ? std::optional<QVariant>(std::move(*list)) : std::nullopt;
        }
        if (take("<array/>"))
            return QVariant(QVariantList());
        if (take("<data>")) {
            auto bytes = data();
            return bytes ? std::optional<QVariant>(std::move(*bytes)) : std::nullopt;
        }
        if (take("<date>")) {
            const auto moment = date();
            return moment ? std::optional<QVariant>(*moment) : std::nullopt;
        }
        return std::nullopt;
    }

    // A dictionary of texts only, the history of choices among them, comes as a TextDictionary:
    // the Store keeps that very map. Any other comes as a QVariantMap.
    std::optional<QVariant> dictionary(int depth) {
        if (depth > maxNesting)
            return std::nullopt;
        // The texts are all read before the map is made: its entries then lie together in
        // memory, apart from the keys, and once a choice has copied the map (as the Store
        // changes it) they are freed as whole pages, which go back to the system.
        QList<std::pair<QString, QString>> texts;
        std::optional<QVariantMap> map; // from the first entry that is no text on
        const auto textDictionary = [&texts]() -> std::optional<TextDictionary> {
            TextDictionary entries;
            for (auto& [key, text] : texts) {
                const qsizetype before = entries.size();
                entries.insert(entries.cend(), std::move(key), std::move(text));
                if (entries.size() == before)
                    return std::nullopt; // a key twice is left to libplist
            }
            texts = {};
            return entries;
        };
        for (;;) {
            skipSpace();
            if (take("</dict>")) {
                if (map)
                    return QVariant(std::move(*map));
                if (texts.isEmpty())
                    return QVariant(QVariantMap());
                auto entries = textDictionary();
                return entries ? std::optional<QVariant>(QVariant::fromValue(std::move(*entries))) : std::nullopt;
            }
            if (!take("<key>"))
                return std::nullopt;
            auto key = text("</key>", false);
            if (!key || key->isEmpty())
                return std::nullopt;
            skipSpace();
            // Written in order, so each entry goes at the end; a key twice is left to libplist.
            if (!map) {
                std::optional<QString> item;
                if (take("<string>"))
                    item = text("</string>", true);
                else if (take("<string/>"))
                    item.emplace();
                else if (auto entries = textDictionary())
                    map = plist::dictionary(QVariant::fromValue(std::move(*entries)));
                else
                    return std::nullopt;
                if (!map) {
                    if (!item)
                        return std::nullopt;
                    texts.emplace_back(std::move(*key), std::move(*item));
                    continue;
                }
            }
            auto item = value(depth);
            if (!item)
                return std::nullopt;
            const qsizetype before = map->size();
            map->insert(map->cend(), std::move(*key), std::move(*item));
            if (map->size() == before)
                return std::nullopt;
        }
    }

    std::optional<QVariantList> array(int depth) {
        if (depth > maxNesting)
            return std::nullopt;
        QVariantList list;
        for (;;) {
            skipSpace();
            if (take("</array>"))
                return list;
            auto item = value(depth);
            if (!item)
                return std::nullopt;
            list.append(std::move(*item));
        }
    }
};

} // namespace

std::optional<QVariantMap> parseWrittenXml(QByteArrayView bytes) {
    return WrittenXmlReader(bytes).document();
}

} // namespace corvane::plist
