// The touch area against the real stack: actions through the controller's action runtime, and
// the tap sound through the audio manager on OpenAL Soft (loopback output, mixed on demand).

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../ObjectStore/ResourcePackageTestKit.h"
#include "Audio/ZPAudioManager.h"
#include "AudioFixtures.h"
#include "RecordingAction.h"
#include "Screens/ZPAppDelegateBase.h"
#include "WidgetTestKit.h"
#include "Widgets/NodeTouch.h"
#include "Widgets/ZPAudioSceneHooks.h"

using nlohmann::json;

namespace {

using zptest::widgets::WidgetTest;

// Actions as the real runtime runs them: RecordingAction journals each start.
class NodeTouchActions : public WidgetTest {
protected:
    std::shared_ptr<NodeTouch> area(const std::string& data)
    {
        return make<NodeTouch>("Touch", data, "Area");
    }
    static std::vector<std::string> starts()
    {
        // Reduces the journal to action starts and to lines beginning with "screen ", so other
        // journal lines cannot upset a comparison. The rfind call with position 0 tests the prefix
        // only.
        std::vector<std::string> lines;
        for (const std::string& line : zptest::actionJournal())
            if (line.find(" start") != std::string::npos || line.rfind("screen ", 0) == 0)
                lines.push_back(line);
        return lines;
    }
};

class NodeTouchSound : public zptest::resourcepackage::ResourcePackageTest {
protected:
    void SetUp() override
    {
        zptest::LoopbackOutput::install();
        ResourcePackageTest::SetUp();
        ZPAppDelegateBase::connectEngineLayers();
    }
    // The delegate lookup is static and the test's lambda shares ownership of its screen. Clearing
    // it here releases that screen and keeps it out of the next test.
    void TearDown() override
    {
        ZPAudioSceneHooks::uninstall();
        ZPNodeController::setDelegateLookup(nullptr);
        ResourcePackageTest::TearDown();
    }
};

// Notes the names of the activities it is offered, ignoring node and data, so a test can tell that
// a tap arrived apart from whether it was heard.
class SilentScreen final : public NodeDelegate {
public:
    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase>, const NodeActivityData&) override
    {
        heard.push_back(activity);
        return true;
    }
    std::vector<std::string> heard;
};

} // namespace

TEST_F(NodeTouchActions, TheGroupEntryRunsBeforeTheStatesOwn)
{
    auto node = area(R"({"Actions": {
        "All": {"ActionType": "Record", "ActionName": "all", "TargetNode": "Self"},
        "TouchDown": {"ActionType": "Record", "ActionName": "down", "TargetNode": "Self"},
        "TouchUp": {"ActionType": "Record", "ActionName": "up", "TargetNode": "Self"},
        "AllLong": {"ActionType": "Record", "ActionName": "long", "TargetNode": "Self"}}})");
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(node->getHandlesTouches());
    EXPECT_TRUE(node->getHandlesLongTouches());
    ZPNodeController::setDelegateLookup(nullptr);
    for (int state : {TouchInformation::TouchDown, TouchInformation::TouchMove, TouchInformation::TouchUp,
                      TouchInformation::TouchCancel, TouchInformation::TouchLongDown})
        sendTouch(*node, state);
    // Five touches give seven starts. Move and cancel have no entry of their own and leave just
    // "all start", while the long touch runs AllLong and leaves All alone.
    EXPECT_EQ(starts(), (std::vector<std::string>{"all start", "down start", "all start", "all start", "up start",
                                                  "all start", "long start"}));
}

TEST_F(NodeTouchActions, GeneratedActivitiesOrTheHandlerReplaceTheTouchUpEntries)
{
    // A fragment without its outer braces, so that each case can append further keys; the appended
    // text therefore starts with a comma.
    const std::string entries = R"("Actions": {"All": {"ActionType": "Record", "ActionName": "all", "TargetNode": "Self"},
                                                "TouchUp": {"ActionType": "Record", "ActionName": "up", "TargetNode": "Self"}},
                                   "TouchEvents": {"TouchUp": "upEvent"})";
    struct Case {
        std::string keys;
        std::vector<std::string> heard;
    };
    // The handler case needs the j delimiter because its text contains a parenthesis followed by a
    // quote, which would end a plain raw string early.
    const std::vector<Case> cases = {
        {R"(, "GenerateActivity": ["made"])", {"screen made Area null"}},
        {R"j(, "TouchHandler": "Delegate('handled')")j", {"screen handled Area |"}},
    };
    for (const Case& c : cases) {
        auto node = area("{" + entries + c.keys + "}");
        // Cleared after the area is built, so that only what the touch itself causes is compared.
        zptest::actionJournal().clear();
        sendTouch(*node, TouchInformation::TouchUp);
        EXPECT_EQ(starts(), c.heard) << c.keys;
        // A touch-down still runs its entries.
        zptest::actionJournal().clear();
        sendTouch(*node, TouchInformation::TouchDown);
        EXPECT_EQ(starts(), (std::vector<std::string>{"all start"})) << c.keys;
    }
    // Without a screen the entries run as usual.
    ZPNodeController::setDelegateLookup(nullptr);
    // The same keys as the first case, but no screen is there to take "made", so both the group
    // entry and the touch-up entry start.
    auto node = area("{" + entries + R"(, "GenerateActivity": ["made"]})");
    zptest::actionJournal().clear();
    sendTouch(*node, TouchInformation::TouchUp);
    EXPECT_EQ(starts(), (std::vector<std::string>{"all start", "up start"}));
}

TEST_F(NodeTouchSound, TheTapSoundIsHeardThroughTheAudioManager)
{
    // This must be exactly the id the area asks for on a tap; under another name the loaded file
    // would not be the one played.
    const std::string sound = "ZPDefault+Default+ButtonTouch.wav";
    ASSERT_TRUE(ZPFileManager::addFileForBaseResourceID("ZPDefault+Default", false, sound));
    zptest::WaveSpec click;
    // At equal file and output rates, 22050 frames outlast the 1024 + 4410 rendered after the tap,
    // so the click is still sounding while it is measured.
    click.frames = 22050;
    zptest::writeBytes(ZPFileManager::getStoragePathForFile(sound), zptest::makeWaveBytes(click));
    ASSERT_TRUE(ZPAudioManager::sharedManager()->loadEffectWithResourceID(sound));

    auto screen = std::make_shared<SilentScreen>();
    ZPNodeController::setDelegateLookup(
        [screen](const ZPNodeController&) { return std::static_pointer_cast<NodeDelegate>(screen); });
    auto root = std::static_pointer_cast<NodeBase>(controller->getRootNode());
    auto area = ZPNodeFactory::createAndLoad<NodeTouch>(
        "Area", root, json::parse(R"({"SoundEnabled": true, "GenerateActivity": ["tapped"]})"));
    ASSERT_NE(area, nullptr);

    EXPECT_LT(zptest::rms(zptest::LoopbackOutput::render(4410), 0), 1.0) << "silence before the tap";
    TouchInformation up;
    up.touchState = TouchInformation::TouchUp;
    area->handleWithTouchInfo(up);
    EXPECT_EQ(screen->heard, (std::vector<std::string>{"tapped"}));
    // These frames are thrown away, which keeps the onset of the click out of the measured block.
    zptest::LoopbackOutput::render(1024);
    EXPECT_GT(zptest::rms(zptest::LoopbackOutput::render(4410), 0), 1000.0) << "the click is mixed";

    // A silent area plays nothing.
    auto quiet = ZPNodeFactory::createAndLoad<NodeTouch>("Quiet", root, json::parse(R"({"GenerateActivity": ["tapped"]})"));
    // Plays out the rest of the first click, about 22050 - 5434 = 16616 frames at equal rates.
    // Without this its tail could be mistaken for a sound from the quiet area.
    zptest::LoopbackOutput::render(44100);
    quiet->handleWithTouchInfo(up);
    EXPECT_LT(zptest::rms(zptest::LoopbackOutput::render(4410), 0), 1.0);
}
