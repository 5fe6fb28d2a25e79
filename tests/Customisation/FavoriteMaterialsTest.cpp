// The favourite colours and patterns in the real checksummed dictionary file of the test home,
// over the bundled store and preview configuration: nothing written before the first change,
// the entries' shape, fresh pattern copies, removal, the stored values of another shape, a
// tampered file, and the orb previews a removed pattern takes with it.

#include "../Screens/BundledScreensKit.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Customisation/KaloFavoriteMaterialManager.h"
#include "Foundation/ZPSecureDictionary.h"
#include "Items/NodePreview.h"
#include "Items/ZPItem.h"
#include "ObjectStore/ZPFileManager.h"
#include "Skinning/ZPPreviewManager.h"
#include "Skinning/ZoneSkinValue.h"
#include "TestFiles.h"

namespace favorite_materials_test {

using nlohmann::json;

std::string storeFile()
{
    return ZPFileManager::getBackedUpStoragePathForFile("FAV_MATERIALS-SecureDict.json");
}

std::shared_ptr<ZoneSkinValue> pattern(const std::string& key, float red)
{
    auto zone = std::make_shared<ZoneSkinValue>();
    zone->type = ZoneSkinType::Pattern;
    zone->patternKey = key;
    zone->red = red;
    zone->patternScaleX = 3.0f;
    auto stripe = std::make_shared<ZoneSkinValue>();
    stripe->type = ZoneSkinType::Color;
    stripe->green = 0.25f;
    zone->subZones["1"] = stripe;
    return zone;
}

class FavoriteMaterialsTest : public zptest::screens::EnginePopupsFixture {
protected:
    void SetUp() override
    {
        EnginePopupsFixture::SetUp();
        if (HasFatalFailure())
            return;
        std::filesystem::remove(storeFile());
        favorites = KaloFavoriteMaterialManager::sharedManager();
        favorites->loadFromFile();
    }

    // The bundle's preview types, so that the orb previews have their file names.
    void addPackages(const std::string&) override
    {
        zptest::resourcepackage::copyFromBuiltBundle(bundleDir, "ZephrinPreviewConfig.yaml");
    }

    static json onDisk() { return ZPSecureDictionary::LoadSecureDictionaryWithKey("FAV_MATERIALS"); }

    KaloFavoriteMaterialManager* favorites = nullptr;
};

}  // namespace favorite_materials_test

using namespace favorite_materials_test;

// No file: no favourites and no write; the first add writes both arrays. Colours come back as
// added, with their time as six-decimal text; removal moves the later ones down and ignores an
// index out of range.
TEST_F(FavoriteMaterialsTest, ColoursAreWrittenOnTheFirstAddAndReadBackAsAdded)
{
    EXPECT_EQ(favorites->getFavoriteColorCount(), 0);
    EXPECT_EQ(favorites->getFavoritePatternCount(), 0);
    EXPECT_EQ(favorites->getFavoriteColorForIndex(0), zcore::Vec4(1.0f, 1.0f, 1.0f, 1.0f));
    EXPECT_FALSE(std::filesystem::exists(storeFile())) << "nothing is written before the first change";

    EXPECT_EQ(favorites->addFavoriteColor(zcore::Vec4(0.1f, 0.2f, 0.3f, 0.75f)), 0);
    ASSERT_TRUE(std::filesystem::exists(storeFile()));
    json stored = onDisk();
    ASSERT_TRUE(stored["Patterns"].is_array());
    EXPECT_TRUE(stored["Patterns"].empty());
    ASSERT_EQ(stored["Color"].size(), 1u);
    const json& entry = stored["Color"][0];
    ASSERT_TRUE(entry["E"].is_array());
    EXPECT_TRUE(entry["E"][0].is_number_float());
    const std::string time = entry["T"].get<std::string>();
    const size_t dot = time.find('.');
    ASSERT_NE(dot, std::string::npos) << time;
    EXPECT_EQ(time.size() - dot - 1, 6u) << time;

    EXPECT_EQ(favorites->addFavoriteColor(zcore::Vec4(0.4f, 0.5f, 0.6f, 1.0f)), 1);
    EXPECT_EQ(favorites->addFavoriteColor(zcore::Vec4(0.7f, 0.8f, 0.9f, 0.0f)), 2);
    favorites->loadFromFile();
    EXPECT_EQ(favorites->getFavoriteColorForIndex(0), zcore::Vec4(0.1f, 0.2f, 0.3f, 0.75f));
    for (int index : {-1, 3})
        EXPECT_EQ(favorites->getFavoriteColorForIndex(index), zcore::Vec4(1.0f, 1.0f, 1.0f, 1.0f)) << index;

    const std::string before = zptest::readFile(storeFile());
    for (int index : {-1, 3})
        favorites->removeFavoriteColorForIndex(index);
    EXPECT_EQ(zptest::readFile(storeFile()), before) << "a removal out of range changes nothing";
    favorites->removeFavoriteColorForIndex(0);
    ASSERT_EQ(favorites->getFavoriteColorCount(), 2);
    EXPECT_EQ(favorites->getFavoriteColorForIndex(0), zcore::Vec4(0.4f, 0.5f, 0.6f, 1.0f));
    EXPECT_EQ(favorites->getFavoriteColorForIndex(1), zcore::Vec4(0.7f, 0.8f, 0.9f, 0.0f));
    EXPECT_EQ(onDisk()["Color"].size(), 2u);
}

// A pattern is stored whole with its time in whole seconds and read back as a new object each
// time; the orb preview hangs under the parent; a removed pattern takes its orb images along.
TEST_F(FavoriteMaterialsTest, PatternsComeBackAsFreshCopiesAndTakeTheirOrbImagesAlong)
{
    EXPECT_EQ(favorites->getFavoritePatternForIndex(0), nullptr);
    EXPECT_EQ(favorites->getFavoritePatternPreviewForIndex(0, std::make_shared<NodeBase>()), nullptr);
    EXPECT_EQ(favorites->addFavoritePattern(pattern("TigerStripe", 0.5f)), 0);
    EXPECT_EQ(favorites->addFavoritePattern(pattern("SunsetFade", 0.25f)), 1);
    EXPECT_EQ(favorites->addFavoritePattern(pattern("PlainWeave", 0.75f)), 2);
    const std::string tag = onDisk()["Patterns"][0]["T"].get<std::string>();
    EXPECT_FALSE(tag.empty());
    EXPECT_EQ(tag.find('.'), std::string::npos) << tag;

    std::shared_ptr<ZoneSkinValue> first = favorites->getFavoritePatternForIndex(0);
    ASSERT_TRUE(first);
    EXPECT_TRUE(*first == *pattern("TigerStripe", 0.5f));
    first->red = 0.0f;
    first->subZones.clear();
    std::shared_ptr<ZoneSkinValue> again = favorites->getFavoritePatternForIndex(0);
    ASSERT_TRUE(again);
    EXPECT_NE(again, first);
    EXPECT_TRUE(*again == *pattern("TigerStripe", 0.5f)) << "the stored favourite is unchanged";

    auto parent = std::make_shared<NodeBase>();
    std::shared_ptr<NodePreview> preview = favorites->getFavoritePatternPreviewForIndex(0, parent);
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->getName(), "PatternPreview");

    // An orb image cached under the first pattern's tag.
    const auto orb = std::make_shared<ZPItem>("KaloMenu", "MagicOrbControl");
    const std::string name = ZPPreviewManager::getFileNameForForType("FavoriteOrb", orb, tag);
    ASSERT_EQ(name, "KaloMenu+MagicOrbControl+FavoriteOrbTAG" + tag + ".png");
    const std::string colorName = ZPOpenGLManager::addTexturePostfix("-Color", name);
    const std::string path = ZPFileManager::getStoragePathForFile(colorName);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << "png";
    ASSERT_TRUE(ZPFileManager::addFileForBaseResourceID("KaloMenu+MagicOrbControl", false, colorName));
    ASSERT_FALSE(ZPFileManager::getPathForResourceID(colorName).empty());

    favorites->removeFavoritePatternForIndex(0);
    EXPECT_TRUE(ZPFileManager::getPathForResourceID(colorName).empty());
    EXPECT_FALSE(std::filesystem::exists(path));
    ASSERT_EQ(favorites->getFavoritePatternCount(), 2);
    EXPECT_EQ(favorites->getFavoritePatternForIndex(0)->patternKey, "SunsetFade");
    EXPECT_EQ(favorites->getFavoritePatternForIndex(1)->patternKey, "PlainWeave");
    favorites->removeFavoritePatternForIndex(2);
    EXPECT_EQ(onDisk()["Patterns"].size(), 2u);
}

// Stored values this manager never writes, and a file changed outside the app, read as no
// favourites (with a log line for a wrong shape); the next add starts a sound store.
TEST_F(FavoriteMaterialsTest, AStoreOfAnotherShapeOrATamperedFileReadsAsNone)
{
    struct Case {
        const char* name;
        json stored;
        bool logged;
        int colors;
        int patterns;
    };
    const Case cases[] = {
        {"a list", json::parse(R"([1, 2])"), true, 0, 0},
        {"a number", json(7), true, 0, 0},
        {"a text", json("favourites"), true, 0, 0},
        {"colours not a list", json::parse(R"({"Color": "red", "Patterns": [{"E": {}, "T": "1"}]})"), true, 0, 1},
        {"a colour entry of another shape", json::parse(R"({"Color": [{"E": [1, 2]}, 5], "Patterns": []})"), false, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZPSecureDictionary::SaveSecureDictionaryWithKey("FAV_MATERIALS", c.stored);
        const std::string log = zptest::capturedStdout([&] { favorites->loadFromFile(); });
        EXPECT_EQ(log.find("KaloFavoriteMaterialManager load:") != std::string::npos, c.logged) << log;
        EXPECT_EQ(favorites->getFavoriteColorCount(), c.colors);
        EXPECT_EQ(favorites->getFavoritePatternCount(), c.patterns);
        for (int index = 0; index < c.colors; ++index)
            EXPECT_EQ(favorites->getFavoriteColorForIndex(index), zcore::Vec4(1.0f, 1.0f, 1.0f, 1.0f));
        EXPECT_EQ(favorites->addFavoriteColor(zcore::Vec4(0.5f, 0.5f, 0.5f, 1.0f)), c.colors);
        EXPECT_EQ(favorites->getFavoriteColorForIndex(c.colors), zcore::Vec4(0.5f, 0.5f, 0.5f, 1.0f));
    }

    // Changed outside the app: the checksum fails and nothing is read.
    favorites->addFavoriteColor(zcore::Vec4(0.25f, 0.25f, 0.25f, 1.0f));
    std::string text = zptest::readFile(storeFile());
    const size_t at = text.find("0.25");
    ASSERT_NE(at, std::string::npos);
    text[at + 2] = '9';
    zptest::writeFile(storeFile(), text);
    favorites->loadFromFile();
    EXPECT_EQ(favorites->getFavoriteColorCount(), 0);
    EXPECT_EQ(favorites->getFavoritePatternCount(), 0);
}
