// How long a click's hand-off takes while connections that send nothing crowd the instance's
// socket: the real client against the LinkServer, behind as many idle connections as the
// argument says (each held up to the default five seconds if nothing made room).
#include "IpcTestSupport.h"
#include "TestLog.h"
#include "handoff/HandoffClient.h"
#include "platform/ipc/LinkServer.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include <sys/resource.h>

using namespace corvane;
using namespace corvane::testing_ipc;
using namespace Qt::StringLiterals;

namespace {

void ClickBehindIdleConnections(benchmark::State& state) {
    // The idle connections' own ends are descriptors of this process too.
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);

    QTemporaryDir dir;
    const QString path = dir.filePath(u"links"_s);
    LinkServer server(path, testLog());
    if (server.listen() != LinkServer::Listen::Listening)
        return state.SkipWithError("the server does not listen");
    int received = 0;
    QObject::connect(&server, &LinkServer::linkReceived, [&] { ++received; });
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<std::unique_ptr<RawConnection>> idle;
        for (int i = 0; i < state.range(0); ++i) {
            idle.push_back(std::make_unique<RawConnection>(path));
            if (!idle.back()->connected())
                return state.SkipWithError("can't open the idle connections");
        }
        state.ResumeTiming();
        const auto result = handOffServing(path, {{"https://clicked.example/"}, "", {}},
                                           {.timeout = 120s});
        if (result.outcome != handoff::HandoffOutcome::Delivered)
            return state.SkipWithError(result.error.c_str());
        state.PauseTiming();
        idle.clear();
        serveFor(200ms); // the server sees them go before the next round
        state.ResumeTiming();
    }
    state.counters["links"] = received;
}
BENCHMARK(ClickBehindIdleConnections)
    ->Arg(0)
    ->Arg(100)
    ->Arg(1060)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
