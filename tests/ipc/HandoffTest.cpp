// The hand-off's plain parts.
#include "handoff/LinkSocketPath.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

using namespace corvane::handoff;

namespace {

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
    for (const SocketEnvironment environment : {SocketEnvironment{nullptr, temp.c_str(), me},
                                                SocketEnvironment{"run", temp.c_str(), me},
                                                SocketEnvironment{open.c_str(), temp.c_str(), me}}) {
        EXPECT_EQ(linkSocketPath(FolderUse::Find, environment).value(), fallback + "/corvane-links");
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
        {"open to all", [](const std::string& f, const std::string&) { ::mkdir(f.c_str(), 0700), ::chmod(f.c_str(), 0777); }, me},
        {"readable by others", [](const std::string& f, const std::string&) { ::mkdir(f.c_str(), 0700), ::chmod(f.c_str(), 0755); }, me},
        {"sticky", [](const std::string& f, const std::string&) { ::mkdir(f.c_str(), 0700), ::chmod(f.c_str(), 01700); }, me},
        {"another user's", [](const std::string& f, const std::string&) { ::mkdir(f.c_str(), 0700); }, me + 1},
        {"a link to a private folder",
         [](const std::string& f, const std::string& s) {
             ::mkdir((s + "/elsewhere").c_str(), 0700);
             (void)!::symlink((s + "/elsewhere").c_str(), f.c_str());
         }, me},
        {"a file", [](const std::string& f, const std::string&) { std::fclose(std::fopen(f.c_str(), "w")); }, me},
    };
    for (const auto& c : cases) {
        ScratchFolder scratch;
        const std::string folder = scratch.path() + "/corvane-" + std::to_string(c.uid);
        c.plant(folder, scratch.path());
        for (const FolderUse use : {FolderUse::Find, FolderUse::Create}) {
            const auto path = linkSocketPath(use, {nullptr, scratch.path().c_str(), c.uid});
            ASSERT_FALSE(path.has_value()) << c.what;
            EXPECT_NE(path.error().find(folder), std::string::npos) << path.error();
        }
    }
}
