// The news feed and the knowledge base on a headless 256 x 192 surface, their bundled layouts
// installed by the start-up scan, over 2,000 articles in "KaloNews".
//
// BM_CountUnreadNews: the home badge's count (published after the last read time, before now,
// active), asked again as every home load asks it; each ask walks the index over the unread
// articles. BM_BareCount: a plain "Select count(*)" of the same table through the same query
// path, which SQLite answers without a walk: the floor of the query path alone.
// BM_CountUnreadNewsCounted: the same count with the last read time moved before every ask (the
// cost of a home load after news arrive or are read). Goal for both counts: under 0.5 ms.
//
// BM_ShowNewsItem: one article's content built on the loaded screen: header, web image, two
// cards, body and three survey buttons (five blocks). Goal: under 2 ms.
//
// BM_ParseSections200: the knowledge base's "Sections" template of 20 sections and 200 topics
// read into its lists. Goal: under 0.5 ms.
#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <utility>

#include <nlohmann/json.hpp>

#include "App/AppDelegate.h"
#include "Networking/ZPSynchedTimeManager.h"
#include "Platform/ZPEnvironmentManager.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Profile/KnowledgeBaseScreen.h"
#include "Profile/NewsFeedScreen.h"
#include "ScreenBenchKit.h"

namespace news_feed_bench {

constexpr int kArticles = 2000;

bool putArticles(ZPZephrinObjectManager* store)
{
    const double now = ZPSynchedTimeManager::sharedManager()->getServerTimeInSeconds() * 1000.0;
    for (int i = 0; i < kArticles; ++i) {
        std::unordered_map<std::string, std::string> row = {
            {"key", "News" + std::to_string(i)},
            {"isActive", i % 10 == 0 ? "0" : "1"},
            {"productTarget", "255"},
            {"dateModified", "1"},
            {"datePublished", std::to_string(static_cast<long long>(now) - (i + 1) * 60000LL)},
            {"headlineShort", "Article " + std::to_string(i)},
            {"headline", "The headline of article " + std::to_string(i)},
            {"body", "A first paragraph of the article.\\nA second paragraph, a little longer than the first."},
            {"webImageWidthPercent", "80"},
            {"imageWidth", "1024"},
            {"imageHeight", "512"},
            {"cards", R"(["DemoAK47Common", "DemoM4Uncommon"])"},
            {"buttons", R"(["Yes", "No", "Maybe"])"},
            {"buttonPrompt", "Cast your vote"},
            {"surveyKey", "Survey" + std::to_string(i)}};
        if (!store->setRowValue(ZPRow("KaloNews", std::move(row))))
            return false;
    }
    return true;
}

struct NewsBench {
    zpbench::ScreenBenchKit kit;
    std::string error;
};

NewsBench& newsBench()
{
    static NewsBench b = [] {
        NewsBench made;
        made.error = made.kit.start(256, 192, [] { setupProductManager(); });
        if (!made.error.empty())
            return made;
        ZPRow::resetProductTargetIndexForTesting();
        if (!putArticles(ZPZephrinObjectManager::sharedManager()))
            made.error = "the articles did not store";
        return made;
    }();
    return b;
}

void BM_CountUnreadNews(benchmark::State& state)
{
    NewsBench& b = newsBench();
    if (!b.error.empty()) {
        state.SkipWithError(b.error.c_str());
        return;
    }
    int unread = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(unread = NewsFeedScreen::screen()->countUnreadNews());
    state.counters["unread"] = unread;
}
BENCHMARK(BM_CountUnreadNews)->Unit(benchmark::kMicrosecond);

void BM_CountUnreadNewsCounted(benchmark::State& state)
{
    NewsBench& b = newsBench();
    if (!b.error.empty()) {
        state.SkipWithError(b.error.c_str());
        return;
    }
    ZPEnvironmentManager* settings = ZPEnvironmentManager::sharedManager();
    int unread = 0;
    double lastRead = 0;
    for (auto _ : state) {
        // Both times lie before every article, so the count stays the same.
        lastRead = lastRead == 0 ? 1 : 0;
        settings->setData<double>(lastRead, NewsFeedScreen::lastReadTimeKey, 2);
        benchmark::DoNotOptimize(unread = NewsFeedScreen::screen()->countUnreadNews());
    }
    settings->removeAllDataForKey(NewsFeedScreen::lastReadTimeKey);
    state.counters["unread"] = unread;
}
BENCHMARK(BM_CountUnreadNewsCounted)->Unit(benchmark::kMicrosecond);

void BM_BareCount(benchmark::State& state)
{
    NewsBench& b = newsBench();
    if (!b.error.empty()) {
        state.SkipWithError(b.error.c_str());
        return;
    }
    std::size_t rows = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(rows = ZPZephrinObjectManager::sharedManager()
                                            ->getPackagesForTypeWithRawSQL("KaloNews", "Select count(*) as count from KaloNews")
                                            .size());
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_BareCount)->Unit(benchmark::kMicrosecond);

void BM_ShowNewsItem(benchmark::State& state)
{
    NewsBench& b = newsBench();
    NewsFeedScreen* screen = NewsFeedScreen::screen();
    if (b.error.empty()) {
        screen->showWithTransition(ZPTransitionType::LayDown);
        for (int i = 0; i < 90; ++i)
            b.kit.frame();
        if (!screen->isScreenLoaded() || screen->newsItems.empty())
            b.error = "the news feed did not come up";
    }
    if (!b.error.empty()) {
        state.SkipWithError(b.error.c_str());
        return;
    }
    const ZPRow row = screen->newsItems.front();
    for (auto _ : state)
        screen->showNewsItem(row);
    state.counters["buttons"] = static_cast<double>(screen->shownButtons.size());
    state.counters["webImage"] = screen->nodeNamed("NewWebImageContainer", false, nullptr) ? 1 : 0;
}
BENCHMARK(BM_ShowNewsItem)->Unit(benchmark::kMicrosecond);

void BM_ParseSections200(benchmark::State& state)
{
    NewsBench& b = newsBench();
    if (!b.error.empty()) {
        state.SkipWithError(b.error.c_str());
        return;
    }
    nlohmann::json sections = nlohmann::json::array();
    for (int s = 0; s < 20; ++s) {
        nlohmann::json topics = nlohmann::json::array();
        for (int t = 0; t < 10; ++t)
            topics.push_back("Topic number " + std::to_string(s * 10 + t));
        sections.push_back({{"Section " + std::to_string(s), topics}});
    }
    KnowledgeBaseScreen* screen = KnowledgeBaseScreen::screen();
    for (auto _ : state) {
        screen->pendingTopic = "Topic number 150";
        screen->parseSectionsFrom(sections);
    }
    state.counters["topics"] = static_cast<double>(screen->topicTitles.size());
}
BENCHMARK(BM_ParseSections200)->Unit(benchmark::kMicrosecond);

}  // namespace news_feed_bench
