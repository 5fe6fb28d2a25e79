/*
 * Checks how a weapon charm swings after a kick, by driving the real node with a JSON layout, a
 * physics request and hand-fed frame times. The fixture nests a trinket under a chain under the
 * charm and keeps both children, because the swing shows up as their rotation. A test asks for a
 * kick with RunPhysics, advances some frames, then compares an axis oscillator or the children's
 * rotation with amplitude times exp(-t). A request is taken up by the next frame, so setNodeValue
 * has to come before advanceByTime.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "FakeServices.h"
#include "GunParts/NodeCharm.h"
#include "App/ZPProductNodeFactory.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "Platform/ZPEnvironmentManager.h"
#include "RecoilSettingCases.h"
#include "TestFiles.h"

using json = nlohmann::json;

namespace charm_test_detail {
// Amplitudes are read back through this list, so an axis left out here would go unchecked in the
// random spread test.
constexpr CharmAxis kAxes[] = {CharmAxis::ChainZ, CharmAxis::ChainY, CharmAxis::TrinketZ, CharmAxis::TrinketY,
                               CharmAxis::TrinketX};

class CharmTest : public ::testing::Test {
protected:
    void SetUp() override { fakes = zptest::FakeServices::install(); }

    // A charm from the product factory with a chain (layout X rotation 30) and a trinket below it.
    std::shared_ptr<NodeCharm> build(const std::string& layout = "{}")
    {
        auto info = std::make_shared<ZPBaseResourceInfo>("KaloAttachment+Charm+1");
        ZPProductNodeFactory* factory = ZPProductNodeFactory::sharedManager();
        auto charm = std::dynamic_pointer_cast<NodeCharm>(
            factory->createNode("Charm", json::parse(layout), "Charm", info, "", "", {}));
        // The cast gives null when the factory returns nothing or another type. The early return
        // leaves chain and trinket as they were, so callers assert on the result first.
        if (!charm)
            return nullptr;
        chain = factory->createNode("Base", json::parse(R"({"Tags": ["Charm_Chain"], "Rotation": {"X": 30, "Y": 0, "Z": 0}})"),
                                    "Chain", info, "", "", charm);
        trinket = factory->createNode("Base", json::parse(R"({"Tags": ["Charm_Trinket"]})"), "Trinket", info, "", "",
                                      chain);
        // Runs last, once the tagged chain and trinket hang below the charm, so that both can be
        // found at this point.
        charm->onClusterLoaded();
        return charm;
    }

    zptest::FakeServices fakes;
    std::shared_ptr<NodeBase> chain;
    std::shared_ptr<NodeBase> trinket;
};
} // namespace charm_test_detail

using namespace charm_test_detail;

TEST_F(CharmTest, AKickDrawsEachAxisAmplitudeFromItsRandomSpread)
{
    struct Case {
        float random;
        std::set<float> allowed;
    };
    // random 0.4 gives n = 0: always base - 0.4; random 3 gives base - 3 ... base + 2.
    const Case cases[] = {{0.0f, {2.0f}}, {0.4f, {1.6f}}, {3.0f, {-1.0f, 0.0f, 1.0f, 2.0f, 3.0f, 4.0f}}};
    for (const Case& c : cases) {
        std::string layout = "{";
        for (const char* axis : {"ChainZ", "ChainY", "TrinketZ", "TrinketY", "TrinketX"})
            layout += std::string(layout.size() > 1 ? ", " : "") + "\"" + axis + "RecoilBaseAmplitude\": 2, \"" + axis +
                      "RecoilRandom\": " + std::to_string(c.random);
        auto charm = build(layout + "}");
        ASSERT_NE(charm, nullptr);
        std::set<float> seen;
        // 200 kicks on five axes give 1000 draws per case, so with even odds it is practically
        // impossible to miss one of the six values for random 3. Rounding to one decimal removes
        // float noise and lets the set be compared exactly with the literals.
        for (int kick = 0; kick < 200; ++kick) {
            // The frame below uses up the request, so it is set anew for every kick.
            charm->setNodeValue(true, "RunPhysics");
            charm->advanceByTime(0.01f);
            for (CharmAxis axis : kAxes)
                seen.insert(std::round(charm->getAxisOscillator(axis).amplitude * 10.0f) / 10.0f);
        }
        EXPECT_EQ(seen, c.allowed) << "random " << c.random;
    }
}

TEST_F(CharmTest, TheSwingTurnsChainAndTrinketAndKeepsTheChainsOwnXRotation)
{
    auto charm = build(R"({"ChainZRecoilRandom": 0, "ChainYRecoilRandom": 0, "TrinketZRecoilRandom": 0,
                           "TrinketYRecoilRandom": 0, "TrinketXRecoilRandom": 0, "ChainYRecoilBaseAmplitude": 3})");
    ASSERT_NE(charm, nullptr);
    EXPECT_EQ(charm->getChainNode(), chain);
    EXPECT_EQ(charm->getTrinketNode(), trinket);
    // A frame without a kick must leave the layout's 30 degrees in place.
    charm->advanceByTime(0.25f);
    EXPECT_TRUE(charm->isAtRest());
    EXPECT_EQ(chain->getTransformation().rotation.x, 30.0f);

    charm->setNodeValue(true, "RunPhysics");
    charm->advanceByTime(0.25f);
    EXPECT_FALSE(charm->isAtRest());
    EXPECT_FALSE(charm->getRunPhysics());
    const zcore::Vec3 chainTurn = chain->getTransformation().rotation;
    EXPECT_EQ(chainTurn.x, 30.0f);
    // exp(-0.25) is about 0.779, so chain Y with amplitude 3 stands at about 2.336. The axes
    // without an amplitude in the layout are expected to swing with 1. All random spreads are 0,
    // which makes the numbers predictable.
    EXPECT_NEAR(chainTurn.y, 3.0f * std::exp(-0.25f), 1e-3f);
    EXPECT_NEAR(chainTurn.z, std::exp(-0.25f), 1e-3f);
    const zcore::Vec3 trinketTurn = trinket->getTransformation().rotation;
    EXPECT_NEAR(trinketTurn.x, std::exp(-0.25f), 1e-3f);
    EXPECT_NEAR(trinketTurn.y, std::exp(-0.25f), 1e-3f);
    EXPECT_NEAR(trinketTurn.z, std::exp(-0.25f), 1e-3f);

    // Ten seconds on, every axis is inside the dead band: at rest, the X rotation still 30.
    for (int i = 0; i < 600; ++i)
        charm->advanceByTime(1.0f / 60.0f);
    // exp(-10.25) is about 0.000035, so even the axis kicked with 3 is down to about 0.0001
    // degrees. The exact comparisons below hold because such a value is written to the node as 0.
    EXPECT_TRUE(charm->isAtRest());
    EXPECT_EQ(chain->getTransformation().rotation, zcore::Vec3(30.0f, 0.0f, 0.0f));
    EXPECT_EQ(trinket->getTransformation().rotation, zcore::Vec3(0.0f, 0.0f, 0.0f));
}

TEST_F(CharmTest, ValuesInsideTheDeadBandShowAsRestAndTwoRequestsBeforeAFrameKickOnce)
{
    std::string layout = "{";
    for (const char* axis : {"ChainZ", "ChainY", "TrinketZ", "TrinketY", "TrinketX"})
        layout += std::string(layout.size() > 1 ? ", " : "") + "\"" + axis + "RecoilBaseAmplitude\": 0.009, \"" +
                  axis + "RecoilRandom\": 0";
    auto charm = build(layout + "}");
    ASSERT_NE(charm, nullptr);
    charm->setNodeValue(true, "RunPhysics");
    charm->setNodeValue(true, "RunPhysics");
    charm->advanceByTime(0.25f);
    // The oscillator keeps its true value, about 0.007, while the node shows 0: the dead band
    // changes the display and the rest state, not the swing.
    EXPECT_NEAR(charm->getAxisOscillator(CharmAxis::ChainZ).value, 0.009f * std::exp(-0.25f), 1e-5f);
    EXPECT_EQ(chain->getTransformation().rotation.z, 0.0f) << "0.007 degrees shows as 0";
    EXPECT_TRUE(charm->isAtRest());
    charm->advanceByTime(0.25f);
    // 0.25 + 0.25 = 0.5, so the second frame carried on the first swing instead of starting a new
    // one.
    EXPECT_FLOAT_EQ(charm->getAxisOscillator(CharmAxis::ChainZ).elapsed, 0.5f) << "one kick only";

    // A request that is not a boolean is reported and changes nothing.
    const std::string log = zptest::capturedStdout([&] { charm->setNodeValue("yes", "RunPhysics"); });
    EXPECT_NE(log.find("NodeCharm setNodeValue: Invalid value for key RunPhysics."), std::string::npos) << log;
    EXPECT_FALSE(charm->getRunPhysics());
}

TEST_F(CharmTest, TheHorizontalRecoilSettingScalesMaximaAndAmplitudes)
{
    for (const zptest::guns::RecoilSettingCase& c : zptest::guns::kRecoilSettingCases) {
        zptest::guns::applyRecoilSetting(c);
        auto charm = build(R"({"TrinketXRecoilMax": 40, "TrinketXRecoilBaseAmplitude": 6})");
        ASSERT_NE(charm, nullptr);
        // Read before any frame has run, so the scale has to be in the parameters as soon as the
        // charm is built.
        const CharmAxisParameters& p = charm->getAxisParameters(CharmAxis::TrinketX);
        EXPECT_FLOAT_EQ(p.max, 40.0f * c.scale) << c.what;
        EXPECT_FLOAT_EQ(p.baseAmplitude, 6.0f * c.scale) << c.what;
        EXPECT_FLOAT_EQ(charm->getAxisParameters(CharmAxis::ChainZ).max, 90.0f * c.scale) << c.what;
        charm->setNodeValue(true, "RunPhysics");
        charm->advanceByTime(0.25f);
        // A scale of 0 leaves no amplitude, so the kick moves nothing and the charm still counts
        // as resting.
        EXPECT_EQ(charm->isAtRest(), c.scale == 0.0f) << c.what;
    }
}
