#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/Host/HostScript.h"
#include "Platform/Host/HostServices.h"

namespace {

// A journal as full as memory keeps it, of records like a run's (a screen shown, its frame and
// time), and one more record each refresh.
std::shared_ptr<zhost::IJournal> fullJournal()
{
    std::shared_ptr<zhost::IJournal> journal = zhost::makeLinuxJournal();
    for (std::size_t i = 0; i < zhost::kJournalMemoryLimit; ++i)
        journal->append({{"event", "screen.shown"}, {"screen", "Screen" + std::to_string(i % 40)}, {"frame", i}, {"t", i / 60.0}});
    return journal;
}

nlohmann::json refreshRecord(std::uint64_t refresh)
{
    return {{"event", "screen.hidden"}, {"screen", "Popup"}, {"frame", refresh}, {"t", refresh / 60.0}};
}

// A refresh of a script held by an await not met yet: the refresh's record and the look at the
// journal. Argument: 1 for an await-next, 0 for an await.
void BM_AwaitingRefresh(benchmark::State& state)
{
    zhost::Services services;
    services.journal = fullJournal();
    const std::shared_ptr<zhost::IJournal> journal = services.journal;
    zhost::installForTest(std::move(services));
    std::string error;
    const std::unique_ptr<zhost::HostScript> script =
        zhost::HostScript::parse(state.range(0) ? "@1 await-next never.written\n" : "@1 await never.written\n", error);
    if (!script) {
        state.SkipWithError(error.c_str());
        return;
    }
    std::uint64_t refresh = 1;
    script->pollEvents(refresh);
    for (auto _ : state) {
        journal->append(refreshRecord(++refresh));
        script->pollEvents(refresh);
    }
    if (script->played() != 0)
        state.SkipWithError("the await was met");
}
BENCHMARK(BM_AwaitingRefresh)->Arg(0)->Arg(1);

// What each such refresh cost while an await copied the whole journal to look at it: the same
// record, a copy of every kept record and a look at each.
void BM_WholeJournalRefresh(benchmark::State& state)
{
    const std::shared_ptr<zhost::IJournal> journal = fullJournal();
    std::uint64_t refresh = 1;
    std::size_t found = 0;
    for (auto _ : state) {
        journal->append(refreshRecord(++refresh));
        for (const nlohmann::json& record : journal->records())
            found += record.value("event", "") == "never.written";
    }
    benchmark::DoNotOptimize(found);
}
BENCHMARK(BM_WholeJournalRefresh);

}  // namespace
