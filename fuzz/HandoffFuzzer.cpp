// The hand-off's wire format as the instance reads it from a stranger's socket (links or
// settings, and the answer to settings as the client reads it): a header, then a body, taken
// whole or refused. A message taken is exactly what its sender encoded, and within
// the limits the format promises.
#include "FuzzCheck.h"

#include "handoff/HandoffMessage.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

using corvane::fuzz::check;
namespace handoff = corvane::handoff;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    // An ack, as the client reads one.
    if (const auto id = handoff::decodeAck(input)) {
        check(handoff::encodeAck(*id) == input);
    }

    // Settings handed over, and the answer to them, read back as the very bytes.
    if (const auto header = handoff::readMessageHeader(input); header && header->kind == handoff::MessageKind::Settings) {
        check(header->bodyBytes <= handoff::maxSettingsBodyBytes);
        const std::string_view body = input.substr(handoff::headerBytes);
        if (body.size() >= header->bodyBytes)
            if (const auto settings = handoff::decodeSettingsBody(body.substr(0, header->bodyBytes)))
                check(handoff::encodeSettingsMessage(*settings) == input.substr(0, handoff::headerBytes + header->bodyBytes));
    }
    if (const auto length = handoff::readAnswerHeader(input); length && input.size() >= handoff::headerBytes + *length)
        if (const auto answer = handoff::decodeSettingsAnswerBody(input.substr(handoff::headerBytes, *length)))
            check(handoff::encodeSettingsAnswer(*answer) == input.substr(0, handoff::headerBytes + *length));

    const auto length = handoff::readHeader(input);
    if (!length)
        return 0;
    check(*length <= handoff::maxBodyBytes);
    const std::string_view body = input.substr(handoff::headerBytes);
    if (body.size() < *length)
        return 0; // the instance waits for the rest
    const auto message = handoff::decodeBody(body.substr(0, *length));
    if (!message)
        return 0;
    check(message->activationToken.size() <= handoff::maxTokenBytes);
    check(message->senderChain.size() <= handoff::maxChainLength);
    std::size_t expected = handoff::bodyBytesWithoutLinks(message->activationToken,
                                                          message->senderChain.size());
    for (const std::string& link : message->links)
        expected += handoff::bodyBytesOfLink(link);
    if (message->askNext)
        expected += 4; // the flags word after the links
    check(expected == *length);
    // Decoding then encoding gives back the very bytes.
    check(handoff::encodeMessage(*message) == input.substr(0, handoff::headerBytes + expected));
    return 0;
}
