// With the audio hooks installed, loading a package preloads its sounds into the real audio
// manager (and so into OpenAL buffers), and unloading the controller releases them.

#include <gtest/gtest.h>

#include <string>

#include "../ObjectStore/ResourcePackageTestKit.h"
#include "Audio/SimpleAudioEnginePlatform.h"
#include "Audio/ZPAudioManager.h"
#include "Audio/ZSBufferManager.h"
#include "AudioFixtures.h"
#include "Widgets/ZPAudioSceneHooks.h"

namespace {

using namespace zptest::resourcepackage;

// Puts the audio hooks around the package fixture. Install and uninstall are static calls, so the
// hooks outlive any one test unless tear-down removes them.
class AudioSceneHooks : public ResourcePackageTest {
protected:
    void SetUp() override
    {
        // The base goes first here and last in TearDown, so the hooks are in place only while the
        // base fixture is set up.
        ResourcePackageTest::SetUp();
        ZPAudioSceneHooks::install();
    }
    void TearDown() override
    {
        ZPAudioSceneHooks::uninstall();
        ResourcePackageTest::TearDown();
    }
    // The package's sound file on disk and in the store.
    static std::string putSound(const std::string& baseResourceID, const std::string& file)
    {
        // The stored name joins package and file with a plus sign: "Click.wav" under kLayoutID
        // becomes kLayoutID + "+Click.wav". That full name is also the ID the audio manager is
        // asked for.
        const std::string fullName = baseResourceID + "+" + file;
        EXPECT_TRUE(ZPFileManager::addFileForBaseResourceID(baseResourceID, false, fullName));
        zptest::writeBytes(ZPFileManager::getStoragePathForFile(fullName), zptest::makeWaveBytes(zptest::WaveSpec{}));
        return fullName;
    }
};

TEST_F(AudioSceneHooks, PackageSoundsArePreloadedIntoTheAudioManagerAndReleasedWithTheController)
{
    const std::string click = putSound(kLayoutID, "Click.wav");
    const std::string boom = putSound(kSharedID, "Boom.wav");
    // Both files must exist before this load. Only kLayoutID is asked for, so Boom.wav, which
    // belongs to kSharedID, has to arrive through the package's link to it.
    outputOf([&] { controller->addDefaultClusterForBaseResourceID(kLayoutID); });

    ZPAudioManager* audio = ZPAudioManager::sharedManager();
    ZSBufferManager* buffers = SimpleAudioEngine::sharedEngine()->bufferManager();
    for (const std::string& id : {click, boom}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(audio->retainCountOf(id), 1);
        // -1 stands for no buffer; the same call must return it once the controller is gone.
        EXPECT_NE(buffers->bufferForFile(ZPFileManager::getPathForResourceID(id), false), -1) << "in an OpenAL buffer";
    }
    EXPECT_LT(audio->playEffectWithResourceID(click, false), 0x0FEEDBABu);

    outputOf([&] { controller.reset(); });
    EXPECT_FALSE(audio->isEffectLoaded(click));
    EXPECT_FALSE(audio->isEffectLoaded(boom));
    EXPECT_EQ(buffers->bufferForFile(ZPFileManager::getPathForResourceID(click), false), -1);
}

}  // namespace
