// The hand-off's plain parts: the command-line rules, the socket's place, the wire format, how
// a batch is split, and the process chain.
#include "handoff/HandoffClient.h"
#include "handoff/HandoffMessage.h"
#include "handoff/LinkArguments.h"
#include "handoff/LinkSocketPath.h"
#include "handoff/ProcessChain.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

using namespace corvane::handoff;

namespace {

std::vector<std::string> linksIn(std::vector<std::string_view> arguments) {
    std::vector<std::string> links;
    for (const std::size_t position : linkArgumentPositions(arguments))
        links.emplace_back(arguments[position]);
    return links;
}

// A folder of its own under the temporary folder, removed afterwards.
class ScratchFolder {
public:
    ScratchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "handoff-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
    }
    ~ScratchFolder() { std::filesystem::remove_all(path_); }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

} // namespace

// The application's CommandLine follows the same rules (app tests): a switch is never a link,
// no option takes a link for its value, and Qt is given only its own options.
TEST(LinkArguments, OnlyArgumentsThatCanBeLinks) {
    const struct {
        std::vector<std::string_view> arguments;
        std::vector<std::string> links;
        std::vector<std::size_t> qt;
    } cases[] = {
        {{"corvane"}, {}, {}},
        {{"corvane", "https://a.example/", "http://b.example/"},
         {"https://a.example/", "http://b.example/"}, {}},
        // After "--" everything is judged as a link, and what begins with "-" is refused there.
        {{"corvane", "--", "--gpu-launcher=/bin/false", "-platform", "not a link"},
         {"--gpu-launcher=/bin/false", "-platform", "not a link"}, {}},
        {{"corvane", "-new-window", "https://a.example/"}, {"https://a.example/"}, {}},
        {{"corvane", "-platform", "offscreen", "https://a.example/"}, {"https://a.example/"}, {1, 2}},
        {{"corvane", "--style", "fusion", "-reverse", "https://a.example/"},
         {"https://a.example/"}, {1, 2, 3}},
        // With "=" the value is inside the option; a trailing option with a value takes nothing.
        {{"corvane", "-platform=xcb", "https://a.example/", "-display"}, {"https://a.example/"}, {1}},
        {{"corvane", "-title", "-name", "x", "https://ü.example/"}, {"x", "https://ü.example/"},
         {1, 2}},
        // A link is nobody's value: the option goes unheard, Qt included.
        {{"corvane", "-name", "https://a.example/"}, {"https://a.example/"}, {}},
        {{"corvane", "-display", "mailto:a@example.com", "-platform", "xcb"},
         {"mailto:a@example.com"}, {3, 4}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(linksIn(c.arguments), c.links) << c.arguments.size() << " arguments";
        EXPECT_EQ(qtArgumentPositions(c.arguments), c.qt) << c.arguments.size() << " arguments";
    }
}

// Options are Corvane's own (help, version) or Qt's, with or without a value; any other is a
// mistake to tell, not a reason to open Settings. After "--" nothing is an option.
TEST(LinkArguments, UnknownOptionsAreFound) {
    const struct {
        std::vector<std::string_view> arguments;
        std::optional<std::string_view> unknown;
    } cases[] = {
        {{"corvane", "https://a.example/"}, std::nullopt},
        {{"corvane", "--help"}, std::nullopt},
        {{"corvane", "--version", "-h"}, std::nullopt},
        {{"corvane", "-platform", "offscreen", "--style=fusion", "-reverse", "https://a.example/"},
         std::nullopt},
        {{"corvane", "--foo"}, "--foo"},
        {{"corvane", "https://a.example/", "--hepl"}, "--hepl"},
        {{"corvane", "-platform", "--foo"}, std::nullopt},  // the value of -platform
        {{"corvane", "--", "--foo"}, std::nullopt},
        {{"corvane", "-"}, "-"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(unknownOption(c.arguments), c.unknown) << c.arguments.size() << " arguments";
}

// A settings command takes a file (never a link or an option for one) and nothing else: no link
// is quietly left unopened beside it.
TEST(LinkArguments, SettingsCommandsTakeAFileAndNothingElse) {
    const struct {
        std::vector<std::string_view> arguments;
        std::optional<SettingsCommand> command; // none: an error
    } cases[] = {
        {{"corvane", "--export-settings", "out.json"}, SettingsCommand{.file = "out.json"}},
        {{"corvane", "--export-settings=-"}, SettingsCommand{.file = "-"}},
        {{"corvane", "--import-settings", "in.json", "--replace", "-y"},
         SettingsCommand{.import = true, .file = "in.json", .replace = true, .yes = true}},
        {{"corvane", "--yes", "--import-settings=in.json"}, SettingsCommand{.import = true, .file = "in.json", .yes = true}},
        {{"corvane", "--export-settings"}, std::nullopt},
        {{"corvane", "--import-settings", "--replace"}, std::nullopt},
        {{"corvane", "--import-settings", "https://a.example/x.json"}, std::nullopt},
        {{"corvane", "--export-settings", "a", "https://a.example/"}, std::nullopt},
        {{"corvane", "--export-settings", "a", "--import-settings", "b"}, std::nullopt},
        {{"corvane", "--export-settings", "a", "--replace"}, std::nullopt},
        {{"corvane", "--export-settings", "a", "--", "b"}, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto command = settingsCommand(c.arguments);
        ASSERT_TRUE(command.has_value()) << c.arguments[1];
        ASSERT_EQ(command->has_value(), c.command.has_value()) << c.arguments.size() << " arguments";
        if (c.command) {
            EXPECT_EQ((*command)->import, c.command->import);
            EXPECT_EQ((*command)->file, c.command->file);
            EXPECT_EQ((*command)->replace, c.command->replace);
            EXPECT_EQ((*command)->yes, c.command->yes);
        }
    }
    const std::vector<std::string_view> links{"corvane", "https://a.example/", "--replace"};
    EXPECT_FALSE(settingsCommand(links).has_value());
}

// A host typed without its scheme is most likely that site; a path or a word is not.
TEST(LinkArguments, AHostWithoutSchemeSuggestsItsLink) {
    const struct {
        std::string_view argument;
        std::optional<std::string> link;
    } cases[] = {
        {"example.com", "https://example.com/"},
        {"www.example.com/a?b=1", "https://www.example.com/a?b=1"},
        {"relative/path", std::nullopt},
        {"word", std::nullopt},
        {".hidden", std::nullopt},
        {"example.", std::nullopt},
        {"-example.com", std::nullopt},
        {"exa mple.com", std::nullopt},
        {"ex\x1b[2Jample.com", std::nullopt},
        {"/etc/hosts", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(likelyLink(c.argument), c.link) << c.argument;
}

TEST(LinkArguments, MayBeALinkOnlyWithASchemeAndNoControlCharacters) {
    const struct {
        std::string_view argument;
        bool mayBe;
    } cases[] = {
        {"https://a.example/", true},
        {"mailto:a@example.com", true},
        {"web+x.y-z:1", true},
        {"relative/path", false},
        {"index.html", false},
        {"/srv/a.html", false},
        {"", false},
        {":nothing", false},
        {"1http://a.example/", false},
        {"a b:c", false},
        {"https://a.example/\n", false},
        {"https://a.example/\x7f", false},
        // A port is a number a link can have, after a host; the instance refuses the rest,
        // where nobody would hear of it.
        {"https://a.example:8080/", true},
        {"https://a.example:/", true},
        {"HTTPS:\\\\a.example:443\\x", true},
        {"https://[::1]:443/", true},
        {"https://u:p@a.example:99/", true},
        {"https://a.example:99999/", false},
        {"https://a.example:65536", false},
        {"https://a.example:8o/", false},
        {"https:a.example:-1", false},
        {"https://[::1]:70000/", false},
        {"https://:80/", false},
        {"https://", false},
        {"https:///path", true}, // the host is "path", as browsers read it
        {"https://u@/", false},
        {"ftp://a.example:21x/", false},
        {"ssh://a.example:99999", false},
        {"ssh://a.example:22", true},
        {"mailto:a@example.com:99999", true}, // no host and port in such a link
        {"file:///etc/hosts", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mayBeLink(c.argument), c.mayBe) << c.argument;
}

// Bytes that are no UTF-8 are percent-encoded, as browsers encode them, and never replaced;
// valid UTF-8 stays as it is.
TEST(LinkArguments, BytesThatAreNoUtf8ArePercentEncoded) {
    const struct {
        std::string_view bytes;
        std::string_view text;
    } cases[] = {
        {"https://a.example/caf\xc3\xa9?q=\xf0\x9f\x98\x80", "https://a.example/caf\xc3\xa9?q=\xf0\x9f\x98\x80"},
        {"https://a.example/caf\xe9", "https://a.example/caf%E9"},
        {"https://a.example/\xff\xfe", "https://a.example/%FF%FE"},
        {"https://a.example/\xc0\xaf", "https://a.example/%C0%AF"},         // overlong
        {"https://a.example/\xed\xa0\x80", "https://a.example/%ED%A0%80"}, // a surrogate
        {"https://a.example/\xf4\x90\x80\x80", "https://a.example/%F4%90%80%80"},
        {"https://a.example/\xe2\x82", "https://a.example/%E2%82"},          // cut short
        {"https://a.example/\xe2\x82x\xe2\x82\xac", "https://a.example/%E2%82x\xe2\x82\xac"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(percentEncodeInvalidUtf8(c.bytes), c.text) << c.text;
}

TEST(LinkSocketPath, TheRuntimeFolderWhenItIsPrivateElseAFolderOfOurOwnInTheTemporaryFolder) {
    ScratchFolder scratch;
    const std::string runtime = scratch.path() + "/run";
    const std::string temp = scratch.path() + "/tmp";
    ASSERT_EQ(::mkdir(runtime.c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(temp.c_str(), 01777), 0);
    ASSERT_EQ(::chmod(temp.c_str(), 01777), 0);
    const uid_t me = ::getuid();
    const std::string fallback = temp + "/corvane-" + std::to_string(me);

    EXPECT_EQ(linkSocketPath(FolderUse::Find, {runtime.c_str(), temp.c_str(), me}).value(),
              runtime + "/corvane-links");
    // Not usable: unset, relative, open to others, another user's (below: we are someone else).
    const std::string open = scratch.path() + "/open";
    ASSERT_EQ(::mkdir(open.c_str(), 0755), 0);
    ASSERT_EQ(::chmod(open.c_str(), 0755), 0);
    for (const SocketEnvironment environment :
         {SocketEnvironment{nullptr, temp.c_str(), me}, SocketEnvironment{"run", temp.c_str(), me},
          SocketEnvironment{open.c_str(), temp.c_str(), me}}) {
        EXPECT_EQ(linkSocketPath(FolderUse::Find, environment).value(),
                  fallback + "/corvane-links");
    }
    // The client makes nothing; the instance makes the folder, private.
    EXPECT_FALSE(std::filesystem::exists(fallback));
    EXPECT_EQ(linkSocketPath(FolderUse::Find, {runtime.c_str(), temp.c_str(), me + 1}).value(),
              temp + "/corvane-" + std::to_string(me + 1) + "/corvane-links");
    ::umask(077);
    EXPECT_EQ(linkSocketPath(FolderUse::Create, {nullptr, temp.c_str(), me}).value(),
              fallback + "/corvane-links");
    ::umask(022);
    struct stat info {};
    ASSERT_EQ(::lstat(fallback.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    EXPECT_TRUE(linkSocketPath(FolderUse::Create, {nullptr, temp.c_str(), me}).has_value())
        << "our own folder is used again";
}

// A folder planted where ours would be is refused, by the client and the instance alike.
TEST(LinkSocketPath, APlantedFolderIsRefused) {
    const uid_t me = ::getuid();
    const struct {
        const char* what;
        void (*plant)(const std::string& folder, const std::string& scratch);
        uid_t uid; // the user Corvane runs as
    } cases[] = {
        {"open to all",
         [](const std::string& f, const std::string&) {
             ::mkdir(f.c_str(), 0700), ::chmod(f.c_str(), 0777);
         },
         me},
        {"readable by others",
         [](const std::string& f, const std::string&) {
             ::mkdir(f.c_str(), 0700), ::chmod(f.c_str(), 0755);
         },
         me},
        {"sticky",
         [](const std::string& f, const std::string&) {
             ::mkdir(f.c_str(), 0700), ::chmod(f.c_str(), 01700);
         },
         me},
        {"another user's",
         [](const std::string& f, const std::string&) { ::mkdir(f.c_str(), 0700); }, me + 1},
        {"a link to a private folder",
         [](const std::string& f, const std::string& s) {
             ::mkdir((s + "/elsewhere").c_str(), 0700);
             (void)!::symlink((s + "/elsewhere").c_str(), f.c_str());
         },
         me},
        {"a file",
         [](const std::string& f, const std::string&) { std::fclose(std::fopen(f.c_str(), "w")); },
         me},
    };
    for (const auto& c : cases) {
        ScratchFolder scratch;
        const std::string folder = scratch.path() + "/corvane-" + std::to_string(c.uid);
        c.plant(folder, scratch.path());
        for (const FolderUse use : {FolderUse::Find, FolderUse::Create}) {
            const auto path = linkSocketPath(use, {nullptr, scratch.path().c_str(), c.uid});
            ASSERT_FALSE(path.has_value()) << c.what;
            // Every hand-off stops here until someone acts: the message says how to recover.
            EXPECT_NE(path.error().find("remove " + folder), std::string::npos) << path.error();
            EXPECT_NE(path.error().find("set XDG_RUNTIME_DIR"), std::string::npos) << path.error();
        }
    }
}

TEST(HandoffMessage, ReadsBackWhatItWrites) {
    const HandoffMessage messages[] = {
        {newHandoffId(),
         "token-1",
         {4242, 17, 1},
         {"https://a.example/?q=1", std::string("\0\xff\n", 3), ""}},
        {newHandoffId(), "", {}, {}},
        {newHandoffId(), "token-2", {4242}, {}, true},
    };
    for (const HandoffMessage& message : messages) {
        const std::string bytes = encodeMessage(message);
        const auto length = readHeader(bytes);
        ASSERT_TRUE(length.has_value());
        ASSERT_EQ(headerBytes + *length, bytes.size());
        EXPECT_EQ(decodeBody(std::string_view(bytes).substr(headerBytes)), message);
        EXPECT_EQ(decodeAck(encodeAck(message.id)), message.id);
    }
    EXPECT_NE(messages[0].id, messages[1].id);
    // The flags end the body when sent; an unknown flag, or bytes that are no whole flags word,
    // refuse the message rather than being ignored.
    std::string body = encodeMessage(messages[2]).substr(headerBytes);
    body.back() = '\x02';
    EXPECT_EQ(decodeBody(body), std::unexpected(WireError::Malformed));
    EXPECT_EQ(decodeBody(encodeMessage(messages[1]).substr(headerBytes) + std::string(2, '\0')),
              std::unexpected(WireError::Malformed));
    // Not an ack: short, another version.
    const std::string ack = encodeAck(messages[0].id);
    EXPECT_FALSE(decodeAck("ok").has_value());
    EXPECT_FALSE(decodeAck(std::string(4, '\0') + ack.substr(4)).has_value());
}

TEST(HandoffMessage, SettingsAndTheirAnswersReadBackAndAnythingElseIsRefused) {
    const SettingsMessage message{newHandoffId(), ImportStep::Apply, true, std::string("{\"a\": 1}\0\xff", 11)};
    const std::string bytes = encodeSettingsMessage(message);
    const auto header = readMessageHeader(bytes);
    ASSERT_TRUE(header.has_value());
    EXPECT_EQ(header->kind, MessageKind::Settings);
    ASSERT_EQ(headerBytes + header->bodyBytes, bytes.size());
    EXPECT_EQ(decodeSettingsBody(std::string_view(bytes).substr(headerBytes)), message);
    // Not a link message: the links' reader refuses it.
    EXPECT_FALSE(readHeader(bytes).has_value());

    const SettingsAnswer answers[] = {{message.id, true, "Site rules: 1 added\n  + a.example"}, {message.id, false, ""}};
    for (const SettingsAnswer& answer : answers) {
        const std::string encoded = encodeSettingsAnswer(answer);
        const auto length = readAnswerHeader(encoded);
        ASSERT_TRUE(length.has_value());
        ASSERT_EQ(headerBytes + *length, encoded.size());
        EXPECT_EQ(decodeSettingsAnswerBody(std::string_view(encoded).substr(headerBytes)), answer);
    }

    const std::string body = bytes.substr(headerBytes);
    const auto withNumberAt = [](std::string text, std::size_t at, std::uint32_t value) {
        text[at] = char(value >> 24), text[at + 1] = char(value >> 16), text[at + 2] = char(value >> 8), text[at + 3] = char(value);
        return text;
    };
    const struct {
        const char* what;
        std::string body;
    } refused[] = {
        {"an unknown step", withNumberAt(body, 16, 2)},
        {"an unknown mode", withNumberAt(body, 20, 2)},
        {"settings longer than the body", withNumberAt(body, 24, 1000)},
        {"bytes after the settings", body + 'x'},
        {"no settings at all", body.substr(0, 24)},
    };
    for (const auto& c : refused)
        EXPECT_EQ(decodeSettingsBody(c.body), std::unexpected(WireError::Malformed)) << c.what;
    EXPECT_EQ(readMessageHeader(withNumberAt(bytes, 4, std::uint32_t(maxSettingsBodyBytes + 1))),
              std::unexpected(WireError::TooLong));
    EXPECT_EQ(readMessageHeader(withNumberAt(bytes, 0, 4)), std::unexpected(WireError::UnknownVersion));
    // A link message's ack is no answer.
    EXPECT_FALSE(readAnswerHeader(encodeAck(message.id)).has_value());
}

TEST(MessagePlan, SplitsABatchToFitAndRefusesOnlyLinksTooLongAlone) {
    // 16 id + 4 token + 4 chain + 4 count = 28 bytes before the links; each link adds 4 + its size.
    const std::string ten(10, 'x');  // 14 bytes
    const std::string huge(80, 'y'); // 84: over the limit of 100 alone
    HandoffRequest request;
    request.links = {ten, ten, ten, ten, ten, huge, ten, ten, ten, ten, ten, ten};
    const MessagePlan plan = planMessages(request, 100);
    const std::vector<std::vector<std::size_t>> expected{{0, 1, 2, 3, 4}, {6, 7, 8, 9, 10}, {11}};
    EXPECT_EQ(plan.messages, expected);
    EXPECT_EQ(plan.tooLong, std::vector<std::size_t>{5});

    // No links: one empty message, the request to come forward; a token and chain count too.
    EXPECT_EQ(planMessages({}).messages, std::vector<std::vector<std::size_t>>{{}});
    request = {{ten, ten}, std::string(40, 't'), {1, 2}};
    EXPECT_EQ(planMessages(request, 100).messages,
              (std::vector<std::vector<std::size_t>>{{0}, {1}}));
}

TEST(ProcessChain, ReadsTheParentAfterTheLastParenthesis) {
    const struct {
        std::string_view line;
        std::optional<std::int64_t> parent;
    } cases[] = {
        {"123 (bash) S 45 123 123 0", 45}, {"123 (a) b) (c) R 7 1 1", 7},
        {"123 (with space) S 1", 1},       {"123 (x) S", std::nullopt},
        {"123 (x) S -", std::nullopt},     {"123 (x) S 12abc 1", std::nullopt},
        {"garbage", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parentInStatLine(c.line), c.parent) << c.line;

    const std::vector<std::int64_t> chain = processChain(::getpid());
    ASSERT_GE(chain.size(), 2u);
    EXPECT_EQ(chain[0], ::getpid());
    EXPECT_EQ(chain[1], ::getppid());
    EXPECT_LE(processChain(::getpid(), 2).size(), 2u);
    EXPECT_TRUE(processChain(1).empty());
}
