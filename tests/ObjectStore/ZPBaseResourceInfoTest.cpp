/*
 * Checks how a resource ID of the form type+name, with an optional third part, is taken apart, and
 * what is then read for it from the object store. The parsing test works on IDs alone; the others
 * write package rows or files and question a ZPBaseResourceInfo about density, existence,
 * resolution and raw data. Cases of one table share a store and a device memory setting, so a loop
 * puts back what its case depends on before it asks. An info object keeps the row it has read,
 * which is why the loops build a new one per case.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Foundation/ZPSystem.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "PackageTestSupport.h"

namespace {

using namespace zptest::packagetest;
using nlohmann::json;

// This test has no store fixture, so existence and density are asked of the invalid IDs alone,
// which answer false and 0.
TEST(ZPBaseResourceInfoParse, SplitsTypeNameAndThirdPart)
{
    struct Case {
        std::string id;
        bool valid;
        std::string type;
        std::string name;
        std::string cluster;
        float idPixelsPerMillimeter;  // read on an ID whose package has no row
    };
    // The third part is either a number or a cluster name: 12.5 leaves the cluster empty, while
    // 12.5x, inf and nan are kept as names. A number that cannot be a density, such as -3, does
    // not become a cluster either. An empty part or a fourth part makes the whole ID invalid, not
    // just that part.
    const std::vector<Case> cases = {
        {"KaloGun+Pistol", true, "KaloGun", "Pistol", "", 0.0f},
        {"KaloGun+Pistol+Main", true, "KaloGun", "Pistol", "Main", 0.0f},
        {"KaloGun+Pistol+12.5", true, "KaloGun", "Pistol", "", 12.5f},
        {"KaloGun+Pistol+8", true, "KaloGun", "Pistol", "", 8.0f},
        {"KaloGun+Pistol+.5", true, "KaloGun", "Pistol", "", 0.5f},
        {"KaloGun+Pistol+0", true, "KaloGun", "Pistol", "", 0.0f},
        {"KaloGun+Pistol+-3", true, "KaloGun", "Pistol", "", 0.0f},      // not a density
        {"KaloGun+Pistol+1e99", true, "KaloGun", "Pistol", "", 10000.0f},  // clamped
        {"KaloGun+Pistol+12.5x", true, "KaloGun", "Pistol", "12.5x", 0.0f},
        {"KaloGun+Pistol+inf", true, "KaloGun", "Pistol", "inf", 0.0f},
        {"KaloGun+Pistol+nan", true, "KaloGun", "Pistol", "nan", 0.0f},
        {"KaloGun+Pistol+Barrel.png", true, "KaloGun", "Pistol", "Barrel.png", 0.0f},
        // Poorly formatted: the empty identity.
        {"", false, "", "", "", 0.0f},
        {"KaloGun", false, "", "", "", 0.0f},
        {"KaloGun+", false, "", "", "", 0.0f},
        {"+Pistol", false, "", "", "", 0.0f},
        {"KaloGun++Main", false, "", "", "", 0.0f},
        {"KaloGun+Pistol+", false, "", "", "", 0.0f},
        {"KaloGun+Pistol+Main+Extra", false, "", "", "", 0.0f},
        {"+", false, "", "", "", 0.0f},
    };
    for (const Case& c : cases) {
        const ZPBaseResourceInfo info(c.id);
        EXPECT_EQ(info.isValid(), c.valid) << c.id;
        EXPECT_EQ(info.getPackageType(), c.type) << c.id;
        EXPECT_EQ(info.getPackageName(), c.name) << c.id;
        EXPECT_EQ(info.getClusterName(), c.cluster) << c.id;
        // The base ID drops the third part, so KaloGun+Pistol+Main gives KaloGun+Pistol; an
        // invalid ID gives an empty text and not a lone "+".
        EXPECT_EQ(info.getBaseResourceID(), c.valid ? c.type + "+" + c.name : "") << c.id;
        if (!c.valid) {
            // Never asks the store, never exists.
            EXPECT_FALSE(info.doesExist()) << c.id;
            EXPECT_EQ(info.getPixelsPerMillimeter(), 0.0f) << c.id;
        }
    }
    // A default-constructed info has the same empty identity as a badly formed ID.
    const ZPBaseResourceInfo empty;
    EXPECT_FALSE(empty.isValid());
    EXPECT_EQ(empty.getBaseResourceID(), "");
    // The given cluster replaces the third part; appending it would make a four-part ID, which is
    // invalid.
    EXPECT_EQ(ZPBaseResourceInfo("KaloGun+Pistol+Main").getClusterIDStringForCluster("Barrel"), "KaloGun+Pistol+Barrel");
}

// Adds nothing to the base fixture; it gives the store tests a suite name of their own.
class ZPBaseResourceInfoStore : public PackageStoreTest {};

TEST_F(ZPBaseResourceInfoStore, IDDensityIsParsedFromTheThirdPart)
{
    // Without a row, the ID's own value is all there is.
    for (const auto& [id, expected] : std::vector<std::pair<std::string, float>>{
             {"KaloGun+Ghost+12.5", 12.5f}, {"KaloGun+Ghost+1e99", 10000.0f}, {"KaloGun+Ghost+-3", 0.0f}})
        EXPECT_EQ(ZPBaseResourceInfo(id).getPixelsPerMillimeter(), expected) << id;
}

TEST_F(ZPBaseResourceInfoStore, PixelsPerMillimeterPrefersTheIDThenTheRow)
{
    struct Case {
        std::string id;
        bool hasRow;
        std::string rowValue;
        float expected;
    };
    // A row counts only when the ID gives no positive density, and a cluster name such as Main
    // gives none. Row texts that are empty, negative or not a number end at 0, the same answer as
    // for a missing row.
    const std::vector<Case> cases = {
        {"KaloGun+Pistol+12.5", true, "8", 12.5f},  // the ID's own value wins
        {"KaloGun+Pistol", true, "8.000000", 8.0f},
        {"KaloGun+Pistol+0", true, "8", 8.0f},  // 0 means "not given"
        {"KaloGun+Pistol+Main", true, "6.5", 6.5f},
        {"KaloGun+Pistol", true, "", 0.0f},
        {"KaloGun+Pistol", false, "", 0.0f},
        {"KaloGun+Pistol", true, "abc", 0.0f},
        {"KaloGun+Pistol", true, "-4", 0.0f},
        {"KaloGun+Pistol", true, "nan", 0.0f},
        {"KaloGun+Pistol", true, "1e39", 10000.0f},  // beyond a float: clamped
    };
    for (const Case& c : cases) {
        // The cases share one package key, so the row of the case before must go first; otherwise
        // the case without a row would read an old value.
        store()->deleteRow("KaloGun", "Pistol");
        if (c.hasRow)
            putRow("KaloGun", "Pistol", {{"pixelsPerMillimeter", c.rowValue}});
        EXPECT_EQ(ZPBaseResourceInfo(c.id).getPixelsPerMillimeter(), c.expected) << c.id << " row '" << c.rowValue << "'";
    }
}

// Follows one object through four states of its row: absent, written, overwritten and deleted. The
// object sees a change to a row it has already read only after reloadPackage.
TEST_F(ZPBaseResourceInfoStore, RowIsReadOnFirstUseAndKeptUntilReloaded)
{
    auto info = std::make_shared<ZPBaseResourceInfo>("KaloMenu+Lazy");
    putRow("KaloMenu", "Lazy", {{"pixelsPerMillimeter", "4"}, {"name", "first"}});  // after construction

    // This first question loads the row. Had the constructor loaded it, the package would be
    // missing here, because the row was written later.
    EXPECT_TRUE(info->doesExist());
    EXPECT_EQ(info->getPixelsPerMillimeter(), 4.0f);
    EXPECT_EQ(info->getPackage()["name"], "first");
    EXPECT_EQ(info->getPackage().type, "KaloMenu");

    putRow("KaloMenu", "Lazy", {{"pixelsPerMillimeter", "9"}, {"name", "second"}});
    // The store now holds 9, but the kept copy still answers 4.
    EXPECT_EQ(info->getPixelsPerMillimeter(), 4.0f);
    EXPECT_EQ(info->getPackage()["name"], "first");

    info->reloadPackage();
    EXPECT_EQ(info->getPixelsPerMillimeter(), 9.0f);
    EXPECT_EQ(info->getPackage()["name"], "second");

    store()->deleteRow("KaloMenu", "Lazy");
    info->reloadPackage();
    // Reloading also notices a deletion: the kept row is dropped and not left as the last known
    // answer.
    EXPECT_FALSE(info->doesExist());
    EXPECT_FALSE(ZPBaseResourceInfo("KaloMenu+Nothing").doesExist());
    // An unknown type answers false like an unknown key; neither is an error.
    EXPECT_FALSE(ZPBaseResourceInfo("NoSuchType+Thing").doesExist());
}

TEST_F(ZPBaseResourceInfoStore, MultiplierIsThePowerOfTwoTheScreenNeeds)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        int memoryMB;
        float screen;
        float resource;
        int expected;
    };
    // The resource density is raised by a tenth before dividing, and the result goes up to the
    // next power of two: 16 / (8 * 1.1) = 1.82 gives 2, and 70 / 8.8 = 7.95 gives 8. A ratio of
    // exactly 2 stays at 2. Zero, negative and non-finite densities on either side give 1.
    const std::vector<Case> cases = {
        {2048, 16, 8, 2},        // 16 / 8.8 = 1.82
        {2048, 16, 16, 1},       // 0.91
        {2048, 16, 4, 4},        // 3.64
        {2048, 40, 1, 8},        // 36.4: capped at the device's 8
        {512, 40, 1, 4},         // a small device caps at 4
        {2048, 70, 8, 8},        // 7.95
        {2048, 17.6f, 8, 2},     // exactly 2
        {2048, 16, 1e-30f, 8},   // a vanishing density cannot run the search away
        {2048, 16, 0, 1},        // no density
        {2048, 0, 8, 1},
        {2048, -16, -8, 1},      // two negatives must not make a valid ratio
        {2048, -16, 8, 1},
        {2048, nan, 8, 1},
        {2048, 16, nan, 1},
        {2048, inf, 8, 1},
        {2048, 16, inf, 1},
    };
    for (const Case& c : cases) {
        // Set before the call because the cap depends on the device: the same 40 / 1.1 gives 8
        // with 2048 MiB and 4 with 512.
        useDeviceMemory(c.memoryMB);
        const int multiplier = ZPBaseResourceInfo::getResourceResolutionMultiplierForScreenPPM(c.screen, c.resource);
        EXPECT_EQ(multiplier, c.expected) << c.memoryMB << " MiB, " << c.screen << " / " << c.resource;
        EXPECT_LE(multiplier, ZPBaseResourceInfo::kMaxResolutionMultiplier);
    }
    // The search alone would take two negative densities at their ratio.
    useDeviceMemory(2048);
    // -16 / -8.8 is again 1.82, so the bare search answers 2. The refusal of negative densities
    // therefore rests with ZPBaseResourceInfo, and callers of ZPSystem do not get it.
    EXPECT_EQ(ZPSystem::getResourceResolutionMultiplierForScreenPPM(-16, -8, true), 2u);
}

// The search goes from the needed multiplier down to 1, then from the device maximum down to just
// above the needed one. For screen 16 with 2048 MiB the order is 2, 1, 8, 4.
TEST_F(ZPBaseResourceInfoStore, BestDownloadedResolutionTriesNeededThenDeviceMaximum)
{
    // The package has 8 pixels per millimetre; screens of 16, 30 and 70 need 2, 4 and 8.
    struct Case {
        int memoryMB;
        // A sum of the multipliers present: 6 is 2 and 4, 31 is 1, 2, 4, 8 and 16. An empty or
        // unreadable text means none.
        std::string installed;  // "installedResolutions"
        float screen;
        // -1 when nothing usable is downloaded.
        int expected;
        // Pins the order of the search as well as its result, since one line is logged per
        // multiplier tried in vain.
        std::size_t passedOver;  // logged "is not downloaded" lines
    };
    const std::vector<Case> cases = {
        {2048, "1", 30, 1, 2},          // 4 and 2 missing
        {2048, "4", 16, 4, 3},          // 2, 1, then the device's 8 missing, 4 found
        {2048, "8", 16, 8, 2},          // the device maximum above the needed 2
        {2048, "6", 30, 4, 0},          // the needed one first
        {2048, "5.000000", 16, 1, 1},   // the server's "%f" text: {1, 4}
        {2048, "31", 70, 8, 0},
        {2048, "16", 70, -1, 4},        // 16 is above the device's 8: never tried
        {512, "8", 16, -1, 3},          // a 4-capped device never takes 8
        {2048, "", 16, -1, 4},
        {2048, "garbage", 16, -1, 4},
    };
    for (const Case& c : cases) {
        useDeviceMemory(c.memoryMB);
        putRow("KaloGun", "Pistol", {{"pixelsPerMillimeter", "8"}, {"installedResolutions", c.installed}});
        const ZPBaseResourceInfo info("KaloGun+Pistol");
        int result = 0;
        const std::string log = capturedStdout([&] { result = info.getBestDownloadedResolutionForScreenPPM(c.screen); });
        EXPECT_EQ(result, c.expected) << "installed " << c.installed << " screen " << c.screen;
        EXPECT_EQ(countOf(log, "is not downloaded"), c.passedOver) << log;
        // The closing message appears once when the whole search fails, and not after a success
        // that passed some resolutions over.
        EXPECT_EQ(countOf(log, "No downloaded resolution of KaloGun+Pistol"), c.expected == -1 ? 1u : 0u) << log;
    }
    EXPECT_EQ(ZPBaseResourceInfo("KaloGun+Missing").getBestDownloadedResolutionForScreenPPM(16), -1);
}

TEST_F(ZPBaseResourceInfoStore, RawPackageDataComesFromTheRecordedDataFile)
{
    putRow("KaloMenu", "Shop");
    putStoredFile("KaloMenu", "Shop", "Data.yaml", "StartupCluster: Main\nPreLoadSounds: [Click.wav]\nScale: 2\n");
    // The cluster in the ID plays no part: the data file belongs to the package KaloMenu+Shop.
    const json data = ZPBaseResourceInfo("KaloMenu+Shop+Main").getRawPackageData();
    // Braced pairs that start with a text become a JSON object, while the inner braces around the
    // single sound make an array of one.
    EXPECT_EQ(data, json({{"StartupCluster", "Main"}, {"PreLoadSounds", {"Click.wav"}}, {"Scale", 2.0}}));

    struct Case {
        std::string id;
        std::string fileContent;  // "" = no file
        std::string logPart;
    };
    // Each failure gives an empty object, so the log text is what tells the causes apart. The list
    // is well-formed YAML and is turned down for its top level alone.
    const std::vector<Case> cases = {
        {"KaloMenu+NoFile", "", "no Data.yaml for KaloMenu+NoFile"},
        {"KaloMenu+Deep", nestedYAML(300), "refused the package data of KaloMenu+Deep"},
        {"KaloMenu+List", "- a\n- b\n", "is not a map"},
        {"KaloMenu+Broken", "a: [b\n", "refused the package data of KaloMenu+Broken"},
        {"bad id", "", "no package data for an empty resource ID"},
    };
    for (const Case& c : cases) {
        const ZPBaseResourceInfo info(c.id);
        // The case without a valid ID has no type or name to store a file under, so it must keep
        // its content empty.
        if (!c.fileContent.empty())
            putStoredFile(info.getPackageType(), info.getPackageName(), "Data.yaml", c.fileContent);
        json result;
        const std::string log = capturedStdout([&] { result = info.getRawPackageData(); });
        EXPECT_EQ(result, json::object()) << c.id;
        EXPECT_NE(log.find(c.logPart), std::string::npos) << c.id << ": " << log;
    }
}

}  // namespace
