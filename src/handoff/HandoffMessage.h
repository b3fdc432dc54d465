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

inline constexpr std::uint32_t wireVersion = 2;
inline constexpr std::size_t headerBytes = 8;
inline constexpr std::size_t maxBodyBytes = std::size_t(1) << 20;
inline constexpr std::size_t maxChainLength = 64;
inline constexpr std::size_t maxTokenBytes = 4096;
inline constexpr std::size_t ackBytes = headerBytes + 16;
inline constexpr std::uint32_t askNextFlag = 1;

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
// The body's length from a message's first headerBytes bytes, or why it is refused.
std::expected<std::size_t, WireError> readHeader(std::string_view header);
// The message from its body (the bytes after the header).
std::expected<HandoffMessage, WireError> decodeBody(std::string_view body);

std::string encodeAck(const HandoffId& id);
// The id an ack of ackBytes bytes acknowledges; nothing when it is not an ack.
std::expected<HandoffId, WireError> decodeAck(std::string_view ack);

} // namespace corvane::handoff
