/*
 * Plays sounds through PlaySound actions and checks the result in the audio manager and in OpenAL
 * itself. Each test first installs generated wave files under resource IDs, then starts actions on
 * the bell node and follows the sound ID that the action reports. That ID is also the OpenAL
 * source name, so state and pitch can be queried without going through the manager. The fixture's
 * store has to exist before a sound is installed, and the bell's package ID is the prefix for bare
 * file names.
 */
#include "LeafActionKit.h"

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>

#include "Actions/ActionPlaySound.h"
#include "Audio/ZPAudioManager.h"
#include "AudioFixtures.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "ObjectStore/ZPFileManager.h"
#include "ObjectStoreFixture.h"

namespace {

using namespace zptest;
using namespace zptest::actions;

// The real audio manager on OpenAL Soft's null output, with effects of the bell's own package
// recorded in a real object store and loaded from wave files.
class PlaySoundTest : public LeafActionTest {
protected:
    void SetUp() override
    {
        LeafActionTest::SetUp();
        // An ASSERT ends SetUp here, since the sounds installed by the tests have to be recorded
        // in this store.
        ASSERT_NE(fixture.store(), nullptr);
        audio = ZPAudioManager::sharedManager();
        bell = addProbe("Bell");
        base = bell->getBaseResourceSpecification()->getBaseResourceID();
    }

    // A loaded effect of the bell's package (or of package when given); its resource ID.
    std::string installSound(const std::string& file, int frames = 4410, std::string package = "")
    {
        // The package cannot be a default argument because base is a non-static member, so an
        // empty string stands for the bell's own package.
        if (package.empty())
            package = base;
        // The ID joins package and file with a plus sign: "KaloMenu+Common" and "Click.wav" give
        // "KaloMenu+Common+Click.wav".
        const std::string id = package + "+" + file;
        // The file is recorded, then written to its storage path, then loaded; loading reads what
        // the earlier steps put there. EXPECT is used because ASSERT does not compile in a
        // function that returns a value.
        EXPECT_TRUE(ZPFileManager::addFileForBaseResourceID(package, false, id));
        WaveSpec spec;
        spec.frames = frames;
        writeBytes(ZPFileManager::getStoragePathForFile(id), makeWaveBytes(spec));
        EXPECT_TRUE(audio->loadEffectWithResourceID(id));
        return id;
    }

    // The body is placed after a comma, so it must hold at least one JSON member.
    std::shared_ptr<ActionPlaySound> play(const std::string& body)
    {
        return as<ActionPlaySound>(run(R"({"ActionType":"PlaySound","Nodes":"@Bell",)" + body + "}"));
    }

    static bool isPlaying(unsigned int sound)
    {
        // Zero is not AL_PLAYING, so a query that fails and leaves the variable alone counts as
        // not playing.
        ALint state = 0;
        alGetSourcei(sound, AL_SOURCE_STATE, &state);
        return state == AL_PLAYING;
    }

    static float pitchOf(unsigned int sound)
    {
        // If the query fails, the pitch stays 0, which matches none of the expected values.
        ALfloat pitch = 0.0f;
        alGetSourcef(sound, AL_PITCH, &pitch);
        return pitch;
    }

    ObjectStoreFixture fixture;
    ZPAudioManager* audio = nullptr;
    std::shared_ptr<ProbeNode> bell;
    std::string base;
};

TEST_F(PlaySoundTest, ABareNameBelongsToTheNodesPackageAndAResourceIDIsPlayedAsGiven)
{
    const std::string ding = installSound("Ding.wav");
    const std::string click = installSound("Click.wav", 4410, "KaloMenu+Common");

    auto bare = play(R"("Sound":"Ding.wav")");
    ASSERT_NE(bare, nullptr);
    // The action reports the full resource ID, not the bare name it was given, so the package has
    // already been added.
    EXPECT_EQ(bare->getSound(), json(base + "+Ding.wav"));
    EXPECT_EQ(audio->playingSoundIDsOf(ding), std::vector<unsigned int>{bare->getSoundID()});

    auto full = play(R"("Sound":"KaloMenu+Common+Click.wav")");
    EXPECT_EQ(full->getSound(), json(click));
    EXPECT_EQ(audio->playingSoundIDsOf(click), std::vector<unsigned int>{full->getSoundID()});
}

TEST_F(PlaySoundTest, ThePitchFollowsTheControllersSpeedAndIsRandomUnlessSwitchedOff)
{
    installSound("Ding.wav");
    // The lowest draw: a random pitch is 0.95 times the base.
    audio->setRandomSource([] { return 0u; });
    // The last member defaults to false, so only the rows that switch the speed off for the whole
    // controller need to give it.
    struct Case {
        float multiplier;
        const char* keys;
        float pitch;
        bool controllerIgnores = false;
    };
    // The expected pitch is the base pitch times the controller's multiplier, times 0.95 when the
    // random pitch is on: 0.5 * 1 * 0.95 = 0.475 in the third row. When either the action or the
    // controller ignores the speed, the multiplier drops out, so the last row gives 0.95 despite
    // 2.5.
    const std::vector<Case> cases = {
        {0.5f, R"("RandomPitch":false)", 0.5f},
        {0.5f, R"("RandomPitch":false,"IgnoreControllerSpeed":true)", 1.0f},
        {0.5f, R"("Pitch":1)", 0.475f},
        {1.0f, R"("RandomPitch":false,"Pitch":2)", 2.0f},
        {1.0f, R"("Sound":["Ding.wav"],"RandomPitch":false,"Pitch":1.5)", 1.5f},
        // A controller that keeps its sounds' pitch: the multiplier no longer reaches them.
        {4.0f, R"("RandomPitch":false)", 1.0f, true},
        {2.5f, R"("Sound":["Ding.wav"],"Pitch":1)", 0.95f, true},
    };
    EXPECT_FALSE(actions->soundsIgnoreTimeMultiplier) << "off unless a screen asks for it";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        // The multiplier and the switch are set for every row, so no row inherits them from the
        // one before.
        actions->setTimeMultiplier(c.multiplier);
        actions->soundsIgnoreTimeMultiplier = c.controllerIgnores;
        // Rows with a Sound key of their own repeat the key written here, and they cover a list
        // only because the parser keeps the later value.
        auto action = play(std::string(R"("Sound":"Ding.wav",)") + c.keys);
        ASSERT_NE(action, nullptr);
        EXPECT_NEAR(pitchOf(action->getSoundID()), c.pitch, 1e-5);
    }
}

TEST_F(PlaySoundTest, ARandomListNeverPlaysTheSameEntryTwiceInARow)
{
    const std::vector<std::string> ids = {installSound("A.wav"), installSound("B.wav"), installSound("C.wav")};
    // Empty at first, so the first pick passes the comparison whatever it is.
    std::string last;
    for (int i = 0; i < 12; ++i) {
        // Every round creates a new action, so the previous pick has to be remembered outside the
        // single action.
        auto action = play(R"("Sound":["A.wav","B.wav","C.wav"])");
        const std::string picked = action->getPlayedResourceID();
        ASSERT_TRUE(std::find(ids.begin(), ids.end(), picked) != ids.end()) << picked;
        EXPECT_NE(picked, last);
        // Earlier plays of the same file may still be sounding, so the newest entry is the one to
        // compare.
        EXPECT_EQ(audio->playingSoundIDsOf(picked).back(), action->getSoundID());
        last = picked;
    }
}

// A timed loop lasts as long as its action, also when it was picked from a list; an untimed
// loop is not the action's to stop.
TEST_F(PlaySoundTest, ATimedLoopStopsAtItsEndAndAnUntimedOneRunsOn)
{
    installSound("Hum.wav");
    installSound("Buzz.wav");
    for (const char* sound : {R"("Hum.wav")", R"(["Hum.wav","Buzz.wav"])"}) {
        SCOPED_TRACE(sound);
        // The duration is 1. The first step reaches 0.5 with the loop still sounding, and the
        // second reaches 1.1, where both the action and its sound must have stopped.
        auto timed = play(std::string(R"("Loops":true,"Duration":1,"Sound":)") + sound);
        ASSERT_TRUE(timed->getPlayed());
        EXPECT_TRUE(isPlaying(timed->getSoundID()));
        step(0.5f);
        EXPECT_TRUE(isPlaying(timed->getSoundID()));
        step(0.6f);
        EXPECT_FALSE(isActive(timed));
        EXPECT_FALSE(isPlaying(timed->getSoundID()));
    }
    auto untimed = play(R"("Loops":true,"Sound":"Hum.wav")");
    // Without a duration the action is finished as soon as run returns, yet its loop keeps
    // sounding.
    EXPECT_FALSE(isActive(untimed));
    step(0.5f, 3);
    EXPECT_TRUE(isPlaying(untimed->getSoundID()));
}

TEST_F(PlaySoundTest, CancellingStopsALoopWhileAOneShotRingsOut)
{
    installSound("Hum.wav");
    // Long enough to be still sounding after the step, so its state after the cancel says
    // something about cancelling.
    installSound("Long.wav", 44100 * 2);
    auto loop = play(R"("Loops":true,"Duration":3,"Sound":"Hum.wav")");
    auto shot = play(R"("Duration":3,"Sound":"Long.wav")");
    step(0.25f);
    ASSERT_TRUE(isPlaying(loop->getSoundID()));
    ASSERT_TRUE(isPlaying(shot->getSoundID()));
    actions->cancelAction(loop);
    actions->cancelAction(shot);
    EXPECT_FALSE(isPlaying(loop->getSoundID()));
    EXPECT_TRUE(isPlaying(shot->getSoundID()));
}

TEST_F(PlaySoundTest, ASoundOfTheWrongTypeIsReportedAndNothingPlays)
{
    installSound("Ding.wav");
    // A number, an object, and a list with one bad entry. The list is refused as a whole, so its
    // valid first entry does not play either.
    for (const char* sound : {"5", R"({"File":"Ding.wav"})", R"(["Ding.wav", 3])"}) {
        SCOPED_TRACE(sound);
        std::shared_ptr<ActionPlaySound> action;
        const std::string log = printedBy([&] { action = play(std::string(R"("Sound":)") + sound); });
        EXPECT_EQ(countOf(log, "ActionPlaySound ActionPlaySound: key Sound has the wrong type"), 1u) << log;
        EXPECT_EQ(countOf(log, "ActionPlaySound playSound: Sound needs to be of type string or array."), 1u) << log;
        ASSERT_NE(action, nullptr);
        // The flag is set even though nothing sounded, so it does not prove that a sound was
        // started. The empty resource ID shows that none was picked.
        EXPECT_TRUE(action->getPlayed());
        EXPECT_EQ(action->getPlayedResourceID(), "");
    }
    EXPECT_TRUE(audio->playingSoundIDsOf(base + "+Ding.wav").empty());
}

}  // namespace
