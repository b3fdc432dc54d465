// A stand-in browser for the whole-process benchmark: it appends the wall-clock time at which it
// started (microseconds) and its arguments to the file named by BENCH_BROWSER_LOG, one launch per
// line, and exits. Plain libc, so what it costs to start is what exec costs.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

int main(int argc, char** argv) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const char* log = std::getenv("BENCH_BROWSER_LOG");
    if (log == nullptr)
        return 2;
    std::string line = std::to_string(now.tv_sec * 1000000LL + now.tv_nsec / 1000);
    for (int i = 1; i < argc; ++i) {
        line += '\t';
        line += argv[i];
    }
    line += '\n';
    // One write of the whole line with O_APPEND: launches that overlap never interleave.
    const int fd = ::open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return 1;
    const bool written = ::write(fd, line.data(), line.size()) == ssize_t(line.size());
    ::close(fd);
    return written ? 0 : 1;
}
