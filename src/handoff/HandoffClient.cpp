#include "handoff/HandoffClient.h"

#include "handoff/LinkSocketPath.h"
#include "handoff/ProcessChain.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>

namespace corvane::handoff {

namespace {

class Socket {
public:
    Socket() : fd_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {}
    ~Socket() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

HandoffResult failure(std::string why) {
    return {.outcome = HandoffOutcome::Failed, .tooLong = {}, .error = std::move(why)};
}

std::string seconds(std::chrono::milliseconds timeout) {
    return std::to_string((timeout.count() + 999) / 1000) + " s";
}

// Blocking calls on the socket give up after `timeout`; connect() follows the send timeout.
bool setTimeouts(int fd, std::chrono::milliseconds timeout) {
    timeval limit{};
    limit.tv_sec = time_t(timeout.count() / 1000);
    limit.tv_usec = suseconds_t(timeout.count() % 1000 * 1000);
    return ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit) == 0 &&
           ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit) == 0;
}

enum class Io { Done, TimedOut, Closed };

Io sendAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent > 0) {
            bytes.remove_prefix(std::size_t(sent));
        } else if (sent < 0 && errno == EINTR) {
            continue;
        } else {
            return sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) ? Io::TimedOut
                                                                         : Io::Closed;
        }
    }
    return Io::Done;
}

Io receiveExactly(int fd, std::string& into, std::size_t count) {
    into.resize(count);
    std::size_t got = 0;
    while (got < count) {
        const ssize_t read = ::recv(fd, into.data() + got, count - got, 0);
        if (read > 0) {
            got += std::size_t(read);
        } else if (read < 0 && errno == EINTR) {
            continue;
        } else {
            return read < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) ? Io::TimedOut
                                                                         : Io::Closed;
        }
    }
    return Io::Done;
}

// Connects to the instance listening at `socketPath` and makes sure it is this user's. Its
// outcome is Delivered when it is, with `what` ending the message when it is not.
HandoffResult reachInstance(const Socket& socket, const std::string& socketPath, const HandoffOptions& options,
                            const std::string& what) {
    const auto address = socketAddress(socketPath);
    if (!address)
        return failure("the socket's path is too long: " + socketPath);
    if (socket.fd() < 0 || !setTimeouts(socket.fd(), options.timeout))
        return failure(std::string("can't make a socket: ") + std::strerror(errno));
    const auto* listener = reinterpret_cast<const sockaddr*>(&*address);
    if (::connect(socket.fd(), listener, sizeof *address) != 0) {
        if (errno == ENOENT || errno == ECONNREFUSED)
            return {.outcome = HandoffOutcome::NoInstance, .tooLong = {}, .error = {}};
        if (errno == EAGAIN)
            return failure("the running Corvane did not take the connection within " +
                           seconds(options.timeout) + "; " + what);
        return failure("can't reach the running Corvane at " + socketPath + ": " +
                       std::strerror(errno));
    }
    // Nothing goes to a listener of another user, whatever the folder's state.
    ucred peer{};
    socklen_t peerLength = sizeof peer;
    if (::getsockopt(socket.fd(), SOL_SOCKET, SO_PEERCRED, &peer, &peerLength) != 0)
        return failure(std::string("can't tell who listens for links: ") + std::strerror(errno));
    if (peer.uid != options.peerUid)
        return failure("the process listening at " + socketPath + " belongs to another user (uid " +
                       std::to_string(peer.uid) + "); " + what);
    return {.outcome = HandoffOutcome::Delivered, .tooLong = {}, .error = {}};
}

} // namespace

MessagePlan planMessages(const HandoffRequest& request, std::size_t maxBody) {
    const std::size_t base =
        bodyBytesWithoutLinks(request.activationToken, request.senderChain.size());
    MessagePlan plan;
    std::vector<std::size_t> current;
    std::size_t size = base;
    for (std::size_t i = 0; i < request.links.size(); ++i) {
        const std::size_t bytes = bodyBytesOfLink(request.links[i]);
        if (base + bytes > maxBody) {
            plan.tooLong.push_back(i);
            continue;
        }
        if (size + bytes > maxBody) {
            plan.messages.push_back(std::move(current));
            current.clear();
            size = base;
        }
        current.push_back(i);
        size += bytes;
    }
    if (!current.empty() || request.links.empty())
        plan.messages.push_back(std::move(current));
    return plan;
}

HandoffResult handOff(const std::string& socketPath, const HandoffRequest& given,
                      const HandoffOptions& options) {
    HandoffRequest request = given;
    if (request.activationToken.size() > maxTokenBytes)
        request.activationToken.clear();
    if (request.senderChain.size() > maxChainLength)
        request.senderChain.resize(maxChainLength);
    const MessagePlan plan = planMessages(request);

    Socket socket;
    if (auto reached = reachInstance(socket, socketPath, options, "the links were not handed over");
        reached.outcome != HandoffOutcome::Delivered)
        return reached;

    std::size_t taken = 0;
    const auto partly = [&] {
        return taken == 0 ? std::string()
                          : " (the first " + std::to_string(taken) + " links were handed over)";
    };
    std::string ack;
    for (const std::vector<std::size_t>& positions : plan.messages) {
        HandoffMessage message{newHandoffId(), request.activationToken, request.senderChain, {}, false};
        // Asked for with no links, in the one message sent.
        message.askNext = request.askNext && request.links.empty();
        message.links.reserve(positions.size());
        for (const std::size_t position : positions)
            message.links.push_back(request.links[position]);
        // Once written, a message is only waited for, never sent again: the instance may be
        // busy, and a second copy could open the links twice.
        Io io = sendAll(socket.fd(), encodeMessage(message));
        if (io == Io::Done)
            io = receiveExactly(socket.fd(), ack, ackBytes);
        if (io == Io::TimedOut)
            return failure("the running Corvane did not answer within " + seconds(options.timeout) +
                           "; it may still open the links" + partly());
        const auto acknowledged =
            io == Io::Done ? decodeAck(ack) : std::unexpected(WireError::Malformed);
        // A connection closed unanswered says no more than that: the instance may have refused
        // the links (as many as it keeps wait already) or ended after keeping them, when its
        // next start opens them, and a second copy sent then opens once.
        if (!acknowledged || *acknowledged != message.id)
            return failure("the running Corvane did not confirm the links" + partly() +
                           "; they may still open (at its next start, if it was ending), or it "
                           "refused them, as its log then says");
        taken += positions.size();
    }
    if (plan.messages.empty())
        return {.outcome = HandoffOutcome::Failed,
                .tooLong = plan.tooLong,
                .error = "no link was handed over"};
    return {.outcome = HandoffOutcome::Delivered, .tooLong = plan.tooLong, .error = {}};
}

HandoffResult handSettings(const std::string& socketPath, ImportStep step, bool replace, std::string_view settings,
                           std::string& answerText, const HandoffOptions& options) {
    answerText.clear();
    if (settings.size() > maxSettingsBytes)
        return failure("the settings are larger than any settings file");
    Socket socket;
    if (auto reached = reachInstance(socket, socketPath, options, "nothing was changed");
        reached.outcome != HandoffOutcome::Delivered)
        return reached;
    const SettingsMessage message{newHandoffId(), step, replace, std::string(settings)};
    Io io = sendAll(socket.fd(), encodeSettingsMessage(message));
    std::string header;
    if (io == Io::Done)
        io = receiveExactly(socket.fd(), header, headerBytes);
    const auto length = io == Io::Done ? readAnswerHeader(header) : std::unexpected(WireError::Malformed);
    std::string body;
    if (length)
        io = receiveExactly(socket.fd(), body, *length);
    if (io == Io::TimedOut)
        return failure("the running Corvane did not answer within " + seconds(options.timeout) +
                       (step == ImportStep::Apply ? "; it may still take the settings in" : ""));
    const auto answer = length && io == Io::Done ? decodeSettingsAnswerBody(body)
                                                 : std::unexpected(WireError::Malformed);
    // An instance from before settings were handed over closes the connection unanswered.
    if (!answer || answer->id != message.id)
        return {.outcome = HandoffOutcome::Failed, .tooLong = {}, .error = {}};
    answerText = answer->text;
    if (!answer->done)
        return failure(answer->text);
    return {.outcome = HandoffOutcome::Delivered, .tooLong = {}, .error = {}};
}

HandoffRequest requestFromThisProcess(std::vector<std::string> links) {
    HandoffRequest request;
    request.links = std::move(links);
    for (const char* variable : {"XDG_ACTIVATION_TOKEN", "DESKTOP_STARTUP_ID"}) {
        const char* token = std::getenv(variable);
        if (token != nullptr && token[0] != '\0') {
            request.activationToken = token;
            break;
        }
    }
    request.senderChain = processChain(::getppid());
    return request;
}

int reportHandoff(const HandoffResult& result, std::size_t linkCount) {
    for (const std::size_t position : result.tooLong)
        std::fprintf(stderr,
                     "corvane: link %zu of %zu is too long to hand over to the running Corvane; "
                     "it was not opened.\n",
                     position + 1, linkCount);
    switch (result.outcome) {
    case HandoffOutcome::Delivered:
        return result.tooLong.empty() ? 0 : 1;
    case HandoffOutcome::NoInstance:
        std::fprintf(stderr, "corvane: Corvane is not running; the links were not opened.\n");
        return 1;
    case HandoffOutcome::Failed:
        break;
    }
    std::fprintf(stderr, "corvane: %s.\n", result.error.c_str());
    return 1;
}

} // namespace corvane::handoff
