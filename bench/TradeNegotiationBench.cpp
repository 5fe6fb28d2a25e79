// The trade negotiation on a headless 256 x 192 surface, its bundled layout installed by the
// start-up scan and shown through the real screen manager, for a trade of 6 + 6 distinct cards
// with a 60-message chat (one partner message asks for cash, so the scan shows its warning).
//
// BM_NegotiationLoad: the screen loaded again after a full unload (not timed): the layout built
// by the engine, then the screen's own fill. Wall time. Goal: under 1.5 ms of our code: the
// engine's and the screen's. What is not ours is small: in a perf record of this figure (samples
// under ZPScreen::loadAll, by the shared object they fell in) Mesa (swrast_dri, libLLVM, libglapi,
// the shaders' JIT code) had none, the kernel about 12 % (the pictures' file lookups: readlink,
// fstatat, openat; page faults), the C library and the allocator about 16 % between them.
// BM_NegotiationFill: the screen's own fill (didLoadAll) as a load runs it: on a layout freshly
// built with its fill held back, so nothing of a previous fill is kept (the chat's nodes, the
// labels' texts, the pictures shown): the offer read, the twelve slots with their rarity, print,
// need, owned and global-count views, the buttons and status, the chat's items of all 60
// messages with the scam scan of every partner message, and the nodes of those near the view
// (the rest are made as the chat scrolls: BM_NegotiationChatScrolled). Wall time.
// BM_NegotiationChat: the chat's share of it, built into the fresh layout's empty scroll area.
// BM_NegotiationChatScrolled: the chat scrolled through after a load, its steps alone or whole
// frames, against the chat made whole at the load (see there).
// BM_ContainsAnyWord / BM_LowerCaseFindBaseline: the scam list test of one message against a
// bare lower-case copy and find of each word. Goal: at most 2x the baseline.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "App/AppDelegate.h"
#include "GameConfiguration.h"
#include "Networking/ZPIdentityManager.h"
#include "Networking/ZPUserObject.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "ScreenBenchKit.h"
#include "SceneGraph/ZPTouchController.h"
#include "Screens/ZPScreenManager.h"
#include "Trading/TradeChat.h"
#include "Trading/TradeNegotiationScreen.h"
#include "Widgets/NodeScrollContainer.h"
#include "Widgets/ZPScrollMotion.h"

namespace trade_negotiation_bench {

using json = nlohmann::json;

constexpr int kWidth = 256;
constexpr int kHeight = 192;
constexpr int kMessages = 60;
const char* const kPlayer = "bench-player";

std::string cardKey(int i) { return "BenchCard" + std::to_string(i); }

// Twelve cards of one set in print, six owned by the player (two of them in the copies he gives).
bool putCards(ZPZephrinObjectManager* store)
{
    const auto row = [](json columns) {
        columns["isActive"] = "1";
        columns["productTarget"] = "128";
        columns["dateModified"] = "1";
        return columns;
    };
    bool stored = store->setRowValue(row({{"key", "BenchSet"},
                                          {"name", "Bench Set"},
                                          {"groupStartPrint", R"({"G1": 1614902400000})"},
                                          {"groupEndPrint", R"({"G1": 4102444800000})"}}),
                                     "KaloCollectableSets");
    for (int i = 0; i < 12; ++i) {
        stored = stored && store->setRowValue(row({{"key", cardKey(i)},
                                                   {"name", cardKey(i)},
                                                   {"rarity", std::to_string(i % 6)},
                                                   {"points", std::to_string(10 + 10 * i)},
                                                   {"isAward", i == 11 ? "1" : "0"},
                                                   {"setKey", "BenchSet"},
                                                   {"groupKey", "G1"},
                                                   {"variantKey", "Base"},
                                                   {"itemType", "KaloGun"},
                                                   {"itemKey", "AK-47"}}),
                                              "KaloCollectableCards");
        if (i >= 6)
            stored = stored && store->setRowValue(row({{"key", cardKey(i)}, {"card", cardKey(i)},
                                                       {"count", i % 2 == 0 ? "1" : "3"}, {"locked", "0"}}),
                                                  "KaloOwnedCollectableCards");
    }
    return stored;
}

// Chat lines of an ordinary length, alternating runs of the two sides.
std::vector<std::string> chatLines()
{
    std::vector<std::string> lines;
    for (int i = 0; i < kMessages; ++i)
        lines.push_back(i == 7 ? "I could also send you some cash for the rare one, how about it?"
                               : "Would you add one more card from that set? Line " + std::to_string(i));
    return lines;
}

std::shared_ptr<json> benchTrade()
{
    json partnerGives = json::array(), playerGives = json::array();
    for (int i = 0; i < 6; ++i) {
        partnerGives.push_back(cardKey(i));
        playerGives.push_back(cardKey(6 + i));
    }
    json stream = json::array();
    const std::vector<std::string> lines = chatLines();
    for (int i = 0; i < kMessages; ++i)
        stream.push_back(json{{(i / 3) % 2 == 0 ? "1" : "2", lines[static_cast<size_t>(i)]}});
    return std::make_shared<json>(json{{"userID_1", "bench-partner"}, {"userID_2", kPlayer},
                                       {"name_1", "Partner"},         {"name_2", "Player"},
                                       {"avatar_1", "Hydra"},         {"avatar_2", "Wolf"},
                                       {"points_1", 2100},            {"points_2", 40},
                                       {"status", "WAITING2"},        {"offer", json::array({partnerGives, playerGives}).dump()},
                                       {"textStream", stream.dump()}});
}

// The game's screen with its fill held back on request, so a figure can build the layout
// untimed and time the fill on it. Registered under the game's name before the game makes its
// own, so the screen manager and TradeNegotiationScreen::screen() use this one.
class HeldFillNegotiationScreen : public TradeNegotiationScreen {
public:
    bool holdFill = false;
    void didLoadAll() override
    {
        if (!holdFill)
            TradeNegotiationScreen::didLoadAll();
    }
};

struct NegotiationBench {
    zpbench::ScreenBenchKit kit;
    std::shared_ptr<HeldFillNegotiationScreen> screen;
    std::string error;
};

NegotiationBench& negotiationBench()
{
    static NegotiationBench b = [] {
        NegotiationBench made;
        made.error = made.kit.start(kWidth, kHeight, [] { setupProductManager(); });
        if (!made.error.empty())
            return made;
        if (!zptest::loadGameConfiguration(zptest::gameConfigurationDocument())) {
            made.error = "the configuration did not load";
            return made;
        }
        made.screen = std::make_shared<HeldFillNegotiationScreen>();
        made.screen->name = "TradeNegotiationScreen";
        ZPScreenManager::sharedManager()->registerScreen(made.screen, made.screen->name);
        if (TradeNegotiationScreen::screen() != made.screen.get()) {
            made.error = "the negotiation screen was not the bench's";
            return made;
        }
        ZPRow::resetProductTargetIndexForTesting();
        ZPIdentityManager::sharedManager()->switchToUser(std::make_shared<ZPUserObject>(kPlayer, "secret"));
        if (!putCards(ZPZephrinObjectManager::sharedManager()))
            made.error = "the card rows did not store";
        return made;
    }();
    return b;
}

// Drags the chat towards its oldest end a step a frame, as a steady finger does, until it stops
// at the top; the frames it took. With untimedDraw, the frames' drawing is left out of the
// state's time, so that only the steps (and what they make) are timed.
int scrollChatToTop(NegotiationBench& b, NodeScrollContainer& scroll, benchmark::State* untimedDraw = nullptr)
{
    const float step = 0.1f * scroll.getRenderBoundingRect().size.height;
    TouchInformation touch;
    touch.touchState = TouchInformation::TouchDown;
    scroll.touchEventWithTouchInfo(touch);
    int frames = 0;
    while (frames < 1000 && scroll.calculateAllowableScrollDeltaX(0.0f, -step).second != 0.0f) {
        touch.touchState = TouchInformation::TouchMove;
        touch.delta = zcore::Vec2(0.0f, -step / ZPScrollMotion::screenScaleFactor(scroll));
        scroll.touchEventWithTouchInfo(touch);
        if (untimedDraw)
            untimedDraw->PauseTiming();
        b.kit.frame();
        if (untimedDraw)
            untimedDraw->ResumeTiming();
        ++frames;
    }
    touch.touchState = TouchInformation::TouchUp;
    scroll.touchEventWithTouchInfo(touch);
    return frames;
}

// The screen shown with the trade, or what went wrong.
std::string showTrade(NegotiationBench& b, TradeNegotiationScreen* screen)
{
    TradeNegotiationScreen::showScreenForTrade(benchTrade(), [](bool) {});
    for (int i = 0; i < 30; ++i)
        b.kit.frame();
    if (!screen->isScreenLoaded() || screen->receivingCounts.size() != 6 || screen->givingCounts.size() != 6)
        return "the negotiation did not load its 6 + 6 cards";
    // The chat makes what is near its view; scrolled to its top it has made every bubble. A
    // fresh load, as a screen shown again may keep what an earlier run scrolled in.
    screen->forceFullUnload();
    screen->loadAll();
    auto scroll = std::dynamic_pointer_cast<NodeScrollContainer>(screen->nodeNamed("ChatScroll", false, nullptr));
    if (!scroll)
        return "the chat has no scroll area";
    const size_t atLoad = scroll->getAllDescendantsMatching("", "", "", "textleft", "", "").size();
    if (atLoad == 0 || atLoad >= static_cast<size_t>(kMessages / 2))
        return "the chat did not make only the bubbles near its view";
    scrollChatToTop(b, *scroll);
    if (scroll->getAllDescendantsMatching("", "", "", "textleft", "", "").size() != static_cast<size_t>(kMessages / 2))
        return "the chat did not build its bubbles";
    return "";
}

// The screen showing the trade; null, with the run skipped, when it did not show.
TradeNegotiationScreen* shownNegotiation(benchmark::State& state, NegotiationBench& b)
{
    TradeNegotiationScreen* screen = TradeNegotiationScreen::screen();
    const std::string shown = b.error.empty() ? showTrade(b, screen) : b.error;
    if (shown.empty())
        return screen;
    state.SkipWithError(shown.c_str());
    return nullptr;
}

void BM_NegotiationLoad(benchmark::State& state)
{
    NegotiationBench& b = negotiationBench();
    TradeNegotiationScreen* screen = shownNegotiation(state, b);
    if (!screen)
        return;
    for (auto _ : state) {
        // The unload is the hide's, not the load's.
        state.PauseTiming();
        screen->forceFullUnload();
        state.ResumeTiming();
        screen->loadAll();
    }
}
BENCHMARK(BM_NegotiationLoad)->Unit(benchmark::kMillisecond);

// Runs part of the screen's own work on a layout loaded untimed with its fill held back, as a
// load runs it right after the engine built the layout.
void timeOnFreshLayout(benchmark::State& state, void (TradeNegotiationScreen::*work)())
{
    NegotiationBench& b = negotiationBench();
    TradeNegotiationScreen* screen = shownNegotiation(state, b);
    if (!screen)
        return;
    for (auto _ : state) {
        state.PauseTiming();
        screen->forceFullUnload();
        b.screen->holdFill = true;
        screen->loadAll();
        b.screen->holdFill = false;
        state.ResumeTiming();
        (screen->*work)();
    }
    state.counters["messages"] = kMessages;
    state.counters["touches"] = static_cast<double>(screen->touchController->getTouchableObjects().size());
}

void BM_NegotiationFill(benchmark::State& state) { timeOnFreshLayout(state, &TradeNegotiationScreen::didLoadAll); }
BENCHMARK(BM_NegotiationFill)->Unit(benchmark::kMillisecond);

// The chat's share of the fill: the 60 messages' items, and the nodes of those near the view, in
// the empty scroll area.
void BM_NegotiationChat(benchmark::State& state) { timeOnFreshLayout(state, &TradeNegotiationScreen::populateChatBox); }
BENCHMARK(BM_NegotiationChat)->Unit(benchmark::kMillisecond);

// The chat scrolled from its newest end to its oldest after a load (not timed), a step of a tenth
// of its height a frame ("frames" of them): the first arg 0 with the items made as they come
// near the view, 1 with the chat made whole at the load (for comparison); the second arg 0 times
// the steps alone (the scroll and the items it makes), 1 the whole frames with their drawing.
// Wall time of the whole scroll.
void BM_NegotiationChatScrolled(benchmark::State& state)
{
    NegotiationBench& b = negotiationBench();
    TradeNegotiationScreen* screen = shownNegotiation(state, b);
    if (!screen)
        return;
    const float margin = screen->chatMargin;
    if (state.range(0) == 1)
        screen->chatMargin = 1.0e6f;
    int frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        screen->forceFullUnload();
        screen->loadAll();
        auto scroll = std::dynamic_pointer_cast<NodeScrollContainer>(screen->nodeNamed("ChatScroll", false, nullptr));
        state.ResumeTiming();
        if (!scroll) {
            state.SkipWithError("the chat has no scroll area");
            break;
        }
        frames += scrollChatToTop(b, *scroll, state.range(1) == 0 ? &state : nullptr);
    }
    screen->chatMargin = margin;
    state.counters["frames"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_NegotiationChatScrolled)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The money list, the longest of the three.
const std::vector<std::string> kWords = {"paypal",  "pay pal", "venmo",          "cash",
                                         "apple pay", "zelle", "dollars",        "money",
                                         "cashapp", "western union", "sell my account", "selling your account",
                                         "buy your account"};

void BM_ContainsAnyWord(benchmark::State& state)
{
    const std::vector<std::string> lines = chatLines();
    size_t found = 0;
    for (auto _ : state)
        for (const std::string& line : lines)
            found += containsAnyWord(line, kWords) ? 1 : 0;
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * lines.size()));
}
BENCHMARK(BM_ContainsAnyWord)->Unit(benchmark::kMicrosecond);

void BM_LowerCaseFindBaseline(benchmark::State& state)
{
    const std::vector<std::string> lines = chatLines();
    size_t found = 0;
    for (auto _ : state)
        for (const std::string& line : lines) {
            std::string lower = line;
            std::transform(lower.begin(), lower.end(), lower.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            for (const std::string& word : kWords)
                if (lower.find(word) != std::string::npos) {
                    ++found;
                    break;
                }
        }
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * lines.size()));
}
BENCHMARK(BM_LowerCaseFindBaseline)->Unit(benchmark::kMicrosecond);

}  // namespace trade_negotiation_bench
