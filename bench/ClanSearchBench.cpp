// The clan search tab taking a FindClan reply of 100 clans: each clan read into the screen's
// suggestions (the player's own clan among them, left out), then the viewer's reload
// transition, whose midpoint rebuilds the sections and fills the first screen of rows (name,
// counts, level badge, emblem, specialty images and touches). The screen over its bundled
// layout on a headless 256 x 192 surface with the real object store and node factory. Goal:
// under 4 ms in all, under 40 us a clan ("clan_time").

#include <benchmark/benchmark.h>

#include <cstdio>
#include <unordered_map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Product/ZPProductUserManager.h"
#include "BenchClanScreens.h"
#include "BenchJSON.h"
#include "Clans/ClanSearchScreen.h"
#include "Clans/KaloClanManager.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Widgets/NodeCollectionViewer.h"

namespace clan_search_bench {

using nlohmann::json;

constexpr int kClans = 100;
const char* const kOwnClan = "clan-007";
const std::vector<std::string> kSpecialties = {"Trading", "Ranges", "Collecting", "Contests", "Casual"};

void addRow(const std::string& table, const std::string& key)
{
    std::unordered_map<std::string, std::string> values = {{"key", key}, {"name", key}, {"dateModified", "1"},
                                                 {"isActive", "1"}, {"productTarget", "255"}};
    if (table == "KaloEmblemLayer") {
        values["layer"] = key.substr(0, key.find('_'));
        values["layerOffset"] = "0";
        values["rarity"] = key.substr(key.size() - 1);
        values["isFree"] = "0";
        values["versionAvailable"] = "1";
    }
    ZPZephrinObjectManager::sharedManager()->setRowValue(ZPRow(table, values));
}

// The reply text as the server sends it: varied names, levels, openness, one to three
// specialties and a three-layer emblem each.
std::string replyText()
{
    json clans = json::array();
    for (int i = 0; i < kClans; ++i) {
        char id[16];
        std::snprintf(id, sizeof id, "clan-%03d", i);
        json specialties = json::array();
        for (int s = 0; s <= i % 3; ++s)
            specialties.push_back(kSpecialties[static_cast<size_t>((i + s) % 5)]);
        clans.push_back({{"ID", id}, {"name", "Clan number " + std::to_string(i)}, {"tag", "T" + std::to_string(100 + i)},
                         {"bio", "A clan of the bench."}, {"XP", 250 * i}, {"periodXP", i}, {"lastPeriodXP", 2 * i},
                         {"period", 0}, {"lastPeriod", 0}, {"coins", i}, {"specialties", specialties},
                         {"minCP", (i * 37) % 900}, {"openness", i % 3}, {"area", "global"},
                         {"dateCreated", 1735689600000.0}, {"roleNames", {"Member", "Officer", "Co-Leader", "Leader"}},
                         {"emblem", {"Backing_Shield_" + std::to_string(i % 3), "Border_Ring_1", "Icon_Owl_" + std::to_string(i % 4)}},
                         {"leader", "leader-" + std::to_string(i)}, {"members", 1 + i % 50}});
    }
    return clans.dump();
}

struct ShownSearch {
    zpbench::ClanScreens screens;
    json reply;
    std::shared_ptr<NodeCollectionViewer> viewer;
    std::string error = "no GL context";
};

ShownSearch& shownSearch()
{
    static ShownSearch s = [] {
        ShownSearch made;
        zpbench::startClanScreens(made.screens);
        made.error = made.screens.error;
        if (!made.error.empty())
            return made;
        for (const std::string& key : kSpecialties)
            addRow("KaloClanSpecialties", key);
        for (int level = 0; level <= 30; ++level)
            addRow("KaloClanLevel", "Level" + std::to_string(level));
        for (int n = 0; n < 4; ++n) {
            addRow("KaloEmblemLayer", "Backing_Shield_" + std::to_string(n));
            addRow("KaloEmblemLayer", "Icon_Owl_" + std::to_string(n));
        }
        addRow("KaloEmblemLayer", "Border_Ring_1");
        made.reply = zpbench::parseJSON(replyText());
        ZPProductUserManager::sharedManager()->clan = kOwnClan;
        // Shown with suggestions already there, so the load sends no search of its own.
        ClanSearchScreen* search = ClanSearchScreen::screen();
        search->takeFindClanReply(made.reply);
        search->show();
        for (int i = 0; i < 60; ++i)
            zpbench::drawClanFrame(made.screens);
        made.viewer = search->collectionViewer;
        if (!search->isScreenActive() || !made.viewer || made.viewer->activeCells.empty())
            made.error = "the search tab did not load with its rows";
        else
            made.error.clear();
        return made;
    }();
    return s;
}

void BM_FindClanReplyToFirstRows(benchmark::State& state)
{
    ShownSearch& s = shownSearch();
    if (!s.error.empty()) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    ClanSearchScreen* search = ClanSearchScreen::screen();
    for (auto _ : state) {
        search->searchResults.clear();
        search->takeFindClanReply(s.reply);
        // Past the midpoint (the rebuild and the first rows), then to the end.
        s.viewer->advanceByTime(0.5f);
        s.viewer->advanceByTime(0.5f);
        benchmark::DoNotOptimize(s.viewer->activeCells.size());
    }
    state.counters["clan_time"] =
        benchmark::Counter(kClans, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["rows"] = static_cast<double>(s.viewer->activeCells.size());
    if (search->searchResults.size() != kClans - 1 || s.viewer->activeCells.empty())
        state.SkipWithError("the reply was not taken whole or no row shows");
}
BENCHMARK(BM_FindClanReplyToFirstRows)->Unit(benchmark::kMicrosecond);

}  // namespace clan_search_bench
