// The range screen in a practice game over its bundled overlay and small test levels on the
// headless surface: the rules record and the first view, the target numbering whatever the
// file order, the pixel pick (front first, the 30 degree cone, hidden targets), the view window
// against drags and recoil, the trigger per firing mode, the countdown and the end of the game.
#include "../Screens/BundledScreensKit.h"

#include <array>
#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Foundation/ZPCrypto.h"
#include "Foundation/ZPNotificationManager.h"
#include "Networking/ZPLocalGameServer.h"
#include "ObjectStore/ZPFileManager.h"
#include "Platform/ZPEnvironmentManager.h"
#include "Platform/ZPPlatform.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Range/KaloRangeManager.h"
#include "Range/NodeTarget.h"
#include "Range/TargetRangeScreen.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "SceneGraph/ZPNodeController.h"
#include "Screens/ZPMultiTouchManager.h"
#include "Widgets/NodeTextLabel.h"

namespace target_range_screen_test {

using json = nlohmann::json;
constexpr float kStep = 1.0f / 60.0f;
constexpr float kDegree = 0.017453292f;

// One target that shows from the start for the whole game, with a square as its face.
std::string targetNode(const std::string& name, float x, float y, float z, int layer, float size)
{
    char text[700];
    std::snprintf(text, sizeof text,
                  "      - Name: %s\n"
                  "        Type: Target\n"
                  "        StartDelay: 0\n        ShowTime: 1000\n        ShowCount: 1\n        TransitionTime: 0\n"
                  "        Points: 25\n"
                  "        LayerField: %d\n"
                  "        Position: {X: %g, Y: %g, Z: %g}\n"
                  "        Children:\n"
                  "          - {Name: %sFace, Type: Base, Sprite: 1x1, SpriteMapBaseResourceID: KaloMenu+Default, "
                  "Color: {R: 1, G: 1, B: 1, A: 1}, Transformation: {Scale: {X: %g, Y: %g}}}\n",
                  name.c_str(), layer, x, y, z, name.c_str(), size, size);
    return text;
}

void writeLevel(const std::string& packages, const std::string& key, const std::vector<std::string>& nodes)
{
    std::string data = "StartupCluster: Main\nClusters:\n  Main:\n    Nodes:\n";
    for (const std::string& node : nodes)
        data += node;
    zptest::writeFile(packages + "/KaloRange+" + key + "+Data.yaml", data);
    zptest::writeFile(packages + "/KaloRange+" + key + "+Package.yaml",
                      "Version: 1\nPixelsPerMillimeter: 1\nRow:\n  name: " + key + "\n  isActive: yes\n  productTarget: 255\n");
}

class TargetRangeScreenTest : public zptest::screens::BundledScreensFixture {
protected:
    void addPackages(const std::string& packages) override
    {
        // The same five targets in two file orders; two share a position and differ by name.
        const std::vector<std::string> targets = {
            targetNode("Alpha", 100, 0, 0, 1, 10), targetNode("Bravo", 100, 50, 0, 1, 10),
            targetNode("Charlie", 100, 50, -20, 1, 10), targetNode("Delta", -50, 0, 0, 1, 10),
            targetNode("Echo", -50, 0, 0, 1, 10)};
        writeLevel(packages, "OrderA", targets);
        writeLevel(packages, "OrderB", std::vector<std::string>(targets.rbegin(), targets.rend()));
        // A sky of one colour a face around a mount with one target a radian above the start of
        // the view, one a radian below it and one a quarter turn to its right.
        const std::pair<const char*, std::array<unsigned char, 4>> faces[] = {
            {"posx", {255, 0, 0, 255}},   {"negx", {0, 255, 255, 255}}, {"posy", {0, 0, 255, 255}},
            {"negy", {0, 255, 0, 255}},   {"posz", {255, 255, 0, 255}}, {"negz", {255, 0, 255, 255}}};
        for (const auto& [face, colour] : faces) {
            std::vector<unsigned char> pixels;
            for (int i = 0; i < 16; ++i)
                pixels.insert(pixels.end(), colour.begin(), colour.end());
            ASSERT_TRUE(ZPPlatform::saveBufferToPNG(pixels.data(), packages + "/KaloRange+SkyTest+Sky_" + face + ".png", 4, 4));
        }
        // A shown target's own rotation is none (its transitions set it), so each face is turned
        // to look at the shooter from where the view will find it.
        const auto mounted = [](const std::string& name, float x, float y, float z, float faceY) {
            char text[600];
            std::snprintf(text, sizeof text,
                          "          - {Name: %s, Type: Target, StartDelay: 0, ShowTime: 1000, ShowCount: 1, "
                          "TransitionTime: 0, Points: 25, Position: {X: %g, Y: %g, Z: %g}, Children: [{Name: %sFace, "
                          "Type: Base, Sprite: 1x1, SpriteMapBaseResourceID: KaloMenu+Default, Rotation: {X: 0, Y: %g, Z: 0}, "
                          "Transformation: {Scale: {X: 300, Y: 300}}}]}\n",
                          name.c_str(), x, y, z, name.c_str(), faceY);
            return std::string(text);
        };
        writeLevel(packages, "SkyTest",
                   {"      - {Name: Sky, Type: Skybox, SkyboxTextureName: Sky, SkyboxTextureBaseResource: KaloRange+SkyTest}\n"
                    "      - Name: RootLevelMount\n        Type: Base\n        Children:\n" +
                    mounted("High", 540.3f, 841.5f, 0, 90) + mounted("Low", 540.3f, -841.5f, 0, 90) +
                    mounted("Right", 0, 0, 1000, 0)});
        // Placed by the pick tests.
        writeLevel(packages, "PickTest",
                   {targetNode("Back", 0, 0, 0, 1, 200), targetNode("Front", 0, 0, 50, 2, 200),
                    targetNode("Off", 0, 0, 0, 3, 200)});
    }

    void SetUp() override
    {
        BundledScreensFixture::SetUp();
        if (HasFatalFailure())
            return;
        for (const char* key : {"OrderA", "OrderB", "PickTest", "SkyTest"})
            putRange(key, "");
        ZPScreen::hideAll();
        frames(2);
        range = TargetRangeScreen::screen();
    }

    static void putRange(const std::string& key, const std::string& rules)
    {
        ASSERT_TRUE(ZPZephrinObjectManager::sharedManager()->setRowValue(
            ZPRow("KaloRange", {{"key", key}, {"name", key}, {"isActive", "1"}, {"productTarget", "128"},
                                {"dateModified", "1"}, {"tags", ",Standard,"}, {"rules", rules}})));
    }

    void startPractice(const std::string& key)
    {
        ASSERT_TRUE(TargetRangeScreen::startPracticeForRange(key, nullptr));
        settle();
        ASSERT_TRUE(shown("TargetRangeScreen"));
        ASSERT_TRUE(range->nodeController);
    }

    std::vector<std::string> numberedNames() const
    {
        std::vector<std::string> names;
        for (const auto& target : range->numberedTargets)
            names.push_back(target->getName());
        return names;
    }

    std::shared_ptr<NodeTarget> target(const std::string& name)
    {
        return std::dynamic_pointer_cast<NodeTarget>(range->nodeNamed(name, false, nullptr));
    }

    // Puts the target where the line from the camera to it is `degrees` off the line of sight.
    void placeOffSight(const std::string& name, float degrees)
    {
        zcore::Vec3 camera;
        range->cameraTransform->makeProjection(camera);
        const float along = camera.z * 0.5f;
        target(name)->getTransformation().position =
            zcore::Vec3(along * std::tan(degrees * kDegree), 0.0f, camera.z - along);
        range->nodeController->updateNodePositions();
    }

    // Shows every target (the level's schedule starts at once).
    void showTargets()
    {
        for (const auto& t : range->numberedTargets)
            t->updateCycle(range->practiceLength - 1.0f, range->practiceLength);
    }

    std::string pickedName()
    {
        const auto picked = range->pickTargetAtPoint(kWidth * 0.5f, kHeight * 0.5f);
        return picked ? picked->getName() : "<none>";
    }

    // A point of the view that begins a touch in the region, as the screen sees it.
    std::optional<zcore::Vec2> pointIn(TargetRangeTouchRegion wanted)
    {
        for (float y = 2.0f; y < kHeight; y += 4.0f)
            for (float x = 2.0f; x < kWidth; x += 4.0f)
                if (range->regionForTouch(x, y) == wanted)
                    return zcore::Vec2(x, y);
        return std::nullopt;
    }

    TargetRangeScreen* range = nullptr;
};

TEST_F(TargetRangeScreenTest, RulesFallBackToTheirDefaultsAndTheViewStartsInTheWindowsMiddle)
{
    struct Case {
        const char* rules;
        float aimXDegrees;
        float aimYDegrees;
        float rotationXSize;
        float stabilityMax;
    };
    const Case cases[] = {
        {"", 90, 0, 360, 0.025f},
        {"not json", 90, 0, 360, 0.025f},
        {R"({"RotationXSize": "wide"})", 90, 0, 360, 0.025f},
        {R"([1, 2])", 90, 0, 360, 0.025f},
        {R"({"RotationXSize": 90})", -45, 0, 90, 0.025f},
        {R"({"RotationXStart": 45, "RotationXSize": 90, "StabilityMax": 0.5})", 0, 0, 90, 0.5f},
        {R"({"RotationYStart": 30, "RotationYSize": 60})", 90, -30, 360, 0.025f},
    };
    for (const Case& c : cases) {
        putRange("PickTest", c.rules);
        startPractice("PickTest");
        EXPECT_NEAR(range->aimX, c.aimXDegrees * kDegree, 1e-5f) << c.rules;
        EXPECT_NEAR(range->aimY, c.aimYDegrees * kDegree, 1e-5f) << c.rules;
        EXPECT_EQ(range->rules.rotationXSize, c.rotationXSize) << c.rules;
        EXPECT_EQ(range->rules.stabilityMax, c.stabilityMax) << c.rules;
        EXPECT_EQ(range->rules.reloadTimeMax, 5.0f) << c.rules;
        EXPECT_GT(range->clock, 64.0f);
        EXPECT_LE(range->clock, 65.0f);
        range->hide();
        settle();
    }
}

TEST_F(TargetRangeScreenTest, TargetsAreNumberedByPositionThenNameWhateverTheFileOrder)
{
    const std::vector<std::string> expected = {"Bravo", "Charlie", "Alpha", "Echo", "Delta"};
    for (const char* level : {"OrderA", "OrderB"}) {
        startPractice(level);
        EXPECT_EQ(numberedNames(), expected) << level;
        for (std::size_t i = 0; i < range->numberedTargets.size(); ++i)
            EXPECT_EQ(range->numberedTargets[i]->targetIndex, static_cast<int>(i));
        range->hide();
        settle();
    }
}

TEST_F(TargetRangeScreenTest, ThePickTakesTheFrontTargetWithinTheConeAndNeverAHiddenOne)
{
    startPractice("PickTest");
    showTargets();
    ASSERT_EQ(range->hitTestTargets.front()->getName(), "Off");

    struct Case {
        float offDegrees;
        const char* picked;
    };
    // "Off" is drawn in front of the others and covers the centre either way.
    for (const Case& c : {Case{29.0f, "Off"}, Case{31.0f, "Front"}}) {
        placeOffSight("Off", c.offDegrees);
        target("Off")->getChildren().front()->getTransformation().scale = zcore::Vec3(5000, 5000, 1);
        range->nodeController->updateNodePositions();
        EXPECT_EQ(pickedName(), c.picked) << c.offDegrees;
    }

    // A hit target drops at once and draws nothing: the one behind it is picked.
    target("Front")->registerHit();
    EXPECT_EQ(pickedName(), "Back");
    target("Back")->registerHit();
    EXPECT_EQ(pickedName(), "<none>");
    // Off the screen nothing is read.
    EXPECT_EQ(range->pickTargetAtPoint(kWidth * 2.0f, 10.0f), nullptr);
}

TEST_F(TargetRangeScreenTest, AShotScoresTheTargetOnceAndTheLastRoundReloads)
{
    startPractice("PickTest");
    showTargets();
    target("Off")->registerHit();
    range->magazineSize = 2;
    range->roundsLeft = 2;
    range->reloadTime = 0.5f;
    range->tryFire();
    EXPECT_EQ(range->practiceScore, 25);
    EXPECT_TRUE(target("Front")->isHit);
    range->tryFire();
    EXPECT_EQ(range->practiceScore, 50);
    EXPECT_EQ(range->roundsLeft, 0);
    EXPECT_GT(range->reloadTimer, 0.0f);
    // During the reload the trigger does nothing.
    range->tryFire();
    EXPECT_EQ(range->roundsLeft, 0);
    for (int i = 0; i < 31; ++i)
        range->advanceByTime(kStep);
    EXPECT_EQ(range->roundsLeft, 2);
    const auto label = range->typedNodeNamed<NodeTextLabel>("Score", "test");
    ASSERT_TRUE(label);
    EXPECT_EQ(label->getText(), "50");
}

TEST_F(TargetRangeScreenTest, ANarrowWindowRefusesDragsOutBouncesSidewaysKicksAndDropsVerticalOnes)
{
    putRange("PickTest", R"({"RotationXStart": 0, "RotationXSize": 90, "RotationYStart": 60, "RotationYSize": 60})");
    startPractice("PickTest");
    range->sensitivity = 4.0f;
    const float width = glManager->GetHardwareWidth();
    const auto drag = [&](float fromFraction, float toFraction) {
        range->setTouchFraction(fromFraction * width, 0.0f);
        range->touchMovedInRegion(TargetRangeTouchRegion::Aim, toFraction * width, 0.0f);
    };
    const float centre = range->aimX;
    drag(0.2f, 0.7f);  // 2 rad: out of the 90 degree window
    EXPECT_EQ(range->aimX, centre);
    drag(0.2f, 0.25f);  // 0.2 rad: still inside
    EXPECT_NEAR(range->aimX, centre + 0.2f, 1e-4f);
    // A view already outside may move (so that it can come back).
    range->aimX = 50.0f * kDegree;
    drag(0.2f, 0.25f);
    EXPECT_NEAR(range->aimX, 50.0f * kDegree + 0.2f, 1e-4f);
    // Pitch never passes the vertical limit, even in an unlimited window.
    range->rules.rotationYSize = 180.0f;
    range->setTouchFraction(0.0f, 0.0f);
    range->touchMovedInRegion(TargetRangeTouchRegion::Aim, 0.0f, glManager->GetHardwareHeight() * 3.0f);
    EXPECT_EQ(range->aimY, TargetRangeScreen::kVerticalLimit);
    range->rules.rotationYSize = 60.0f;

    // A kick that would cross the right edge is mirrored; one that would cross the bottom is dropped.
    range->aimX = -1.0f * kDegree;  // 1 degree inside the right edge
    range->aimY = -29.0f * kDegree;  // 1 degree inside the lower edge
    range->recoilDirection = 0.49f;
    range->horizontalRecoilRate = 20.0f;
    range->verticalRecoilRate = 20.0f;
    range->recoilTimer = range->recoilDuration;
    const float beforeX = range->aimX;
    const float beforeY = range->aimY;
    range->updateRecoil(kStep);
    EXPECT_LT(range->aimX, beforeX);
    EXPECT_FALSE(TargetRangeScreen::outsideWindow(range->aimX, 0.0f, 90.0f, 360.0));
    EXPECT_EQ(range->aimY, beforeY);
}

TEST_F(TargetRangeScreenTest, TheTriggerRepeatsByFiringMode)
{
    startPractice("PickTest");
    struct Case {
        int mode;
        std::vector<float> shotTimes;
    };
    const Case cases[] = {
        {SemiAutomatic, {0.0f}},
        {TwoRoundBurst, {0.0f, 0.1f}},
        {ThreeRoundBurst, {0.0f, 0.1f, 0.2f}},
        {FullAuto, {0.0f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f}},
    };
    for (const Case& c : cases) {
        range->firingMode = c.mode;
        range->rateOfFire = 600;
        range->magazineSize = 100;
        range->roundsLeft = 100;
        range->reloadTimer = 0.0f;
        range->clock = 30.0f;
        std::vector<float> times;
        float held = 0.0f;
        range->touchBeganInRegion(TargetRangeTouchRegion::Fire, 0.0f, 0.0f);
        times.push_back(0.0f);
        for (int i = 0; i < 57; ++i) {  // 0.95 s held
            const int before = range->roundsLeft;
            range->advanceByTime(kStep);
            held += kStep;
            if (range->roundsLeft < before)
                times.push_back(held);
        }
        range->touchEndedInRegion(TargetRangeTouchRegion::Fire);
        ASSERT_EQ(times.size(), c.shotTimes.size()) << c.mode;
        for (std::size_t i = 0; i < times.size(); ++i)
            EXPECT_NEAR(times[i], c.shotTimes[i], kStep + 1e-4f) << c.mode << " shot " << i;
    }
    // The desktop press fires too; with no rounds left it does nothing.
    const int before = range->roundsLeft;
    ZPNotificationManager::sharedManager()->emitNotification(TargetRangeScreen::kFirePressedNotification, nullptr);
    EXPECT_EQ(range->roundsLeft, before - 1);
    range->roundsLeft = 0;
    ZPNotificationManager::sharedManager()->emitNotification(TargetRangeScreen::kFirePressedNotification, nullptr);
    EXPECT_EQ(range->roundsLeft, 0);
}

TEST_F(TargetRangeScreenTest, TheCountdownReadsFiveToGoAndTheGameEndsOnTheLeaderboards)
{
    startPractice("PickTest");
    const auto number = range->typedNodeNamed<NodeTextLabel>("CountdownNumber", "test");
    ASSERT_TRUE(number);
    std::vector<std::string> shownTexts;
    while (range->clock > 0.0f && !range->gameOver) {
        range->advanceByTime(kStep);
        if (shownTexts.empty() || shownTexts.back() != number->getText())
            shownTexts.push_back(number->getText());
    }
    EXPECT_EQ(shownTexts, (std::vector<std::string>{"5", "4", "3", "2", "1", "GO"}));
    EXPECT_TRUE(range->gameOver);
    settle();
    EXPECT_TRUE(shown("TargetRangeLeaderboards"));
    EXPECT_EQ(range->typedNodeNamed<NodeTextLabel>("TimeRemaining", "test")->getText(), "TIME: 0");
}

// Aiming with one finger while another taps FIRE, through the platform's touch cache and the
// frame's replay: the shot goes off and the aiming finger goes on turning the view afterwards.
TEST_F(TargetRangeScreenTest, HoldingTheAimWhileTappingFireKeepsTheAim)
{
    startPractice("PickTest");
    range->sensitivity = 4.0f;
    range->horizontalRecoilRate = 0.0f;
    range->verticalRecoilRate = 0.0f;
    range->clock = 30.0f;
    range->roundsLeft = 10;
    // A place on the FIRE button and one off every button, as the screen sees them.
    const std::optional<zcore::Vec2> fire = pointIn(TargetRangeTouchRegion::Fire);
    const std::optional<zcore::Vec2> aim = pointIn(TargetRangeTouchRegion::Aim);
    ASSERT_TRUE(fire && aim) << "the overlay has a FIRE button and room to aim";

    ZPMultiTouchManager* touches = ZPMultiTouchManager::sharedManager();
    const float width = glManager->GetHardwareWidth();
    const float step = 16.0f;
    const auto touch = [&](int type, int finger, zcore::Vec2 at) {
        touches->addTouchEventToCache(type, {{finger, at}});
        frame();
    };
    const float start = range->aimX;
    touch(ZPTouchEvent::Began, 7, *aim);
    touch(ZPTouchEvent::Moved, 7, zcore::Vec2(aim->x + step, aim->y));
    const float afterFirstDrag = range->aimX;
    EXPECT_NEAR(afterFirstDrag, start + range->sensitivity * step / width, 1e-4f) << "the single finger aims";

    touch(ZPTouchEvent::Began, 8, *fire);
    EXPECT_TRUE(range->triggerHeld);
    EXPECT_EQ(range->roundsLeft, 9);
    touch(ZPTouchEvent::Ended, 8, *fire);
    EXPECT_FALSE(range->triggerHeld);
    EXPECT_EQ(range->aimX, afterFirstDrag) << "the tap itself does not turn the view";

    touch(ZPTouchEvent::Moved, 7, zcore::Vec2(aim->x + 2.0f * step, aim->y));
    EXPECT_NEAR(range->aimX, afterFirstDrag + range->sensitivity * step / width, 1e-4f)
        << "the first drag after the tap turns the view";
    touch(ZPTouchEvent::Ended, 7, zcore::Vec2(aim->x + 2.0f * step, aim->y));
    EXPECT_EQ(touches->getActiveTouchCount(), 0);
    EXPECT_EQ(range->roundsLeft, 9) << "one tap, one shot";
}


// A finger's drag turns the view the way the finger goes (up looks up, right looks right): the
// level (the target there comes to the crosshair) and the sky with it, each face where the
// level's direction points. The sky once turned against the level, so a drag up showed the
// ground while the targets went down.
TEST_F(TargetRangeScreenTest, ADragTurnsTheSkyAndTheLevelTheWayTheFingerGoes)
{
    startPractice("SkyTest");
    showTargets();
    range->sensitivity = 4.0f;
    range->stability = 0.0f;
    const zcore::Vec2 middle(kWidth * 0.5f, kHeight * 0.5f);
    ASSERT_EQ(range->regionForTouch(middle.x, middle.y), TargetRangeTouchRegion::Aim);
    ZPMultiTouchManager* touches = ZPMultiTouchManager::sharedManager();
    const auto touch = [&](int type, zcore::Vec2 at) {
        touches->addTouchEventToCache(type, {{9, at}});
        frame();
    };
    // At sensitivity 4 a quarter of the height turns the view a radian, and a tenth of the
    // width 0.4 rad (four of them a quarter turn and a little).
    const float height = glManager->GetHardwareHeight();
    const float width = glManager->GetHardwareWidth();
    const struct {
        float dx, dy;  // the finger's way, in view fractions
        float turnX, turnY;
        const char* target;
        std::array<uint8_t, 4> sky;  // the face looked at: +Y above, -Y below, +Z to the right
    } cases[] = {{0.0f, -0.25f, 0.0f, -1.0f, "High", {0, 0, 255, 255}},
                 {0.0f, 0.25f, 0.0f, 1.0f, "Low", {0, 255, 0, 255}},
                 {0.3927f, 0.0f, 1.5708f, 0.0f, "Right", {255, 255, 0, 255}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        const float startX = range->aimX;
        const float startY = range->aimY;
        touch(ZPTouchEvent::Began, middle);
        for (int step = 1; step <= 4; ++step)
            touch(ZPTouchEvent::Moved,
                  zcore::Vec2(middle.x + c.dx * width * step / 4.0f, middle.y + c.dy * height * step / 4.0f));
        touch(ZPTouchEvent::Ended, zcore::Vec2(middle.x + c.dx * width, middle.y + c.dy * height));
        EXPECT_NEAR(range->aimX, startX + c.turnX, 1e-3f);
        EXPECT_NEAR(range->aimY, startY + c.turnY, 1e-3f);
        frames(2);
        // Left of the middle, off the overlay's texts and buttons.
        const std::array<uint8_t, 4> sky = gl->pixel(kWidth / 5, kHeight / 2);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(sky[i], c.sky[i], 8) << "channel " << i;
        EXPECT_EQ(pickedName(), c.target);
        // Back to the start of the view for the next way.
        range->aimX = startX;
        range->aimY = startY;
        frames(2);
    }
}

}  // namespace target_range_screen_test

namespace target_range_screen_test {

TEST_F(TargetRangeScreenTest, TheLevelHashSaltsTheLevelFileAndAMissingFileHashesBadHash)
{
    ZPEnvironmentManager::sharedManager()->setData(std::string("Salt12Chars0"), ZPRunSecretKeys::kLevelHashSaltKey,
                                                   ZPEnvironmentManagerDataLevel::Temporary);
    startPractice("PickTest");
    const std::string path = ZPFileManager::getPathForFile("Data.yaml", "KaloRange", "PickTest");
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(range->computeLevelHash(), ZPCrypto::MD5(zptest::readFile(path) + "Salt12Chars0"));
    // A range row whose package is not installed still plays, with the hash of "BAD HASH".
    putRange("NoPackage", "");
    range->rangeKey = "NoPackage";
    EXPECT_EQ(range->computeLevelHash(), ZPCrypto::MD5("BAD HASH"));
}

}  // namespace target_range_screen_test
