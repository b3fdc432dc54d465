#include "handoff/HandoffMessage.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/random.h>
#include <time.h>
#include <unistd.h>

namespace corvane::handoff {

namespace {

void appendNumber(std::string& out, std::uint32_t value) {
    const char bytes[4] = {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
    out.append(bytes, 4);
}

void appendText(std::string& out, std::string_view text) {
    appendNumber(out, std::uint32_t(text.size()));
    out.append(text);
}

std::uint32_t numberAt(std::string_view in) {
    const auto byte = [&](std::size_t i) {
        return std::uint32_t(static_cast<unsigned char>(in[i]));
    };
    return byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
}

// Reads the body front to back; every length is checked against what is left, so a broken or
// hostile message can neither make us allocate wildly nor read past its end.
class Reader {
public:
    explicit Reader(std::string_view bytes) : rest_(bytes) {}

    bool number(std::uint32_t& value) {
        if (rest_.size() < 4)
            return false;
        value = numberAt(rest_);
        rest_.remove_prefix(4);
        return true;
    }
    bool bytes(std::size_t count, std::string_view& value) {
        if (rest_.size() < count)
            return false;
        value = rest_.substr(0, count);
        rest_.remove_prefix(count);
        return true;
    }
    bool text(std::string& value, std::size_t limit) {
        std::uint32_t length = 0;
        std::string_view view;
        if (!number(length) || length > limit || !bytes(length, view))
            return false;
        value.assign(view);
        return true;
    }
    bool atEnd() const { return rest_.empty(); }
    std::size_t left() const { return rest_.size(); }

private:
    std::string_view rest_;
};

} // namespace

HandoffId newHandoffId() {
    HandoffId id{};
    std::size_t filled = 0;
    while (filled < id.size()) {
        const ssize_t got = ::getrandom(id.data() + filled, id.size() - filled, 0);
        if (got > 0)
            filled += std::size_t(got);
        else if (errno != EINTR)
            break;
    }
    if (filled < id.size()) {
        // No getrandom (an old kernel): the same bits from the device.
        const int fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            while (filled < id.size()) {
                const ssize_t got = ::read(fd, id.data() + filled, id.size() - filled);
                if (got <= 0 && errno != EINTR)
                    break;
                if (got > 0)
                    filled += std::size_t(got);
            }
            ::close(fd);
        }
    }
    if (filled < id.size()) {
        // Nothing random to be had: the time and our pid still tell this hand-off apart.
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        const std::uint64_t parts[2] = {std::uint64_t(now.tv_sec) << 32 ^ std::uint64_t(::getpid()),
                                        std::uint64_t(now.tv_nsec)};
        std::memcpy(id.data(), parts, sizeof parts);
    }
    return id;
}

std::size_t bodyBytesWithoutLinks(std::string_view activationToken, std::size_t chainLength) {
    return 16 + 4 + activationToken.size() + 4 + 4 * chainLength + 4;
}

std::string encodeMessage(const HandoffMessage& message) {
    std::size_t bodyBytes =
        bodyBytesWithoutLinks(message.activationToken, message.senderChain.size());
    for (const std::string& link : message.links)
        bodyBytes += bodyBytesOfLink(link);
    if (message.askNext)
        bodyBytes += 4;
    std::string out;
    out.reserve(headerBytes + bodyBytes);
    appendNumber(out, wireVersion);
    appendNumber(out, std::uint32_t(bodyBytes));
    out.append(reinterpret_cast<const char*>(message.id.data()), message.id.size());
    appendText(out, message.activationToken);
    appendNumber(out, std::uint32_t(message.senderChain.size()));
    for (const std::int64_t pid : message.senderChain)
        appendNumber(out, std::uint32_t(pid));
    appendNumber(out, std::uint32_t(message.links.size()));
    for (const std::string& link : message.links)
        appendText(out, link);
    if (message.askNext)
        appendNumber(out, askNextFlag);
    return out;
}

std::expected<std::size_t, WireError> readHeader(std::string_view header) {
    const auto read = readMessageHeader(header);
    if (!read)
        return std::unexpected(read.error());
    if (read->kind != MessageKind::Links)
        return std::unexpected(WireError::UnknownVersion);
    return read->bodyBytes;
}

std::expected<HandoffMessage, WireError> decodeBody(std::string_view body) {
    if (body.size() > maxBodyBytes)
        return std::unexpected(WireError::TooLong);
    Reader reader(body);
    HandoffMessage message;
    std::string_view id;
    std::uint32_t chainLength = 0;
    std::uint32_t linkCount = 0;
    if (!reader.bytes(message.id.size(), id) ||
        !reader.text(message.activationToken, maxTokenBytes) || !reader.number(chainLength) ||
        chainLength > maxChainLength)
        return std::unexpected(WireError::Malformed);
    std::memcpy(message.id.data(), id.data(), id.size());
    for (std::uint32_t i = 0; i < chainLength; ++i) {
        std::uint32_t pid = 0;
        if (!reader.number(pid))
            return std::unexpected(WireError::Malformed);
        message.senderChain.push_back(pid);
    }
    // Each link takes at least its length's 4 bytes: a count beyond that is a lie.
    if (!reader.number(linkCount) || linkCount > reader.left() / 4)
        return std::unexpected(WireError::Malformed);
    message.links.resize(linkCount);
    for (std::string& link : message.links) {
        if (!reader.text(link, maxBodyBytes))
            return std::unexpected(WireError::Malformed);
    }
    // The flags, when sent, end the body; an unknown one is refused, never ignored.
    if (!reader.atEnd()) {
        std::uint32_t flags = 0;
        if (!reader.number(flags) || !reader.atEnd() || flags != askNextFlag)
            return std::unexpected(WireError::Malformed);
        message.askNext = true;
    }
    return message;
}

std::expected<MessageHeader, WireError> readMessageHeader(std::string_view header) {
    if (header.size() < headerBytes)
        return std::unexpected(WireError::UnknownVersion);
    const std::uint32_t version = numberAt(header);
    const std::uint32_t length = numberAt(header.substr(4));
    if (version == wireVersion)
        return length > maxBodyBytes ? std::expected<MessageHeader, WireError>(std::unexpect, WireError::TooLong)
                                     : MessageHeader{MessageKind::Links, length};
    if (version == settingsWireVersion)
        return length > maxSettingsBodyBytes
                   ? std::expected<MessageHeader, WireError>(std::unexpect, WireError::TooLong)
                   : MessageHeader{MessageKind::Settings, length};
    return std::unexpected(WireError::UnknownVersion);
}

std::string encodeSettingsMessage(const SettingsMessage& message) {
    std::string out;
    out.reserve(headerBytes + 28 + message.settings.size());
    appendNumber(out, settingsWireVersion);
    appendNumber(out, std::uint32_t(16 + 4 + 4 + 4 + message.settings.size()));
    out.append(reinterpret_cast<const char*>(message.id.data()), message.id.size());
    appendNumber(out, std::uint32_t(message.step));
    appendNumber(out, message.replace ? 1 : 0);
    appendText(out, message.settings);
    return out;
}

std::expected<SettingsMessage, WireError> decodeSettingsBody(std::string_view body) {
    if (body.size() > maxSettingsBodyBytes)
        return std::unexpected(WireError::TooLong);
    Reader reader(body);
    SettingsMessage message;
    std::string_view id;
    std::uint32_t step = 0;
    std::uint32_t mode = 0;
    if (!reader.bytes(message.id.size(), id) || !reader.number(step) || step > 1 || !reader.number(mode) ||
        mode > 1 || !reader.text(message.settings, maxSettingsBytes) || !reader.atEnd())
        return std::unexpected(WireError::Malformed);
    std::memcpy(message.id.data(), id.data(), id.size());
    message.step = ImportStep(step);
    message.replace = mode == 1;
    return message;
}

std::string encodeSettingsAnswer(const SettingsAnswer& answer) {
    std::string out;
    out.reserve(headerBytes + 24 + answer.text.size());
    appendNumber(out, settingsWireVersion);
    appendNumber(out, std::uint32_t(16 + 4 + 4 + answer.text.size()));
    out.append(reinterpret_cast<const char*>(answer.id.data()), answer.id.size());
    appendNumber(out, answer.done ? 0 : 1);
    appendText(out, answer.text);
    return out;
}

std::expected<std::size_t, WireError> readAnswerHeader(std::string_view header) {
    if (header.size() < headerBytes || numberAt(header) != settingsWireVersion)
        return std::unexpected(WireError::UnknownVersion);
    const std::uint32_t length = numberAt(header.substr(4));
    if (length > maxAnswerBodyBytes)
        return std::unexpected(WireError::TooLong);
    return std::size_t(length);
}

std::expected<SettingsAnswer, WireError> decodeSettingsAnswerBody(std::string_view body) {
    Reader reader(body);
    SettingsAnswer answer;
    std::string_view id;
    std::uint32_t outcome = 0;
    if (body.size() > maxAnswerBodyBytes || !reader.bytes(answer.id.size(), id) || !reader.number(outcome) ||
        outcome > 1 || !reader.text(answer.text, maxAnswerBodyBytes) || !reader.atEnd())
        return std::unexpected(WireError::Malformed);
    std::memcpy(answer.id.data(), id.data(), id.size());
    answer.done = outcome == 0;
    return answer;
}

std::string encodeAck(const HandoffId& id) {
    std::string out;
    out.reserve(ackBytes);
    appendNumber(out, wireVersion);
    appendNumber(out, std::uint32_t(id.size()));
    out.append(reinterpret_cast<const char*>(id.data()), id.size());
    return out;
}

std::expected<HandoffId, WireError> decodeAck(std::string_view ack) {
    if (ack.size() != ackBytes || numberAt(ack) != wireVersion)
        return std::unexpected(WireError::UnknownVersion);
    HandoffId id{};
    if (numberAt(ack.substr(4)) != id.size())
        return std::unexpected(WireError::Malformed);
    std::memcpy(id.data(), ack.data() + headerBytes, id.size());
    return id;
}

} // namespace corvane::handoff
