// The particle emitter on a real GLES2 context: emission cycles, the simulation step, the
// vertex data it writes and the pixels of its one draw call. Emission draws from the seeded host source.
// Each test runs in a process of its own (the GL and sprite managers are process-wide).

#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Foundation/Core/Mat4.h"
#include "Foundation/HostRandom.h"
#include "Platform/ZPPlatform.h"
#include "Rendering/NodeParticleEmitter.h"
#include "Rendering/ZPSprite.h"
#include "Rendering/ZPSpriteManager.h"
#include "SceneGraph/ZPNodeFactory.h"
#include "GLStateFixture.h"

namespace {

using nlohmann::json;
using zptest::RGBA;
using Emitter = NodeParticleEmitter;

// 64 x 64 surface, one unit per pixel with the origin bottom left, the fixture sheet loaded
// for the "Basic" program, the frame's usual blending, a dark grey background.
class ParticleEmitterTest : public zptest::GLStateFixture {
protected:
    void SetUp() override
    {
        GLStateFixture::SetUp();
        // An ASSERT in the base SetUp only leaves that function, so without this check the lines
        // below would run on a context that was never set up.
        if (HasFatalFailure())
            return;
        // Seeding comes before any emitter exists, because loading can already give births when
        // PreSimulationTime is set. The same seed in each test keeps random draws repeatable.
        zhost::HostRandom::seed(1234);
        sprites = ZPSpriteManager::sharedManager();
        sheetID = copyFixtureSheet();
        ASSERT_NE(sprites->addSpritesWithResourceID(sheetID, "Basic"), nullptr);

        zcore::Mat4 projection;
        // One unit is one pixel, so a node at (32, 32) lands on pixel (32, 32). Depth is visible
        // from -100 to 100 only; tests that place particles further away read the vertex or
        // particle data, not pixels.
        zcore::Mat4::createOrthographicOffCenter(0.0f, 64.0f, 0.0f, 64.0f, -100.0f, 100.0f, &projection);
        manager->setProjectionMatrix(projection, zcore::Vec3(0.0f, 0.0f, 0.0f));
        manager->useShader("Basic");
        glEnable(GL_BLEND);
        // The alpha channel uses its own factors: a source alpha a over the opaque background
        // gives a + (1 - a) = 1, so background alpha stays 255. Tests that check for a restored
        // blend state expect exactly these four values.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        // 0.2 * 255 is 51, the background byte the pixel tests compare with.
        glClearColor(0.2f, 0.2f, 0.2f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    // A loaded emitter: the white sprite, unscaled, long-lived particles unless data says otherwise.
    std::shared_ptr<Emitter> make(json data)
    {
        // LifespanRandom 0 makes the life exact, and 100 s outlasts the simulated time of the
        // tests that keep this default, so particle counts depend on births alone.
        json description = json::parse(
            R"({"Type":"ParticleEmitter","Sprite":"white","ScaleForPPM":false,"LifespanRandom":0,"Lifespan":100})");
        // The update replaces whole top-level keys and does not merge nested objects, so a vector
        // or colour passed in data must carry all the components it needs.
        description.update(data);
        auto node = ZPNodeFactory::create<Emitter>(description, "Particles", nullptr, sheetID, "", root);
        // Finishing the load belongs to making the emitter: buffers, frame tables and
        // pre-simulated particles are read by tests directly after make returns.
        node->onClusterLoaded();
        return node;
    }

    // One simulation step of a length the test picks, without going through render and its fixed
    // step. Nothing is written to the vertex buffer and nothing is drawn.
    static void step(Emitter& emitter, float seconds)
    {
        // The old leave first, so their places are free for births in the same step. The newborn
        // are added after the advance and therefore still have age 0 when the step returns.
        emitter.advanceParticlesAndRemoveOld(seconds);
        emitter.addNeededParticles(seconds);
    }

    // Reads the factors in the order glBlendFuncSeparate takes them: source RGB, destination RGB,
    // source alpha, destination alpha. Expected arrays must be written in that order.
    static std::array<GLint, 4> blendState()
    {
        std::array<GLint, 4> state{};
        glGetIntegerv(GL_BLEND_SRC_RGB, &state[0]);
        glGetIntegerv(GL_BLEND_DST_RGB, &state[1]);
        glGetIntegerv(GL_BLEND_SRC_ALPHA, &state[2]);
        glGetIntegerv(GL_BLEND_DST_ALPHA, &state[3]);
        return state;
    }

    // Allows two byte steps per channel, because a value such as 0.5 * 255 = 127.5 may become 127
    // or 128 depending on where it is rounded.
    static void expectPixel(const RGBA& actual, const RGBA& expected, const std::string& what)
    {
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(actual[i], expected[i], 2) << what << " channel " << i;
    }

    static RGBA vertexColor(const ZPSpriteVertex& v) { return {v.r, v.g, v.b, v.a}; }

    ZPSpriteManager* sprites = nullptr;
    // The ID under which the sheet was loaded. Emitters are created with it, and a test that looks
    // up a sprite to compare texture coordinates must pass the same one.
    std::string sheetID;
    // World matrices are made against a parent.
    std::shared_ptr<NodeBase> root = std::make_shared<NodeBase>();
    NodeBase& sender() { return *senderNode; }
    // notify takes its sender by reference, so this member keeps one node alive for the whole
    // test.
    std::shared_ptr<NodeBase> senderNode = std::make_shared<NodeBase>();
};

// ---- emission ----

TEST_F(ParticleEmitterTest, EmissionFollowsCountWindowAndCycle)
{
    // countsPerStep holds the number of living particles after each step, not the births in it.
    // Its length also decides how many steps the case runs.
    struct Case {
        const char* name;
        json data;
        float dt;
        std::vector<int> countsPerStep;
    };
    // After step n the cycle time is n * dt. In the window case step 4 reaches 0.5 and gives
    // births, while step 8 reaches 1.0 and adds none: the start is inside the window, the end is
    // not. In the ResetTime case the second cycle's window is reached at step 7, which adds one
    // particle and not two; the double birth comes only when the timer first runs.
    const std::vector<Case> cases = {
        {"SpawnEvery 0 fills to MaxParticles in one step", {{"SpawnEvery", 0}, {"MaxParticles", 7}}, 0.125f, {7, 7, 7}},
        {"MaxParticles 0 never spawns", {{"SpawnEvery", 0}, {"MaxParticles", 0}}, 0.125f, {0, 0, 0, 0}},
        {"negative MaxParticles is none", {{"SpawnEvery", 0}, {"MaxParticles", -4}}, 0.125f, {0, 0}},
        // The timer starts at 0: the first step of the window gives two births.
        {"StartTime/EndTime window",
         {{"SpawnEvery", 0.125}, {"StartTime", 0.5}, {"EndTime", 1.0}},
         0.125f,
         {0, 0, 0, 2, 3, 4, 5, 5, 5, 5}},
        {"a new cycle starts after ResetTime",
         {{"SpawnEvery", 0.125}, {"StartTime", 0.25}, {"EndTime", 0.375}, {"ResetTime", 0.5}},
         0.125f,
         {0, 2, 2, 2, 2, 2, 3, 3}},
        {"particles die after their life", {{"SpawnEvery", 0}, {"MaxParticles", 3}, {"Lifespan", 0.2}}, 0.125f,
         {3, 3, 3, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto emitter = make(c.data);
        for (size_t i = 0; i < c.countsPerStep.size(); ++i) {
            step(*emitter, c.dt);
            EXPECT_EQ(static_cast<int>(emitter->getParticles().size()), c.countsPerStep[i]) << "step " << i;
        }
    }
}

// The count alone cannot show a death here, since removed particles are replaced within the step
// and it stays at 3. The age of the front particle tells old from new: it goes 0, 0.125, then back
// to 0.
TEST_F(ParticleEmitterTest, ShortLifeIsReplacedAfterItEnds)
{
    auto emitter = make({{"SpawnEvery", 0}, {"MaxParticles", 3}, {"Lifespan", 0.2}});
    step(*emitter, 0.125f);
    const float firstAge = emitter->getParticles().front().age;
    step(*emitter, 0.125f); // age 0.125: alive
    EXPECT_FLOAT_EQ(emitter->getParticles().front().age, firstAge + 0.125f);
    step(*emitter, 0.125f); // age 0.25 > 0.2: removed, three new ones born in the same step
    ASSERT_EQ(emitter->getParticles().size(), 3u);
    EXPECT_FLOAT_EQ(emitter->getParticles().front().age, 0.0f);
}

TEST_F(ParticleEmitterTest, StopThenResetResumesFromTimeZero)
{
    auto emitter = make({{"SpawnEvery", 0.125}, {"Lifespan", 0.3}});
    step(*emitter, 0.125f);
    step(*emitter, 0.125f);
    // The first step gives two births and the second one more, so the youngest particle has age 0
    // at this point and decides how long the list takes to empty.
    ASSERT_EQ(emitter->getParticles().size(), 3u);

    emitter->notify("Stop", sender());
    EXPECT_TRUE(emitter->isStopped());
    // Stopping parks the cycle time at this large value, and later steps add nothing to it.
    EXPECT_FLOAT_EQ(emitter->getTime(), 1000000.0f);
    // Four steps are 0.5 s. The youngest particle passes its 0.3 s life on the third step at
    // 0.375, so all three are gone by the end.
    for (int i = 0; i < 4; ++i)
        step(*emitter, 0.125f);
    EXPECT_TRUE(emitter->getParticles().empty()) << "no births while stopped; the living finish their lives";
    EXPECT_FLOAT_EQ(emitter->getTime(), 1000000.0f) << "the cycle time stands still";

    // Reset both lifts the stop and puts the time back to 0, so the next step counts as the first
    // of a new cycle and gives births again.
    emitter->notify("Reset", sender());
    EXPECT_FALSE(emitter->isStopped());
    EXPECT_FLOAT_EQ(emitter->getTime(), 0.0f);
    step(*emitter, 0.125f);
    EXPECT_FLOAT_EQ(emitter->getTime(), 0.125f);
    EXPECT_FALSE(emitter->getParticles().empty());

    // An event the emitter does not know must not touch the cycle; the time stays where the last
    // step left it.
    emitter->notify("SomethingElse", sender());
    EXPECT_FLOAT_EQ(emitter->getTime(), 0.125f);
}

// The random width is spread half to each side: 10 with a width of 4 gives 8 up to, but not
// including, 12. Each draw must start from the loaded 10. If it started from the previous result,
// the centre could wander by 2 per reset and be as far as 20 after five.
TEST_F(ParticleEmitterTest, ResetRedrawsSpawnCentreAroundTheLoadedOne)
{
    auto emitter = make({{"PositionStart", {{"X", 10}, {"Y", 0}, {"Z", 0}}},
                         {"ResetPositionStartRandom", {{"X", 4}, {"Y", 0}, {"Z", 0}}}});
    for (int i = 0; i < 5; ++i) {
        emitter->notify("Reset", sender());
        const float x = emitter->getJSONValueForKey("PositionStart")["X"].get<float>();
        EXPECT_GE(x, 8.0f);
        EXPECT_LT(x, 12.0f);
    }
}

TEST_F(ParticleEmitterTest, PreSimulationRunsWholeStepsUpToTwentySeconds)
{
    struct Case {
        float preSimulation;
        int steps;
    };
    // 30 is cut to 20 s; 1/60 s or less simulates nothing.
    const std::vector<Case> cases = {{30.0f, 1200}, {20.0f, 1200}, {1.0f, 60}, {0.01f, 0}, {0.0f, 0}};
    // SpawnEvery 1000 gives one birth in the first step and no other within 20 s, and Lifespan
    // 1000 keeps that particle alive. One particle therefore means that steps were run, and none
    // means that loading simulated nothing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.preSimulation);
        auto emitter = make({{"PreSimulationTime", c.preSimulation}, {"SpawnEvery", 1000}, {"Lifespan", 1000}});
        // Each step adds 1/60 to the cycle time; half a step of slack tells N from N +- 1.
        EXPECT_NEAR(emitter->getTime(), c.steps * (1.0 / 60.0), 1.0 / 120.0);
        EXPECT_EQ(emitter->getParticles().size(), c.steps > 0 ? 1u : 0u);
        // With no steps run the setting reads back as it was given. After a simulation it holds
        // what was left over, more than zero and at most one step, so the original value can no
        // longer be read from it.
        if (c.steps == 0) {
            EXPECT_FLOAT_EQ(emitter->getPreSimulationTime(), c.preSimulation);
        } else {
            EXPECT_GT(emitter->getPreSimulationTime(), 0.0f) << "the member keeps the remainder";
            EXPECT_LE(emitter->getPreSimulationTime(), Emitter::StableStep);
        }
    }
}

// The three limits are tested together. SpawnEvery 0 would fill the emitter in the first step, so
// the empty list shows that the window is closed. Create then adds five particles while stopped,
// at a time outside the window and past a cap of 2.
TEST_F(ParticleEmitterTest, CreateIgnoresWindowStopAndCap)
{
    auto emitter = make({{"SpawnEvery", 0}, {"MaxParticles", 2}, {"StartTime", 100}});
    step(*emitter, 0.125f);
    EXPECT_TRUE(emitter->getParticles().empty()) << "outside the window";
    emitter->notify("Stop", sender());
    for (int i = 0; i < 5; ++i)
        emitter->notify("Create", sender());
    EXPECT_EQ(emitter->getParticles().size(), 5u);
}

// ---- buffers and their bounds ----

TEST_F(ParticleEmitterTest, MaxParticlesIsBoundedToWhat16BitIndicesAddress)
{
    struct Case {
        json value;
        bool interpolates;
        int expected;
    };
    // A quad takes four vertices and 16-bit indices reach 65536 of them, which allows 65536 / 4 =
    // 16384 quads. Interpolation uses two quads per particle and halves the cap to 8192. 1e12 does
    // not fit an int, so it has to be bounded before it is converted. Values that are not numbers
    // give the default of 500.
    const std::vector<Case> cases = {
        {-5, false, 0},          {0, false, 0},         {16384, false, 16384}, {20000, false, 16384},
        {1e12, false, 16384},    {9000, true, 8192},    {8192, true, 8192},    {"not a number", false, 500},
        {json::object(), false, 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.dump());
        json data = {{"MaxParticles", c.value}};
        if (c.interpolates)
            data["AnimationInterpolates"] = true;
        // The emitter is made inside the lambda because the value is read during loading; a
        // message written then would be missed if only later calls were captured.
        const std::string log = logOf([&] {
            auto emitter = make(data);
            EXPECT_EQ(emitter->getMaxParticles(), c.expected);
            EXPECT_EQ(emitter->getQuadCapacity(), c.expected * (c.interpolates ? 2 : 1));
            // A capacity of 0 has no last index; the sum below would give -1.
            if (emitter->getQuadCapacity() > 0) {
                const int lastIndex = emitter->getQuadCapacity() * 6 - 1;
                EXPECT_EQ(emitter->getIndexBuffer()[lastIndex], emitter->getQuadCapacity() * 4 - 1);
            }
        });
        // For a number this is true when the cap differs from the value given, as with -5 becoming
        // 0. For other types 500 is compared with 500, so those cases never ask for a message.
        if (c.expected != (c.value.is_number() ? c.value.get<double>() : 500)) {
            EXPECT_FALSE(log.empty()) << "a changed value is reported";
        }
    }
    auto full = make({{"MaxParticles", 16384}});
    EXPECT_EQ(full->getIndexBuffer()[16384 * 6 - 1], 65535) << "the last quad reaches the last 16-bit vertex";
}

TEST_F(ParticleEmitterTest, CreateBeyondCapacityNeverDrawsPastTheBuffers)
{
    // SpawnEvery 0 fills the emitter to its cap in the first render, so the buffers are exactly
    // full before Create adds more.
    auto emitter = make({{"SpawnEvery", 0}, {"MaxParticles", 3}});
    emitter->render(); // births: three
    emitter->render(); // drawn
    ASSERT_EQ(emitter->getLastDrawnQuadCount(), 3);

    // Create does not look at the cap, so the list grows to 3 + 4 = 7 particles while the buffers
    // still hold 3 quads. Render has to bound the draw itself and cannot rely on the length of the
    // list.
    for (int i = 0; i < 4; ++i)
        emitter->notify("Create", sender());
    ASSERT_EQ(emitter->getParticles().size(), 7u);
    const std::string log = logOf([&] { emitter->render(); });
    EXPECT_NE(log.find("OUT OF BOUNDS PARTICLES!"), std::string::npos);
    // This is the rule that must hold whatever the overflow handling does; the next check fixes
    // the present handling, which repeats the previous quads.
    EXPECT_LE(emitter->getLastDrawnQuadCount(), emitter->getQuadCapacity());
    EXPECT_EQ(emitter->getLastDrawnQuadCount(), 3) << "last frame's quads are drawn again, nothing more";
    EXPECT_EQ(manager->checkForErrors(), 0u);

    // A Create on an emitter with no capacity at all.
    auto empty = make({{"MaxParticles", 0}});
    empty->notify("Create", sender());
    // The captured text is not examined here. Two renders are needed, since a particle is born
    // without size and the first frame alone would prove little about drawing.
    logOf([&] {
        empty->render();
        empty->render();
    });
    EXPECT_EQ(empty->getLastDrawnQuadCount(), 0);
}

TEST_F(ParticleEmitterTest, MaxParticlesChangedAfterLoadKeepsDrawsInsideTheBuffers)
{
    auto emitter = make({{"SpawnEvery", 0}, {"MaxParticles", 10}});
    emitter->render();
    emitter->render();
    ASSERT_EQ(emitter->getLastDrawnQuadCount(), 10);

    // Lowering the cap kills no particle: ten are still alive against a cap of three, so the frame
    // is reported as out of bounds. The draw may use at most the ten quads the buffers were built
    // for.
    emitter->setNodeValue(3, "MaxParticles");
    const std::string log = logOf([&] { emitter->render(); });
    EXPECT_NE(log.find("OUT OF BOUNDS PARTICLES!"), std::string::npos);
    EXPECT_LE(emitter->getLastDrawnQuadCount(), 10);

    emitter->setNodeValue(40, "MaxParticles");
    // The first render after raising the cap brings the buffers up to size, and the second draws
    // all 40 particles. The counts are checked only after the second.
    emitter->render();
    EXPECT_GE(emitter->getQuadCapacity(), 40) << "raising the cap grows the buffers";
    emitter->render();
    EXPECT_EQ(emitter->getParticles().size(), 40u);
    EXPECT_EQ(emitter->getLastDrawnQuadCount(), 40);

    // The emitter has a single sprite, yet the flag alone doubles the quads: 40 particles need 80.
    // One render is enough, because the particles already exist.
    emitter->setAnimationInterpolates(true);
    emitter->render();
    EXPECT_EQ(emitter->getQuadCapacity(), 80) << "interpolation after load needs two quads per particle";
    EXPECT_EQ(emitter->getLastDrawnQuadCount(), 80);
    EXPECT_EQ(manager->checkForErrors(), 0u);
}

// ---- simulation ----

TEST_F(ParticleEmitterTest, ColourStopsSpreadOverTheLife)
{
    // Ages are measured from birth, not from the previous probe, and must ascend within a case
    // because a particle cannot be stepped back.
    struct Probe {
        float age;
        RGBA color;
    };
    struct Case {
        const char* name;
        json data;
        int stops;
        std::vector<Probe> probes;
    };
    const json red = json::parse(R"({"R":1,"G":0,"B":0,"A":1})");
    const json blue = json::parse(R"({"R":0,"G":0,"B":1,"A":1})");
    // The highest ColorN present sets the number of stops, and they are spaced evenly over the
    // life. Three stops sit at 0, 0.5 and 1, so age 0.25 is half way from red to (0, 0, 0, 0), and
    // 0.5 * 255 is cut to 127. Five stops put Color5 at age 1.
    const std::vector<Case> cases = {
        {"no colour key: every particle is (0, 0, 0, 0)", json::object(), 1, {{0.5f, {0, 0, 0, 0}}}},
        {"one stop keeps its colour", {{"Color1", red}}, 1, {{0.25f, {255, 0, 0, 255}}, {1.0f, {255, 0, 0, 255}}}},
        // Color3 without Color2: three stops, the second (0, 0, 0, 0).
        {"Color3 without Color2",
         {{"Color1", red}, {"Color3", blue}},
         3,
         {{0.25f, {127, 0, 0, 127}}, {0.5f, {0, 0, 0, 0}}, {0.75f, {0, 0, 127, 127}}, {1.0f, {0, 0, 255, 255}}}},
        {"Color5 alone: the last stop at the end", {{"Color5", blue}}, 5, {{1.0f, {0, 0, 255, 255}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        json data = c.data;
        data["StableTime"] = false; // render must not step the particle past the probed age
        auto emitter = make(data);
        EXPECT_EQ(emitter->getColorCount(), c.stops);
        // Stopping leaves Create as the only source of particles, so the first four vertices
        // belong to the probed one.
        emitter->notify("Stop", sender());
        // A life of one second makes the age equal to the fraction of life used. It has to be set
        // before Create, so that the new particle gets it.
        emitter->setNodeValue(1, "Lifespan");
        emitter->notify("Create", sender());
        float age = 0.0f;
        for (const Probe& probe : c.probes) {
            // Advances by the difference to the previous probe. At age 1.0 the particle is still
            // there, since it is removed only when its age exceeds its life.
            emitter->advanceParticlesAndRemoveOld(probe.age - age);
            age = probe.age;
            ASSERT_EQ(emitter->getParticles().size(), 1u);
            emitter->render();
            const ZPSpriteVertex* vertices = emitter->getVertexBuffer();
            for (int corner = 0; corner < 4; ++corner)
                expectPixel(vertexColor(vertices[corner]), probe.color, "age " + std::to_string(probe.age));
        }
    }
}

TEST_F(ParticleEmitterTest, ColourBytesClampInsteadOfWrapping)
{
    struct Case {
        const char* name;
        json data;
        float z;
        RGBA expected;
    };
    // 2 * 255 = 510 would wrap to 254 in a byte, and a negative value would also come out as some
    // unrelated number. In the fade case the factor is 1 - 3 * 100 / 100 = -2, applied to alpha as
    // well, so all four channels end at 0.
    const std::vector<Case> cases = {
        {"components outside 0..1", {{"Color1", {{"R", 2}, {"G", -0.5}, {"B", 0.5}, {"A", 1}}}}, 0.0f,
         {255, 0, 127, 255}},
        {"a depth fade stronger than 1 turns colours negative",
         {{"Color1", {{"R", 1}, {"G", 1}, {"B", 1}, {"A", 1}}}, {"DepthFade", 3}, {"DepthFadeEndDepth", 100}},
         -100.0f,
         {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        json data = c.data;
        data["StableTime"] = false; // the fade compounds with every step: one step only
        auto emitter = make(data);
        emitter->notify("Stop", sender());
        // A particle takes its position at birth, so the depth must be set before Create.
        emitter->setNodeValue(json{{"X", 0}, {"Y", 0}, {"Z", c.z}}, "PositionStart");
        emitter->notify("Create", sender());
        // The fade is applied while a particle is advanced, not when it is drawn, so one short
        // step is needed before render.
        emitter->advanceParticlesAndRemoveOld(0.01f);
        emitter->render();
        for (int corner = 0; corner < 4; ++corner)
            EXPECT_EQ(vertexColor(emitter->getVertexBuffer()[corner]), c.expected) << corner;
    }
}

TEST_F(ParticleEmitterTest, StepMovesSpinsDragsWigglesAndFades)
{
    auto emitter = make({{"Velocity", {{"X", 100}, {"Y", 0}, {"Z", 0}}},
                         {"Acceleration", {{"X", 0}, {"Y", 10}, {"Z", 0}}},
                         {"Drag", 1},
                         {"WiggleAmplitude", {{"X", 0}, {"Y", 0}, {"Z", 2}}},
                         {"WigglePeriod", {{"X", 1}, {"Y", 1}, {"Z", 1}}},
                         {"RotationVelocity", 90},
                         {"RotationDrag", 2},
                         {"ScaleStart", {{"X", 1}, {"Y", 2}, {"Z", 1}}},
                         {"ScaleEnd", {{"X", 3}, {"Y", 4}, {"Z", 1}}},
                         {"Lifespan", 1},
                         {"Color1", {{"R", 1}, {"G", 1}, {"B", 1}, {"A", 1}}},
                         {"PositionStart", {{"X", 0}, {"Y", 0}, {"Z", -300}}},
                         {"DepthFade", 0.5},
                         {"DepthFadeEndDepth", 400}});
    emitter->notify("Stop", sender());
    emitter->notify("Create", sender());
    // ScaleStart is (1, 2), but the particle holds 0 until its first advance, which sets the size
    // from its age.
    const Emitter::Particle& born = emitter->getParticles().front();
    EXPECT_EQ(born.scale[0], 0.0f) << "not visible in the frame of its birth";
    EXPECT_EQ(born.scale[1], 0.0f);
    EXPECT_TRUE(born.wiggles);

    emitter->advanceParticlesAndRemoveOld(0.25f);
    // The front particle is fetched again, because the advance may change the list and a reference
    // from before it should not be used.
    const Emitter::Particle& p = emitter->getParticles().front();
    // A quarter of the life has passed: 1 + (3 - 1) * 0.25 = 1.5 and 2 + (4 - 2) * 0.25 = 2.5.
    EXPECT_FLOAT_EQ(p.scale[0], 1.5f);
    EXPECT_FLOAT_EQ(p.scale[1], 2.5f);
    EXPECT_FLOAT_EQ(p.position.x, 25.0f);
    EXPECT_FLOAT_EQ(p.position.y, 0.0f) << "the position moves before the velocity changes";
    // Wiggle: 2 * sin(0.25 * 2 pi / 1) on Z.
    EXPECT_NEAR(p.position.z, -300.0f + 2.0f, 1e-3);
    EXPECT_NEAR(p.wiggleDisplacement.z, 2.0f, 1e-5);
    // Velocity (100, 2.5) after acceleration, then drag: |v|^2 * 1/1000 * 0.25 along -v.
    const double q = 100.0 * 100.0 + 2.5 * 2.5;
    const double m = std::sqrt(q);
    const double loss = q / 1000.0 * 0.25;
    // |v| is about 100.03 and the loss about 2.50, so x falls to about 97.50. Drag grows with the
    // square of the speed and works on the velocity that acceleration has already changed.
    EXPECT_NEAR(p.velocity.x, 100.0 - 100.0 / m * loss, 1e-3);
    EXPECT_NEAR(p.velocity.y, 2.5 - 2.5 / m * loss, 1e-4);
    const double spin = 90.0 * M_PI / 180.0;
    EXPECT_NEAR(p.rotation, spin * 0.25, 1e-5);
    // The spin is slowed after it has turned the particle: the rotation above uses the full 90
    // degrees per second. The drag takes 2 * 1.5708 * 1.5708 * 0.25 / 1000, about 0.0012, from the
    // radian value.
    EXPECT_NEAR(p.rotationVelocity, spin + 2.0 * (spin * spin * 0.25) / -1000.0, 1e-5);
    // Depth fade at z -298: 1 - 0.5 * 298 / 400, on the single stop's colour.
    EXPECT_NEAR(p.color[0], 255.0 * (1.0 - 0.5 * 298.0 / 400.0), 0.05);
}

TEST_F(ParticleEmitterTest, FramesWrapBothWaysAndStayInsideTheTables)
{
    struct Case {
        const char* name;
        json data;
        float dt;
        float expectedFrame;
    };
    const json three = json::array({"red", "green", "blue"});
    // 0 - 0.25 wraps to 2.75, and 2.5 + 2 * 0.5 = 3.5 wraps to 0.5. At 1e30 neighbouring floats
    // lie far more than 3 apart, so taking off the count in a loop would never change the value.
    // The expected -1 marks a case where only the range is checked.
    const std::vector<Case> cases = {
        {"backward wraps below the count", {{"AnimationSprites", three}, {"FrameVelocity", -1}}, 0.25f, 2.75f},
        {"forward wraps to the start", {{"AnimationSprites", three}, {"StartFrame", 2.5}, {"FrameVelocity", 2}}, 0.5f,
         0.5f},
        {"a huge frame value wraps without a hang",
         {{"AnimationSprites", three}, {"StartFrame", 1e30}, {"FrameVelocity", 1}},
         0.25f,
         -1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto emitter = make(c.data);
        EXPECT_EQ(emitter->getFrameCount(), 3u);
        emitter->notify("Stop", sender());
        emitter->notify("Create", sender());
        emitter->advanceParticlesAndRemoveOld(c.dt);
        const float frame = emitter->getParticles().front().frame;
        if (c.expectedFrame >= 0.0f) {
            EXPECT_FLOAT_EQ(frame, c.expectedFrame);
        }
        EXPECT_GE(frame, 0.0f);
        EXPECT_LT(frame, 3.0f);
    }

    // A missing frame takes no table entry; a start frame beyond the entries still draws.
    std::string log = logOf([&] {
        // The frame count includes the missing name, so frame 2.5 is valid by count, but its index
        // 2 lies past the two entries that were filled. Drawing must map it onto a filled entry
        // and not read an empty one.
        auto gap = make({{"AnimationSprites", {"red", "nosuch", "blue"}}, {"StartFrame", 2.5}});
        EXPECT_EQ(gap->getFrameCount(), 3u);
        EXPECT_EQ(gap->getFramesLoaded(), 2);
        gap->notify("Create", sender());
        gap->render();
        const auto blueSprite = sprites->getSpriteForSpriteNameAndResourceID("blue", sheetID);
        const auto redSprite = sprites->getSpriteForSpriteNameAndResourceID("red", sheetID);
        const ZPSpriteVertex& v = gap->getVertexBuffer()[0];
        const bool known = (v.u == blueSprite->textureCoordinates[0][0] && v.v == blueSprite->textureCoordinates[0][1]) ||
                           (v.u == redSprite->textureCoordinates[0][0] && v.v == redSprite->textureCoordinates[0][1]);
        EXPECT_TRUE(known) << "a frame outside the filled entries maps onto one of them";
    });
    EXPECT_NE(log.find("Missing Sprite nosuch"), std::string::npos);

    // 100 frames or more: only the first is used.
    json many = json::array();
    for (int i = 0; i < 100; ++i)
        many.push_back("green");
    auto crowded = make({{"AnimationSprites", many}});
    EXPECT_EQ(crowded->getFrameCount(), 1u);
    EXPECT_EQ(crowded->getFramesLoaded(), 1);
}

TEST_F(ParticleEmitterTest, FieldRotationTurnsVelocityAndAccelerationAtLoad)
{
    auto emitter = make({{"FieldRotation", {{"X", 0}, {"Y", 0}, {"Z", 90}}},
                         {"Velocity", {{"X", 10}, {"Y", 0}, {"Z", 0}}},
                         {"Acceleration", {{"X", 0}, {"Y", 0}, {"Z", 4}}}});
    EXPECT_TRUE(emitter->isFieldRotated());
    const json v = emitter->getJSONValueForKey("Velocity");
    EXPECT_NEAR(v["X"].get<double>(), 0.0, 1e-4);
    EXPECT_NEAR(v["Y"].get<double>(), 10.0, 1e-4);
    EXPECT_NEAR(emitter->getJSONValueForKey("Acceleration")["Z"].get<double>(), 4.0, 1e-5);

    // X first, then Y, then Z: (0, 1, 0) about X by 90 is (0, 0, 1), about Z it stays there.
    auto order = make({{"FieldRotation", {{"X", 90}, {"Y", 0}, {"Z", 90}}}, {"Velocity", {{"X", 0}, {"Y", 1}, {"Z", 0}}}});
    // This vector tells the orders apart. With Z first it would become (-1, 0, 0), which the turn
    // about X leaves alone, and the Z component would be 0 instead of 1.
    EXPECT_NEAR(order->getJSONValueForKey("Velocity")["Z"].get<double>(), 1.0, 1e-5);

    emitter->reassignTransformationData();
    EXPECT_NEAR(emitter->getJSONValueForKey("Velocity")["X"].get<double>(), 10.0, 1e-5)
        << "the description's values come back unrotated";
    EXPECT_TRUE(emitter->isFieldRotated());
}

TEST_F(ParticleEmitterTest, FollowNodeDecidesWhetherParticlesMoveWithTheNode)
{
    for (bool follow : {true, false}) {
        SCOPED_TRACE(follow);
        auto emitter = make({{"FollowNode", follow}, {"Transformation", {{"Position", {{"X", 10}, {"Y", 20}, {"Z", 0}}}}}});
        // The particle is born while the node is at (10, 20). The node moves to (30, 40)
        // afterwards, so the drawn position shows whether it was tied to the node or left at its
        // birthplace.
        emitter->notify("Create", sender());
        emitter->advanceParticlesAndRemoveOld(0.01f);
        emitter->getTransformation().position = zcore::Vec3(30.0f, 40.0f, 0.0f);
        emitter->updatePosition();
        // Render runs a step of its own; stopping first keeps it from adding particles to the one
        // under test.
        emitter->notify("Stop", sender());
        emitter->render();
        const ZPSpriteVertex* v = emitter->getVertexBuffer();
        // Corners 0 and 2 are right and left at the bottom: their middle is the particle.
        EXPECT_FLOAT_EQ((v[0].x + v[2].x) / 2, follow ? 30.0f : 10.0f);
        EXPECT_FLOAT_EQ((v[0].y + v[1].y) / 2, follow ? 40.0f : 20.0f);
    }
}

TEST_F(ParticleEmitterTest, NotRenderedEmitterAdvancesOnlyOnTheFrameClock)
{
    auto stable = make({{"SpawnEvery", 0}, {"MaxParticles", 2}});
    stable->setRenderEnabled(false);
    // With rendering switched off, render leaves the clock and the births alone too, so an emitter
    // on the stable clock stands still while it is hidden.
    stable->render();
    EXPECT_EQ(stable->getTime(), 0.0f);
    EXPECT_TRUE(stable->getParticles().empty());
    stable->advanceByTime(0.5f);
    EXPECT_EQ(stable->getTime(), 0.0f) << "the stable clock steps only in render";

    // Without StableTime the emitter steps in advanceByTime, whether it is rendered or not. Once
    // it is shown again, render must only draw; a step there would count the frame's time twice.
    auto frameClock = make({{"SpawnEvery", 0}, {"MaxParticles", 2}, {"StableTime", false}});
    frameClock->setRenderEnabled(false);
    frameClock->advanceByTime(0.5f);
    EXPECT_FLOAT_EQ(frameClock->getTime(), 0.5f);
    EXPECT_EQ(frameClock->getParticles().size(), 2u);
    frameClock->setRenderEnabled(true);
    frameClock->render();
    EXPECT_FLOAT_EQ(frameClock->getTime(), 0.5f) << "never both clocks";
}

// ---- keys ----

TEST_F(ParticleEmitterTest, KeysReadBoundedAndAnswerTheirOwnTypes)
{
    auto emitter = make({{"SpawnEvery", "fast"},
                         {"StableTime", 3},
                         {"Velocity", {{"X", 1}, {"Y", 2}, {"Z", 3}}},
                         {"BlendMode", "Emboss"},
                         {"Time", 1e300},
                         {"DoSort", true}});
    EXPECT_FLOAT_EQ(emitter->getJSONValueForKey("SpawnEvery").get<float>(), 0.1f) << "bad value keeps the default";
    EXPECT_TRUE(emitter->getJSONValueForKey("StableTime").get<bool>());
    EXPECT_EQ(emitter->getJSONValueForKey("BlendMode").get<int>(), 2);
    EXPECT_FLOAT_EQ(emitter->getJSONValueForKey("Time").get<float>(), 0.0f) << "beyond float is refused";
    EXPECT_EQ(emitter->getJSONValueForKey("MaxParticles").get<int>(), 500);
    EXPECT_EQ(emitter->getValueTypeForKey("WiggleOffset"), emitter->getValueTypeForKey("Position"));
    EXPECT_EQ(emitter->getValueTypeForKey("Color4"), emitter->getValueTypeForKey("Color"));
    EXPECT_EQ(emitter->getType(), "NodeParticleEmitter");
    EXPECT_TRUE(emitter->amIOfType("NodeParticleEmitter"));
    EXPECT_TRUE(emitter->amIOfType("NodeBase"));
    // The emitter does use DoSort when drawing, but reading the key back gives what a plain
    // NodeBase answers and not the value set above.
    EXPECT_EQ(emitter->getJSONValueForKey("DoSort"), NodeBase().getJSONValueForKey("DoSort"))
        << "keys without a JSON answer go to the base";

    // A vector "Rotation" belongs to the node's transformation, a number to the particles.
    emitter->setNodeValue(json{{"X", 0}, {"Y", 0}, {"Z", 45}}, "Rotation");
    EXPECT_FLOAT_EQ(emitter->getTransformation().rotation.z, 45.0f);
    emitter->setNodeValue(30, "Rotation");
    EXPECT_FLOAT_EQ(emitter->getJSONValueForKey("Rotation").get<float>(), 30.0f);

    // No particle has been born at this point, and the box is still one unit by one and not empty.
    const zcore::Rect box = emitter->getRenderBoundingRect();
    EXPECT_FLOAT_EQ(box.size.width, 1.0f);
    EXPECT_FLOAT_EQ(box.size.height, 1.0f);
}

// ---- drawing ----

TEST_F(ParticleEmitterTest, AddModeParticlePixelsAndBlendRestored)
{
    auto emitter = make({{"Transformation", {{"Position", {{"X", 32}, {"Y", 32}, {"Z", 0}}}}},
                         {"Color1", {{"R", 0.5}, {"G", 0.25}, {"B", 0}, {"A", 0.5}}},
                         {"BlendMode", 1},
                         {"SpawnEvery", 1000}});
    // The first render gives the birth, and the particle still has size 0, so the pixel keeps the
    // background. The second render steps it and draws it at full size.
    emitter->render();
    ASSERT_EQ(emitter->getParticles().size(), 1u);
    const RGBA background = {51, 51, 51, 255};
    expectPixel(glPixel(32, 32), background, "a new particle has no size");

    emitter->render();
    ASSERT_EQ(emitter->getLastDrawnQuadCount(), 1);
    // src (127, 63, 0, 127) / 255, added with its alpha over 0.2 grey.
    const double a = 127.0 / 255.0;
    // Red is 0.498 * 0.498 + 0.2 = 0.448, which gives 114; green is 0.247 * 0.498 + 0.2 = 0.323,
    // which gives 82. Blue adds nothing and stays at 51.
    const RGBA expected = {static_cast<uint8_t>(std::lround((a * a + 0.2) * 255)),
                           static_cast<uint8_t>(std::lround((63.0 / 255.0 * a + 0.2) * 255)), 51, 255};
    expectPixel(glPixel(32, 32), expected, "inside the quad");
    // The 16-unit quad around (32, 32) covers 24 to 40 on both axes, so (26, 38) is inside and x =
    // 44 is not.
    expectPixel(glPixel(26, 38), expected, "inside near a corner");
    expectPixel(glPixel(44, 32), background, "outside the 16 x 16 quad");
    const std::array<GLint, 4> restored = {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
    EXPECT_EQ(blendState(), restored);
    EXPECT_EQ(manager->checkForErrors(), 0u);
}

TEST_F(ParticleEmitterTest, BlendModesSetAndRestoreTheBlendState)
{
    struct Case {
        int mode;
        RGBA expected;
        bool restores;
    };
    // A white opaque particle over 0.2 grey; the state before the draw is ONE, ZERO.
    const std::vector<Case> cases = {
        {0, {255, 255, 255, 255}, false}, // the state left by earlier drawing: replace
        {1, {255, 255, 255, 255}, true},  // add
        {2, {51, 51, 51, 255}, true},     // destination colour, one minus source alpha: dst * 1
        {3, {255, 255, 255, 255}, true},  // keeps the state, but restores after the draw
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // All cases draw on the same surface, so what the previous one left must be cleared first.
        glClear(GL_COLOR_BUFFER_BIT);
        auto emitter = make({{"Transformation", {{"Position", {{"X", 32}, {"Y", 32}, {"Z", 0}}}}},
                             {"Color1", {{"R", 1}, {"G", 1}, {"B", 1}, {"A", 1}}},
                             {"BlendMode", c.mode},
                             {"SpawnEvery", 1000}});
        emitter->render();
        // This state differs from the one in SetUp, so the check after the draw can tell restored
        // factors from untouched ones. It is set after the birth frame, so that only the drawing
        // frame meets it.
        glBlendFunc(GL_ONE, GL_ZERO);
        emitter->render();
        expectPixel(glPixel(32, 32), c.expected, "mode " + std::to_string(c.mode));
        const std::array<GLint, 4> restored = {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
        const std::array<GLint, 4> untouched = {GL_ONE, GL_ZERO, GL_ONE, GL_ZERO};
        // Restoring means setting the frame's usual factors, not the ones found before the draw,
        // which were ONE and ZERO here. The pixels alone could not separate modes 0, 1 and 3, as
        // white gives 255 in each.
        EXPECT_EQ(blendState(), c.restores ? restored : untouched);
    }
}

TEST_F(ParticleEmitterTest, InterpolatedFramesCrossFadeInASecondQuad)
{
    auto emitter = make({{"AnimationSprites", {"red", "blue"}},
                         {"AnimationInterpolates", true},
                         {"StartFrame", 0.5},
                         {"Color1", {{"R", 1}, {"G", 1}, {"B", 1}, {"A", 1}}},
                         {"SpawnEvery", 1000}});
    // The default cap of 500 particles times two quads each.
    EXPECT_EQ(emitter->getQuadCapacity(), 1000);
    emitter->render();
    emitter->render();
    ASSERT_EQ(emitter->getLastDrawnQuadCount(), 2);
    const auto red = sprites->getSpriteForSpriteNameAndResourceID("red", sheetID);
    const auto blue = sprites->getSpriteForSpriteNameAndResourceID("blue", sheetID);
    const ZPSpriteVertex* v = emitter->getVertexBuffer();
    // Vertices 0 to 3 show the current frame at full alpha. Vertices 4 to 7 repeat the same
    // corners with the next frame, whose alpha is the fraction of the frame value: 0.5 * 255 is
    // cut to 127.
    for (int corner = 0; corner < 4; ++corner) {
        EXPECT_FLOAT_EQ(v[corner].u, red->textureCoordinates[corner][0]);
        EXPECT_FLOAT_EQ(v[4 + corner].u, blue->textureCoordinates[corner][0]);
        EXPECT_FLOAT_EQ(v[4 + corner].x, v[corner].x);
        EXPECT_EQ(v[corner].a, 255);
        EXPECT_EQ(v[4 + corner].a, 127) << "half way to the next frame";
    }
    // The first quad's pattern 0, 1, 2, 2, 1, 3 moved on by four vertices.
    const uint16_t second[6] = {4, 5, 6, 6, 5, 7};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(emitter->getIndexBuffer()[6 + i], second[i]);
}

TEST_F(ParticleEmitterTest, SortDrawsInAscendingDepth)
{
    auto emitter = make({{"DoSort", true}, {"SpawnEvery", 1000}});
    emitter->notify("Stop", sender());
    // Each Create takes the PositionStart of that moment, so the list holds depths 5, -3 and 1 in
    // this order.
    for (float z : {5.0f, -3.0f, 1.0f}) {
        emitter->setNodeValue(json{{"X", 0}, {"Y", 0}, {"Z", z}}, "PositionStart");
        emitter->notify("Create", sender());
    }
    emitter->render();
    // Sorting rearranges the indices, while the vertices stay in list order. Depth -3 is the
    // second particle (vertices 4 to 7), then comes 1 (8 to 11), and 5 (0 to 3) is last.
    const std::vector<uint16_t> sorted = {4, 5, 6, 6, 5, 7, 8, 9, 10, 10, 9, 11, 0, 1, 2, 2, 1, 3};
    EXPECT_EQ(std::vector<uint16_t>(emitter->getIndexBuffer(), emitter->getIndexBuffer() + 18), sorted);

    emitter->setNodeValue(false, "DoSort");
    // Switching the sort off must write the indices again; otherwise the buffer would keep the
    // sorted order of the frame before.
    emitter->render();
    const std::vector<uint16_t> listOrder = {0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7, 8, 9, 10, 10, 9, 11};
    EXPECT_EQ(std::vector<uint16_t>(emitter->getIndexBuffer(), emitter->getIndexBuffer() + 18), listOrder);
}

TEST_F(ParticleEmitterTest, ViewRotationTurnsAboutYThenX)
{
    // Unstepped: the quad has no size, so its corners sit on the particle.
    auto emitter = make({{"PositionStart", {{"X", 10}, {"Y", 0}, {"Z", 0}}}, {"StableTime", false}});
    emitter->notify("Stop", sender());
    emitter->notify("Create", sender());
    emitter->useViewRotation = true;
    // These angles are in radians, while FieldRotation is given in degrees. With X turned first,
    // the point (10, 0, 0) would stay in place and then go to (0, 0, -10), so the check on y also
    // fixes the order.
    emitter->viewRotation = zcore::Vec3(static_cast<float>(M_PI / 2), static_cast<float>(M_PI / 2), 0.0f);
    emitter->render();
    const ZPSpriteVertex& v = emitter->getVertexBuffer()[0];
    // About Y: (10, 0, 0) -> (0, 0, -10); then about X: -> (0, 10, 0).
    EXPECT_NEAR(v.y, 10.0f, 1e-4);
    EXPECT_NEAR(v.z, 0.0f, 1e-4);
}

TEST_F(ParticleEmitterTest, DepthFadeBlendsTowardsItsColour)
{
    // These keys mix the particle's colour with a second one, unlike DepthFade and
    // DepthFadeEndDepth, which scale it down. Depth -50 is the middle between -100 and 0, so red
    // falls to 0.5, blue rises to 0.5 and both are cut to 127. Alpha is 1 in both colours and
    // stays 255.
    auto emitter = make({{"UseDepthFade", true},
                         {"DepthFadeColor", {{"R", 0}, {"G", 0}, {"B", 1}, {"A", 1}}},
                         {"DepthFadeStart", -100},
                         {"DepthFadeEnd", 0},
                         {"Color1", {{"R", 1}, {"G", 0}, {"B", 0}, {"A", 1}}},
                         {"PositionStart", {{"X", 0}, {"Y", 0}, {"Z", -50}}},
                         {"SpawnEvery", 1000}});
    emitter->notify("Stop", sender());
    emitter->notify("Create", sender());
    emitter->render();
    EXPECT_EQ(vertexColor(emitter->getVertexBuffer()[3]), (RGBA{127, 0, 127, 255}));
}

} // namespace
