// End to end into a recorded mix: a gun whose package has no firing-sound action of its
// muzzle's name plays the built-in shot, the file the build synthesises, from the gun's package
// at a random pitch; the mix holds it where it was fired and silence before. The device is a
// headless run's recording, mixed on the virtual clock.

#include "GunTestKit.h"

#include <filesystem>

#include <sndfile.h>

#include "Audio/SimpleAudioEngine.h"
#include "Audio/ZPAudioManager.h"
#include "AudioFixtures.h"
#include "ObjectStore/ZPFileManager.h"
#include "ObjectStoreFixture.h"
#include "Platform/Host/HostAudio.h"
#include "TestPaths.h"

using namespace zptest::guns;

namespace muzzle_sound_test_detail {
// Levels of the left channel in 20 ms windows.
std::vector<double> windowLevels(const std::string& path, int& rate)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file)
        return {};
    std::vector<std::int16_t> frames(std::size_t(info.frames) * std::size_t(info.channels));
    sf_readf_short(file, frames.data(), info.frames);
    sf_close(file);
    rate = info.samplerate;
    const std::size_t window = std::size_t(info.samplerate) / 50;
    std::vector<double> levels;
    for (std::size_t at = 0; at + window <= std::size_t(info.frames); at += window)
        levels.push_back(zptest::rms(frames, 0, at, window));
    return levels;
}
} // namespace muzzle_sound_test_detail

class MuzzleSoundEndToEnd : public GunTest {
public:
    // Before the gun kit's set-up: the store's bundle must be in place before first use.
    zptest::ObjectStoreFixture storeFixture;
};

TEST_F(MuzzleSoundEndToEnd, TheBuiltInShotPlaysFromTheGunsPackageIntoTheMix)
{
    const std::string bundled = zptest::builtBundleDir() + "/FiringSound.wav";
    // The bundled shot itself: short, mono and loud at its start.
    {
        SF_INFO info{};
        SNDFILE* file = sf_open(bundled.c_str(), SFM_READ, &info);
        ASSERT_NE(file, nullptr) << bundled;
        sf_close(file);
        EXPECT_EQ(info.channels, 1);
        EXPECT_LT(info.frames, info.samplerate);
        EXPECT_GT(info.frames, info.samplerate / 10);
    }

    const std::string mix = storeFixture.bundleDir() + "/mix.wav";
    ASSERT_TRUE(zhost::HostAudioRecording::start(mix));

    // The gun's package carries the shot file under its own name, as an installed package does.
    const std::string shot = info->getBaseResourceID() + "+FiringSound.wav";
    ASSERT_TRUE(ZPFileManager::addFileForBaseResourceID(info->getBaseResourceID(), false, shot));
    std::filesystem::copy_file(bundled, ZPFileManager::getStoragePathForFile(shot),
                               std::filesystem::copy_options::overwrite_existing);
    // The device opens with the audio manager: the recording's.
    ZPAudioManager* audio = ZPAudioManager::sharedManager();
    ASSERT_TRUE(audio->loadEffectWithResourceID(shot));

    frame = std::dynamic_pointer_cast<NodeFrame>(make("Frame", R"({"FiringModes": ["SingleShot"]})", "Gun",
                                                      controller->getRootNode()));
    magazine = std::dynamic_pointer_cast<NodeMagazine>(make("Magazine", R"({"NumRoundsPerSection": 5})", "Mag", frame));
    make("Muzzle", "{}", "Barrel", frame);
    controller->addNodeAndInitializeTree(frame, *controller->getRootNode());

    const double firedAt = 0.4;
    zhost::HostAudioRecording::renderUntil(firedAt);
    // A random pitch draws from the manager's random source.
    int draws = 0;
    audio->setRandomSource([&draws] {
        ++draws;
        return std::uint32_t(1u << 30);
    });
    notifyFrame("FireSoundFX");
    step();
    audio->setRandomSource(nullptr);
    EXPECT_EQ(draws, 1);
    zhost::HostAudioRecording::renderUntil(firedAt + 0.7);
    zsound::SimpleAudioEngine::end();
    zhost::HostAudioRecording::stop();  // completes the file

    int rate = 0;
    const std::vector<double> levels = muzzle_sound_test_detail::windowLevels(mix, rate);
    ASSERT_GT(levels.size(), 40u) << "more than 0.8 s was mixed";
    std::size_t first = levels.size();
    for (std::size_t i = 0; i < levels.size(); ++i) {
        if (levels[i] > 1500.0) {
            first = i;
            break;
        }
    }
    ASSERT_LT(first, levels.size()) << "no shot in the mix";
    // Where it was fired: never before, and after at most the output's latency.
    EXPECT_GE(double(first) * 0.02, firedAt - 0.1);
    EXPECT_LE(double(first) * 0.02, firedAt + 0.4);
    for (std::size_t i = 0; i + 5 < first; ++i)
        EXPECT_LT(levels[i], 50.0) << "window " << i << " before the shot";
    // The shot dies away within half a second.
    ASSERT_LT(first + 30, levels.size());
    EXPECT_LT(levels[first + 30], levels[first] / 10.0);
}
