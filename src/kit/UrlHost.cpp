#include "kit/UrlHost.h"

#include <QByteArray>
#include <QList>

#include <unicode/uidna.h>

#include <algorithm>
#include <array>

using namespace Qt::StringLiterals;

namespace corvane {

namespace {

bool isForbiddenHostCodePoint(QChar c) {
    switch (c.unicode()) {
    case 0x00:
    case 0x09:
    case 0x0a:
    case 0x0d:
    case u' ':
    case u'#':
    case u'/':
    case u':':
    case u'<':
    case u'>':
    case u'?':
    case u'@':
    case u'[':
    case u'\\':
    case u']':
    case u'^':
    case u'|':
        return true;
    default:
        return false;
    }
}

bool isForbiddenDomainCodePoint(QChar c) {
    return isForbiddenHostCodePoint(c) || c.unicode() <= 0x1f || c == u'%' || c.unicode() == 0x7f;
}

int hexDigitValue(char16_t c) {
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

const UIDNA* uts46() {
    // The standard's "domain to ASCII": no STD3 character rules, no DNS length or hyphen
    // rules, but bidi and joiner checks and non-transitional mapping (faß.de stays faß.de).
    // Opened once and kept for the life of the process.
    static const UIDNA* const idna = [] {
        UErrorCode status = U_ZERO_ERROR;
        UIDNA* opened =
            uidna_openUTS46(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ |
                                UIDNA_NONTRANSITIONAL_TO_ASCII | UIDNA_NONTRANSITIONAL_TO_UNICODE,
                            &status);
        return U_SUCCESS(status) ? opened : nullptr;
    }();
    return idna;
}

std::optional<QString> domainToAscii(const QString& domain) {
    // An ASCII name without punycode labels needs nothing but lower-casing.
    const bool plain =
        std::all_of(domain.cbegin(), domain.cend(), [](QChar c) { return c.unicode() < 0x80; }) &&
        !domain.startsWith(u"xn--"_s, Qt::CaseInsensitive) &&
        !domain.contains(u".xn--"_s, Qt::CaseInsensitive);
    if (plain)
        return domain.toLower();
    const UIDNA* idna = uts46();
    if (!idna || domain.size() > 0xffff)
        return std::nullopt;
    QString ascii(domain.size() * 4 + 16, Qt::Uninitialized);
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    UErrorCode status = U_ZERO_ERROR;
    const auto convert = [&] {
        return uidna_nameToASCII(idna, reinterpret_cast<const UChar*>(domain.utf16()),
                                 int32_t(domain.size()), reinterpret_cast<UChar*>(ascii.data()),
                                 int32_t(ascii.size()), &info, &status);
    };
    int32_t length = convert();
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        ascii.resize(length);
        info = UIDNA_INFO_INITIALIZER;
        status = U_ZERO_ERROR;
        length = convert();
    }
    // Length and hyphen rules are DNS's, not the browsers'.
    constexpr uint32_t dnsOnlyErrors =
        UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG | UIDNA_ERROR_DOMAIN_NAME_TOO_LONG |
        UIDNA_ERROR_LEADING_HYPHEN | UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;
    if (U_FAILURE(status) || (info.errors & ~dnsOnlyErrors) != 0 || length == 0)
        return std::nullopt;
    ascii.resize(length);
    return ascii;
}

// A number in an IPv4 address: decimal, "0x" hex or "0" octal. Values past 2^32 are held at
// 2^32, which every caller refuses.
std::optional<quint64> ipv4Number(QStringView input) {
    if (input.isEmpty())
        return std::nullopt;
    int radix = 10;
    if (input.size() >= 2 && input[0] == u'0' && (input[1] == u'x' || input[1] == u'X')) {
        input = input.sliced(2);
        radix = 16;
    } else if (input.size() >= 2 && input[0] == u'0') {
        input = input.sliced(1);
        radix = 8;
    }
    quint64 value = 0;
    for (QChar c : input) {
        const int digit = hexDigitValue(c.unicode());
        if (digit < 0 || digit >= radix)
            return std::nullopt;
        value = std::min(value * quint64(radix) + quint64(digit), quint64(1) << 32);
    }
    return value;
}

QList<QStringView> ipv4Parts(QStringView input) {
    QList<QStringView> parts = input.split(u'.');
    if (parts.size() > 1 && parts.last().isEmpty())
        parts.removeLast(); // one trailing dot is allowed
    return parts;
}

// A name whose last label is a number is an IPv4 address or nothing: "example.1" is refused.
bool endsInANumber(QStringView domain) {
    const QList<QStringView> parts = ipv4Parts(domain);
    const QStringView last = parts.last();
    const auto isDigit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    if (!last.isEmpty() && std::all_of(last.cbegin(), last.cend(), isDigit))
        return true;
    return ipv4Number(last).has_value();
}

std::optional<quint32> ipv4Address(QStringView input) {
    const QList<QStringView> parts = ipv4Parts(input);
    if (parts.size() > 4)
        return std::nullopt;
    QList<quint64> numbers;
    for (QStringView part : parts) {
        const auto number = ipv4Number(part);
        if (!number)
            return std::nullopt;
        numbers.append(*number);
    }
    // Every number but the last is one byte; the last fills the bytes left.
    const qsizetype count = numbers.size();
    if (numbers.last() >= (quint64(1) << (8 * (5 - count))))
        return std::nullopt;
    quint64 address = numbers.last();
    for (qsizetype i = 0; i + 1 < count; ++i) {
        if (numbers[i] > 255)
            return std::nullopt;
        address += numbers[i] << (8 * (3 - i));
    }
    return quint32(address);
}

QString ipv4Text(quint32 address) {
    return u"%1.%2.%3.%4"_s.arg(address >> 24)
        .arg((address >> 16) & 0xff)
        .arg((address >> 8) & 0xff)
        .arg(address & 0xff);
}

using IPv6Address = std::array<quint16, 8>;

// The text between the brackets: eight hex pieces, one "::" for a run of zeros, and an
// IPv4 address in place of the last two pieces.
std::optional<IPv6Address> ipv6Address(QStringView input) {
    IPv6Address address{};
    int pieceIndex = 0;
    int compress = -1;
    qsizetype pointer = 0;
    const auto at = [&](qsizetype i) -> char16_t {
        return i < input.size() ? input[i].unicode() : 0;
    };
    if (at(0) == u':') {
        if (at(1) != u':')
            return std::nullopt;
        pointer = 2;
        compress = ++pieceIndex;
    }
    while (pointer < input.size()) {
        if (pieceIndex == 8)
            return std::nullopt;
        if (at(pointer) == u':') {
            if (compress >= 0)
                return std::nullopt;
            ++pointer;
            compress = ++pieceIndex;
            continue;
        }
        int value = 0;
        int length = 0;
        while (length < 4 && hexDigitValue(at(pointer)) >= 0) {
            value = value * 16 + hexDigitValue(at(pointer));
            ++pointer;
            ++length;
        }
        if (at(pointer) == u'.') {
            if (length == 0 || pieceIndex > 6)
                return std::nullopt;
            pointer -= length;
            int numbersSeen = 0;
            while (pointer < input.size()) {
                if (numbersSeen > 0) {
                    if (at(pointer) != u'.' || numbersSeen >= 4)
                        return std::nullopt;
                    ++pointer;
                }
                if (at(pointer) < u'0' || at(pointer) > u'9')
                    return std::nullopt;
                int piece = -1;
                while (at(pointer) >= u'0' && at(pointer) <= u'9') {
                    const int digit = at(pointer) - u'0';
                    if (piece == 0)
                        return std::nullopt; // no leading zeros
                    piece = piece < 0 ? digit : piece * 10 + digit;
                    if (piece > 255)
                        return std::nullopt;
                    ++pointer;
                }
                address[pieceIndex] = quint16(address[pieceIndex] * 0x100 + piece);
                ++numbersSeen;
                if (numbersSeen == 2 || numbersSeen == 4)
                    ++pieceIndex;
            }
            if (numbersSeen != 4)
                return std::nullopt;
            break;
        }
        if (at(pointer) == u':') {
            ++pointer;
            if (pointer == input.size())
                return std::nullopt;
        } else if (pointer < input.size()) {
            return std::nullopt;
        }
        address[pieceIndex++] = quint16(value);
    }
    if (compress >= 0) {
        int swaps = pieceIndex - compress;
        pieceIndex = 7;
        while (pieceIndex != 0 && swaps > 0) {
            std::swap(address[pieceIndex], address[compress + swaps - 1]);
            --pieceIndex;
            --swaps;
        }
    } else if (pieceIndex != 8) {
        return std::nullopt;
    }
    return address;
}

// Lower-case hex pieces; the first longest run of two or more zero pieces becomes "::".
QString ipv6Text(const IPv6Address& address) {
    int compress = -1;
    int longest = 1;
    for (int i = 0; i < 8;) {
        int run = 0;
        while (i + run < 8 && address[i + run] == 0)
            ++run;
        if (run > longest) {
            longest = run;
            compress = i;
        }
        i += std::max(run, 1);
    }
    QString text;
    for (int i = 0; i < 8; ++i) {
        if (i == compress) {
            text += i == 0 ? u"::"_s : u":"_s;
            i += longest - 1;
            continue;
        }
        text += QString::number(address[i], 16);
        if (i != 7)
            text += u':';
    }
    return text;
}

// Any host of another scheme: what browsers keep is the text itself, non-ASCII encoded.
std::optional<QString> opaqueHost(QStringView input) {
    if (std::any_of(input.cbegin(), input.cend(), isForbiddenHostCodePoint))
        return std::nullopt;
    static constexpr char16_t hex[] = u"0123456789ABCDEF";
    QString text;
    for (const char byte : input.toUtf8()) {
        const auto code = uchar(byte);
        if (code > 0x20 && code < 0x7f) {
            text += QLatin1Char(byte);
        } else {
            text += u'%';
            text += hex[code >> 4];
            text += hex[code & 0xf];
        }
    }
    return text;
}

} // namespace

QString UrlHost::percentDecoded(QStringView input) {
    if (!input.contains(u'%'))
        return input.toString();
    const QByteArray bytes = input.toUtf8();
    QByteArray decoded;
    decoded.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '%' && i + 2 < bytes.size()) {
            const int high = hexDigitValue(uchar(bytes[i + 1]));
            const int low = hexDigitValue(uchar(bytes[i + 2]));
            if (high >= 0 && low >= 0) {
                decoded.append(char(high * 16 + low));
                i += 2;
                continue;
            }
        }
        decoded.append(bytes[i]);
    }
    return QString::fromUtf8(decoded); // invalid UTF-8 becomes U+FFFD, which no name holds
}

std::optional<UrlHost> UrlHost::parse(QStringView input, bool special) {
    if (input.startsWith(u'[')) {
        if (input.size() < 2 || !input.endsWith(u']'))
            return std::nullopt;
        const auto address = ipv6Address(input.sliced(1, input.size() - 2));
        if (!address)
            return std::nullopt;
        return UrlHost{Kind::IPv6, u'[' + ipv6Text(*address) + u']'};
    }
    if (!special) {
        auto text = opaqueHost(input);
        if (!text)
            return std::nullopt;
        return UrlHost{Kind::Opaque, std::move(*text)};
    }
    auto ascii = domainToAscii(percentDecoded(input));
    if (!ascii || std::any_of(ascii->cbegin(), ascii->cend(), isForbiddenDomainCodePoint))
        return std::nullopt;
    if (endsInANumber(*ascii)) {
        const auto address = ipv4Address(*ascii);
        if (!address)
            return std::nullopt;
        return UrlHost{Kind::IPv4, ipv4Text(*address)};
    }
    return UrlHost{Kind::Domain, std::move(*ascii)};
}

} // namespace corvane
