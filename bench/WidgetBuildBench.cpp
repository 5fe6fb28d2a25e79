// Building the chat widgets of a screen on a headless 256 x 192 surface with the bundled fonts
// and menu packages: each item made the way a screen's fill makes it, one createAndLoad of a
// copy of its template under a scroll container, the template's Y and text set per item.
// Figures (CPU time of the builds; emptying the container in between is not timed):
//   BM_NineSliceBubbles   60 nine-slice bubbles of the trade chat's template (600 x 110).
//   BM_MultiLineTexts     60 multi-line texts of chat length (30 points, wrapped at 520).
//   BM_TextLabels         60 single-line name labels.
//   BM_ChatWidgets        the 60 bubbles and 60 texts interleaved, as a chat of 60 messages.
//   BM_LayoutButtons      the 14 buttons of the trade negotiation's layout (nine-slice background,
//                         text, touch area), made as a layout makes them (the factory's "Button",
//                         then onClusterLoaded) under a node of a controller new to each build,
//                         as after a full unload; its packages are loaded before the timing.
// The bubble figures count the bubbles per build whose drawing node was copied from a kept one.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "App/AppDelegate.h"
#include "BenchGL.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Rendering/ZPOpenGLManager.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/ZPNodeController.h"
#include "SceneGraph/ZPNodeFactory.h"
#include "Widgets/NodeButton.h"
#include "Widgets/NodeNineSprite.h"
#include "Widgets/NodeScrollContainer.h"
#include "Widgets/NodeTextLabel.h"
#include "Widgets/NodeTextMultiLine.h"

namespace widget_build_bench {

using json = nlohmann::json;

constexpr int kWidth = 256;
constexpr int kHeight = 192;
constexpr int kItems = 60;

json bubbleTemplate(bool mine)
{
    json data = json::parse(R"({"Type": "NineSprite",
        "NineSprites": ["button_TL", "button_TC", "button_TR", "button_CL", "button_CC", "button_CR",
                        "button_BL", "button_BC", "button_BR"],
        "NineSpriteWidth": 600, "NineSpriteHeight": 110,
        "Transformation": {"Position": {"X": 40, "Y": 0, "Z": 2}, "Offset": {"X": 0, "Y": 55, "Z": 0}}})");
    data["Color"] = mine ? json{{"R", 0.25}, {"G", 0.45}, {"B", 0.8}, {"A", 1}}
                         : json{{"R", 0.35}, {"G", 0.35}, {"B", 0.4}, {"A", 1}};
    return data;
}

json textTemplate()
{
    return json::parse(R"({"Type": "TextMultiLine", "Text": "", "FontSize": 30, "LayerField": 0.01,
        "MaxLength": 520, "TextAlignment": 0, "Transformation": {"Position": {"X": -220, "Y": 0, "Z": 3}}})");
}

json labelTemplate()
{
    return json::parse(R"({"Type": "TextLabel", "Text": "", "FontSize": 24, "TextAlignment": 0,
        "Transformation": {"Position": {"X": -300, "Y": 0, "Z": 3}}})");
}

// Chat lines of an ordinary length: one to three lines at the chat's width.
std::string chatLine(int i)
{
    static const char* const lines[] = {
        "Would you add one more card from that set?",
        "I could also send you some cash for the rare one, how about it? It is the last one I need.",
        "Deal.",
        ("Not sure yet, the print run of that card was small and I would like to keep it for a while longer "
         "unless you can add the gold variant from the winter set as well."),
    };
    return std::string(lines[i % 4]) + " #" + std::to_string(i);
}

json placed(const json& pattern, float y, const char* key = nullptr, const std::string& value = std::string())
{
    json data = pattern;
    data["Transformation"]["Position"]["Y"] = y;
    if (key)
        data[key] = value;
    return data;
}

struct Scene {
    std::unique_ptr<zptest::TempHome> home;
    std::unique_ptr<zptest::HeadlessGL> gl;
    std::shared_ptr<ZPNodeController> controller;
    std::shared_ptr<ZPOpenGLTransformation> camera;
    std::shared_ptr<NodeScrollContainer> scroll;
    json bubbles[2];
    json text;
    json label;
    bool ok = false;
};

Scene& scene()
{
    static Scene s = [] {
        Scene made;
        setupProductManager();
        ZPOpenGLManager* gl = zpbench::startHeadlessGL(made.home, made.gl, kWidth);
        if (!gl)
            return made;
        gl->UpdateHardwareScreenScale(1.0f, kWidth, kHeight);
        gl->loadShaders();
        ZPZephrinObjectManager* store = ZPZephrinObjectManager::sharedManager();
        store->initialize();
        for (int waited = 0; !ZPZephrinObjectManager::hasInitialized() && waited < 4000; ++waited)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));

        made.controller = ZPNodeController::createNodeController();
        made.camera = std::make_shared<ZPOpenGLTransformation>(
            zcore::Rect(-kWidth / 2.0f, -kHeight / 2.0f, kWidth, kHeight), 0.0f, 0.0f, false, false);
        made.camera->setViewportSize(zcore::Size(kWidth, kHeight));
        made.controller->setTransform(made.camera);
        gl->setStartThreadState();

        const json scrollData = json::parse(R"({"Dimensions": {"Width": 800, "Height": 1100},
            "SpriteMapBaseResourceID": "KaloMenu+Default"})");
        made.scroll = std::dynamic_pointer_cast<NodeScrollContainer>(ZPNodeFactory::sharedManager()->createNode(
            "ScrollContainer", scrollData, "ChatScroll", nullptr, "", "", made.controller->getRootNode()));
        if (!made.scroll)
            return made;
        made.scroll->onClusterLoaded();
        made.bubbles[0] = bubbleTemplate(false);
        made.bubbles[1] = bubbleTemplate(true);
        made.text = textTemplate();
        made.label = labelTemplate();
        // One box and one text built and drawn first: the textures and packages are in the caches,
        // as they are when a screen fills its chat.
        auto box = ZPNodeFactory::createAndLoad<NodeNineSprite>("warm", made.scroll, placed(made.bubbles[0], 0));
        auto text =
            ZPNodeFactory::createAndLoad<NodeTextMultiLine>("warm", made.scroll, placed(made.text, 0, "Text", "Hi"));
        made.camera->applyOpenGLTransformation();
        made.controller->render();
        gl->flushSpriteBatch();
        made.ok = box && box->getIsSetUp() && text && text->getLines().size() == 1;
        made.scroll->removeAllChildren();
        return made;
    }();
    return s;
}

enum class Build { Bubbles, Texts, Labels, Chat };

void buildItems(Scene& s, Build build)
{
    float y = 0.0f;
    for (int i = 0; i < kItems; ++i) {
        const bool mine = (i / 3) % 2 == 1;
        if (build == Build::Bubbles || build == Build::Chat)
            benchmark::DoNotOptimize(ZPNodeFactory::createAndLoad<NodeNineSprite>(
                mine ? "backgroundright" : "backgroundleft", s.scroll, placed(s.bubbles[mine ? 1 : 0], y)));
        if (build == Build::Texts || build == Build::Chat)
            benchmark::DoNotOptimize(ZPNodeFactory::createAndLoad<NodeTextMultiLine>(
                mine ? "textright" : "textleft", s.scroll, placed(s.text, y + 50.0f, "Text", chatLine(i))));
        if (build == Build::Labels)
            benchmark::DoNotOptimize(ZPNodeFactory::createAndLoad<NodeTextLabel>(
                mine ? "nameright" : "nameleft", s.scroll, placed(s.label, y, "Text", mine ? "Player" : "Partner")));
        y -= 130.0f;
    }
}

void runBuild(benchmark::State& state, Build build)
{
    Scene& s = scene();
    if (!s.ok) {
        state.SkipWithError("no headless scene with the bundled packages");
        return;
    }
    const long copiedBefore = NodeNineSprite::getKeptMeshCopyCount();
    for (auto _ : state) {
        state.PauseTiming();
        s.scroll->removeAllChildren();
        state.ResumeTiming();
        buildItems(s, build);
    }
    s.scroll->removeAllChildren();
    state.counters["items"] = build == Build::Chat ? 2 * kItems : kItems;
    // Bubbles per build whose drawing node was copied from a kept one: all 60 once both kinds are kept.
    if (build == Build::Bubbles || build == Build::Chat)
        state.counters["kept_copies"] = benchmark::Counter(
            static_cast<double>(NodeNineSprite::getKeptMeshCopyCount() - copiedBefore) /
            static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1)));
}

// The negotiation's buttons: its action and panel templates with their entries' texts, and the flag.
std::vector<json> layoutButtons()
{
    const json nine = json::parse(R"(["button_TL", "button_TC", "button_TR", "button_CL", "button_CC",
        "button_CR", "button_BL", "button_BC", "button_BR"])");
    const auto button = [&](float width, float height, int fontSize, const char* text, const char* activity, float x,
                            float y) {
        return json{{"Type", "Button"},   {"NineSprites", nine},        {"NineSpriteWidth", width},
                    {"NineSpriteHeight", height}, {"FontSize", fontSize}, {"TextAlignment", 1},
                    {"Text", text},       {"GenerateActivity", activity},
                    {"Position", {{"X", x}, {"Y", y}, {"Z", 3}}}};
    };
    std::vector<json> made;
    const char* const actions[][2] = {{"BACK", "backButtonTapped"},       {"VALUES", "tradeGuideTapped"},
                                      {"ACCEPT", "acceptButtonTapped"},   {"COUNTER", "counterButtonTapped"},
                                      {"DECLINE", "declineButtonTapped"}, {"MESSAGE", "messageButtonTapped"},
                                      {"SEND", "sendTapped"},             {"CLOSE", "closeTapped"}};
    float x = -1000.0f;
    for (const auto& entry : actions) {
        made.push_back(button(360, 110, 40, entry[0], entry[1], x, -600));
        x += 390.0f;
    }
    const char* const panels[][2] = {{"DON'T WANT THEIR CARDS", "declineDontWantTapped"},
                                     {"KEEP MY CARDS", "declineKeepCardsTapped"},
                                     {"UNFAIR TRADE", "declineUnfairTapped"},
                                     {"OFFENSIVE", "declineOffensiveTapped"},
                                     {"CANCEL", "declineCancelTapped"}};
    float y = 240.0f;
    for (const auto& entry : panels) {
        made.push_back(button(900, 100, 36, entry[0], entry[1], 0, y));
        y -= 130.0f;
    }
    made.push_back(button(120, 100, 36, "!", "flagTapped", 1150, 660));
    return made;
}

void BM_LayoutButtons(benchmark::State& state)
{
    Scene& s = scene();
    if (!s.ok) {
        state.SkipWithError("no headless scene with the bundled packages");
        return;
    }
    const std::vector<json> buttons = layoutButtons();
    const json holderData = json::parse(R"({"SpriteMapBaseResourceID": "KaloMenu+Default"})");
    ZPNodeFactory* factory = ZPNodeFactory::sharedManager();
    std::size_t built = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto controller = ZPNodeController::createNodeController();
        controller->setTransform(s.camera);
        for (const char* package : {"KaloMenu+Default", "KaloMenu+NineSlice"})
            controller->loadOrGetResourcePackageInCacheForBaseResourceID(package);
        const std::shared_ptr<NodeBase> holder =
            factory->createNode("Base", holderData, "Holder", nullptr, "", "", controller->getRootNode());
        state.ResumeTiming();
        for (std::size_t i = 0; i < buttons.size(); ++i) {
            const std::shared_ptr<NodeBase> node = factory->createNode(
                "Button", buttons[i], "Button" + std::to_string(i), holder->getBaseResourceSpecification(),
                holder->getSpriteMapResourceID(), holder->getClusterID(), holder);
            node->onClusterLoaded();
            benchmark::DoNotOptimize(node);
        }
        state.PauseTiming();
        built = holder->getChildren().size();
        controller->removeAllNodes();
        controller.reset();
        state.ResumeTiming();
    }
    state.counters["buttons"] = static_cast<double>(built);
}
BENCHMARK(BM_LayoutButtons)->Unit(benchmark::kMicrosecond);

void BM_NineSliceBubbles(benchmark::State& state) { runBuild(state, Build::Bubbles); }
BENCHMARK(BM_NineSliceBubbles)->Unit(benchmark::kMicrosecond);

void BM_MultiLineTexts(benchmark::State& state) { runBuild(state, Build::Texts); }
BENCHMARK(BM_MultiLineTexts)->Unit(benchmark::kMicrosecond);

void BM_TextLabels(benchmark::State& state) { runBuild(state, Build::Labels); }
BENCHMARK(BM_TextLabels)->Unit(benchmark::kMicrosecond);

void BM_ChatWidgets(benchmark::State& state) { runBuild(state, Build::Chat); }
BENCHMARK(BM_ChatWidgets)->Unit(benchmark::kMicrosecond);

}  // namespace widget_build_bench
