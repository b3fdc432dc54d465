#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::handoff {

// The hand-off wire format: what `corvane <links>` sends the running Corvane over its local
// socket, and the answer. Spoken by the hand-off client (plain C++) and the instance's
// LinkServer (Qt), both through this file.
//
// Every number is an unsigned 32-bit big-endian integer; a text is its length in bytes as such a
// number, then that many bytes (UTF-8 for links).
//
//   message = version (2) · body length · body
//   body    = id (16 random bytes) · activation token (text, may be empty)
//             · chain length · each pid of the sender's chain (its parent first)
//             · link count · each link (text)
//             [· flags]   (bit 0: the next link to arrive gets the prompt; sent only when set)
//   ack     = version (2) · 16 · the id of the message taken
//
// A message is taken whole or refused whole. It is refused, the connection closed without an
// ack, when its version is unknown, its body longer than maxBodyBytes, the chain longer than
// maxChainLength, the token longer than maxTokenBytes, or the body's parts don't add up exactly
// to its length. A message taken is acknowledged with its id; one whose id the instance has
// taken lately is acknowledged again but not opened again, so a message is never opened twice.
// A message without links asks the running instance to come forward, unless its flags ask for
// the prompt for the next link (an instance from before the flags refuses such a message). One
// connection may carry several messages, each sent after the previous one's ack; a batch too
// big for one message is split over several.
//
// `corvane --import-settings` hands the settings to the running instance in a message of its
// own, one per connection, answered once the instance has done what it asks:
//
//   settings = version (3) · body length · id · step · mode · the settings (text, as exported)
//              step 0: tell what the import would change; 1: make it. mode 0: merge; 1: replace
//   answer   = version (3) · body length · id · outcome · text
//              outcome 0: done (for step 0 the text is the changes, a line each, empty when there
//              are none; for step 1 a note, empty unless something went wrong after the import
//              was made); 1: not done, the text says why
//
// Its body may be up to maxSettingsBodyBytes, an answer's up to maxAnswerBodyBytes; anything
// else about it is refused as a link message is.

inline constexpr std::uint32_t wireVersion = 2;
inline constexpr std::size_t headerBytes = 8;
inline constexpr std::size_t maxBodyBytes = std::size_t(1) << 20;
inline constexpr std::size_t maxChainLength = 64;
inline constexpr std::size_t maxTokenBytes = 4096;
inline constexpr std::size_t ackBytes = headerBytes + 16;
inline constexpr std::uint32_t askNextFlag = 1;
inline constexpr std::uint32_t settingsWireVersion = 3;
// As large as a settings file may be.
inline constexpr std::size_t maxSettingsBytes = std::size_t(16) << 20;
inline constexpr std::size_t maxSettingsBodyBytes = 16 + 4 + 4 + 4 + maxSettingsBytes;
// A change listed per rule: a file of the largest size lists each of its entries.
inline constexpr std::size_t maxAnswerBodyBytes = std::size_t(64) << 20;

using HandoffId = std::array<unsigned char, 16>;

struct HandoffMessage {
    HandoffId id{};
    std::string activationToken;
    std::vector<std::int64_t> senderChain;
    std::vector<std::string> links;
    // The next link to arrive gets the prompt, whatever the rules say (`corvane --ask-next`).
    bool askNext = false;

    friend bool operator==(const HandoffMessage&, const HandoffMessage&) = default;
};

enum class ImportStep : std::uint32_t { Preview = 0, Apply = 1 };

struct SettingsMessage {
    HandoffId id{};
    ImportStep step = ImportStep::Preview;
    bool replace = false;
    std::string settings;

    friend bool operator==(const SettingsMessage&, const SettingsMessage&) = default;
};

struct SettingsAnswer {
    HandoffId id{};
    bool done = false;
    std::string text;

    friend bool operator==(const SettingsAnswer&, const SettingsAnswer&) = default;
};

enum class MessageKind { Links, Settings };

struct MessageHeader {
    MessageKind kind = MessageKind::Links;
    std::size_t bodyBytes = 0;
};

enum class WireError {
    UnknownVersion,
    TooLong,   // the body's declared length is over maxBodyBytes
    Malformed, // the body's parts don't add up, or one is over its limit
};

// A fresh id: 128 random bits from the kernel.
HandoffId newHandoffId();

// The body's size without its links, and what each link adds to it.
std::size_t bodyBytesWithoutLinks(std::string_view activationToken, std::size_t chainLength);
inline std::size_t bodyBytesOfLink(std::string_view link) {
    return 4 + link.size();
}

// The whole message. The caller keeps the body within maxBodyBytes, the chain within
// maxChainLength and the token within maxTokenBytes.
std::string encodeMessage(const HandoffMessage& message);
// A link message's body length from its first headerBytes bytes, or why it is refused.
std::expected<std::size_t, WireError> readHeader(std::string_view header);
// The message from its body (the bytes after the header).
std::expected<HandoffMessage, WireError> decodeBody(std::string_view body);

// Either kind's header: which kind follows and its body's length, or why it is refused.
std::expected<MessageHeader, WireError> readMessageHeader(std::string_view header);

// The caller keeps the settings within maxSettingsBytes.
std::string encodeSettingsMessage(const SettingsMessage& message);
std::expected<SettingsMessage, WireError> decodeSettingsBody(std::string_view body);
// The caller keeps the text within what maxAnswerBodyBytes leaves.
std::string encodeSettingsAnswer(const SettingsAnswer& answer);
// The length of an answer's body from its first headerBytes bytes, or why it is refused.
std::expected<std::size_t, WireError> readAnswerHeader(std::string_view header);
std::expected<SettingsAnswer, WireError> decodeSettingsAnswerBody(std::string_view body);

std::string encodeAck(const HandoffId& id);
// The id an ack of ackBytes bytes acknowledges; nothing when it is not an ack.
std::expected<HandoffId, WireError> decodeAck(std::string_view ack);

} // namespace corvane::handoff
