/*
 * Checks how a resource on a screen of a given density becomes a list of packages with resolution
 * multipliers, and how that list is then trimmed, flushed and filtered for what still has to be
 * installed. The tests write package rows into the fixture's store, call the static functions of
 * ZPPackageDependency, and compare the results as pairs of ID and multiplier. Rows must be in
 * place before the call, because results come from the store's contents. A fake message box,
 * shared between the fixture and the installed services, shows whether a critical error was
 * raised.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "FakeServices.h"
#include "ObjectStore/ZPPackageDependency.h"
#include "PackageTestSupport.h"
#include "Platform/Host/HostServices.h"

namespace {

using namespace zptest::packagetest;
namespace fs = std::filesystem;

using Entry = std::pair<std::string, int>;  // base resource ID, multiplier

// Flattens a list into comparable pairs in the same order. The exists flag is lost here, so tests
// that care about it check it on the list itself. A null resource becomes "<null>", so a stray
// null entry shows up as a mismatch instead of crashing the test.
std::vector<Entry> entries(const std::vector<ZPPackageDependency>& list)
{
    std::vector<Entry> out;
    for (const ZPPackageDependency& dependency : list)
        out.emplace_back(dependency.baseResourceInfo ? dependency.baseResourceInfo->getBaseResourceID() : "<null>",
                         dependency.resolutionMultiplier);
    return out;
}

std::shared_ptr<ZPBaseResourceInfo> info(const std::string& id)
{
    return std::make_shared<ZPBaseResourceInfo>(id);
}

class ZPPackageDependencyTest : public PackageStoreTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up first, then the services are installed on top of it.
        PackageStoreTest::SetUp();
        zhost::Services services;
        // The pointer is copied, so the fixture and the services share one message box and tests
        // can read what the code under test has shown.
        services.messageBox = messageBox;
        zhost::installForTest(std::move(services));
    }

    // A package row with a density and declared dependencies.
    void putPackage(const std::string& type, const std::string& key, const std::string& ppm,
                    const std::string& dependencies = "")
    {
        // Values are stored as text. With no dependencies given, the column holds an empty string,
        // which the tests use for a package that needs nothing else.
        putRow(type, key, {{"pixelsPerMillimeter", ppm}, {"dependencies", dependencies}});
    }

    // GoogleTest builds a new fixture object for each test, so shown starts out empty every time.
    std::shared_ptr<zptest::FakeMessageBox> messageBox = std::make_shared<zptest::FakeMessageBox>();
};

// The multiplier comes from screen density / (package density x 1.1), taken to the power of two
// above. With a package density of 8, a screen of 16 gives 16 / 8.8 = 1.82, so 2; a screen of 70
// gives 7.95, so 8; a screen of 8 gives 0.91, so 1.
TEST_F(ZPPackageDependencyTest, ResourceItselfAtTheScreensMultiplier)
{
    putPackage("KaloGun", "Pistol", "8");
    struct Case {
        float screen;
        float divisor;
        // When set, the list also holds the lower multipliers, halving down to 1: 8, 4, 2, 1.
        bool all;
        std::vector<Entry> expected;
    };
    const std::vector<Case> cases = {
        {16, 1, false, {{"KaloGun+Pistol", 2}}},
        {70, 1, false, {{"KaloGun+Pistol", 8}}},
        {70, 1, true, {{"KaloGun+Pistol", 8}, {"KaloGun+Pistol", 4}, {"KaloGun+Pistol", 2}, {"KaloGun+Pistol", 1}}},
        {16, 1, true, {{"KaloGun+Pistol", 2}, {"KaloGun+Pistol", 1}}},
        {8, 1, true, {{"KaloGun+Pistol", 1}}},
        {16, 2, false, {{"KaloGun+Pistol", 4}}},    // the density divided: 16 / (4 x 1.1)
        {16, 0.5f, false, {{"KaloGun+Pistol", 1}}},
        {16, 0, false, {{"KaloGun+Pistol", 2}}},    // a divisor that is no number counts as 1
        {16, -2, false, {{"KaloGun+Pistol", 2}}},
    };
    for (const Case& c : cases) {
        const auto list = ZPPackageDependency::dependenciesWithBaseResourceID(info("KaloGun+Pistol"), c.screen, c.divisor, c.all);
        EXPECT_EQ(entries(list), c.expected) << c.screen << " / " << c.divisor << (c.all ? " all" : "");
        for (const ZPPackageDependency& dependency : list)
            EXPECT_TRUE(dependency.exists);
    }
    EXPECT_TRUE(messageBox->shown.empty());
}

TEST_F(ZPPackageDependencyTest, DeclaredDependenciesFollowDepthFirstEachOnce)
{
    // Gun -> [Sight, Font]; Sight -> [Font, Decal]; Decal -> [Gun] closes a cycle.
    putPackage("KaloGun", "Rifle", "8", R"(["KaloMenu+Sight", "ZPFont+Standard"])");
    // A plain comma-separated list with spaces is read just like the JSON array form used for the
    // other rows.
    putPackage("KaloMenu", "Sight", "4", "ZPFont+Standard, KaloMenu+Decal");
    putPackage("ZPFont", "Standard", "16");
    putPackage("KaloMenu", "Decal", "2", R"(["KaloGun+Rifle"])");

    // Font is declared by both Rifle and Sight, and Decal leads back to Rifle, yet each ID appears
    // once in the result.
    const auto list = ZPPackageDependency::dependenciesWithBaseResourceID(info("KaloGun+Rifle"), 16, 1, false);
    // Each at the multiplier for its own density: 16/8.8 -> 2, 16/4.4 -> 4, 16/17.6 -> 1, 16/2.2 -> 8.
    EXPECT_EQ(entries(list), (std::vector<Entry>{{"KaloGun+Rifle", 2}, {"KaloMenu+Sight", 4}, {"ZPFont+Standard", 1},
                                                  {"KaloMenu+Decal", 8}}));

    // The divisor and the lower resolutions belong to the resource itself only.
    const auto all = ZPPackageDependency::dependenciesWithBaseResourceID(info("KaloGun+Rifle"), 16, 2, true);
    // The divisor turns the density of 8 into 4, and 16 / 4.4 = 3.64 gives 4, followed by 2 and 1.
    // Sight, Font and Decal keep the single multipliers they had without a divisor.
    EXPECT_EQ(entries(all), (std::vector<Entry>{{"KaloGun+Rifle", 4}, {"KaloGun+Rifle", 2}, {"KaloGun+Rifle", 1},
                                                 {"KaloMenu+Sight", 4}, {"ZPFont+Standard", 1}, {"KaloMenu+Decal", 8}}));
}

TEST_F(ZPPackageDependencyTest, CyclesAndSelfReferencesEnd)
{
    putPackage("KaloMenu", "A", "8", R"(["KaloMenu+B"])");
    putPackage("KaloMenu", "B", "8", R"(["KaloMenu+A"])");
    // IDs with a third part count as their base resource, so all three entries point back to Self
    // and add nothing.
    putPackage("KaloMenu", "Self", "8", R"(["KaloMenu+Self", "KaloMenu+Self+Cluster", "KaloMenu+Self+12"])");

    EXPECT_EQ(entries(ZPPackageDependency::dependenciesWithBaseResourceID(info("KaloMenu+A"), 16, 1, false)),
              (std::vector<Entry>{{"KaloMenu+A", 2}, {"KaloMenu+B", 2}}));
    EXPECT_EQ(entries(ZPPackageDependency::dependenciesWithBaseResourceID(info("KaloMenu+Self"), 16, 1, false)),
              (std::vector<Entry>{{"KaloMenu+Self", 2}}));
}

TEST_F(ZPPackageDependencyTest, LongChainsAreBoundedWithoutRecursion)
{
    // A chain far longer than any real tree: the walk stops at its bound instead of the stack.
    const int length = 3000;
    // One transaction around the 3000 inserts, so the store need not commit every row separately.
    // It must be closed before the walk below.
    store()->beginTransaction();
    for (int i = 0; i < length; ++i)
        putPackage("KaloMenu", "C" + std::to_string(i), "8", "KaloMenu+C" + std::to_string(i + 1));
    store()->endTransaction();
    const auto list = ZPPackageDependency::dependenciesWithBaseResourceID(info("KaloMenu+C0"), 16, 1, false);
    // The bound counts the starting resource too: C0 up to C1023.
    EXPECT_EQ(list.size(), 1024u);
    EXPECT_EQ(entries(list)[1], (Entry{"KaloMenu+C1", 2}));
}

TEST_F(ZPPackageDependencyTest, MissingResourceIsACriticalErrorWithNoDependencies)
{
    // Covers a well-formed ID with no row, text that isn't an ID, and a null pointer. The null is
    // spelled out as a shared_ptr because the elements of a braced list in a range-for must share
    // one type.
    for (const auto& resource : {info("KaloGun+Nowhere"), info("not an id"), std::shared_ptr<ZPBaseResourceInfo>()}) {
        // Cleared on each pass so that the count below belongs to one call.
        messageBox->shown.clear();
        EXPECT_TRUE(ZPPackageDependency::dependenciesWithBaseResourceID(resource, 16, 1, true).empty());
        // ASSERT stops the test here if nothing was shown, since the next lines index the first
        // message.
        ASSERT_EQ(messageBox->shown.size(), 1u);
        // Title and message are matched as exact text, so a change of wording has to be made on
        // both sides.
        EXPECT_EQ(messageBox->shown[0].title, "CRITICAL ERROR");
        EXPECT_EQ(messageBox->shown[0].message, "Attempte to get dependencies form a non-existant base resource");
    }
}

TEST_F(ZPPackageDependencyTest, UnknownDeclaredDependencyStaysListedAsMissing)
{
    putPackage("KaloGun", "Pistol", "8", R"(["ZPFont+Gone", "NoSuchType+Thing", "not an id", "ZPFont+Gone"])");
    const auto list = ZPPackageDependency::dependenciesWithBaseResourceID(info("KaloGun+Pistol"), 16, 1, false);
    // The text that isn't an ID is dropped and the repeated ZPFont+Gone is listed once. Entries
    // without a row have no density to work from and get multiplier 1.
    EXPECT_EQ(entries(list), (std::vector<Entry>{{"KaloGun+Pistol", 2}, {"ZPFont+Gone", 1}, {"NoSuchType+Thing", 1}}));
    ASSERT_EQ(list.size(), 3u);
    EXPECT_TRUE(list[0].exists);
    EXPECT_FALSE(list[1].exists);
    EXPECT_FALSE(list[2].exists);
    // Only the resource itself raises the critical message.
    EXPECT_TRUE(messageBox->shown.empty());
}

// Two entries are equal when base resource ID and multiplier match; the exists flag and the
// identity of the pointer don't count. Of the seven entries, the second Pistol at 2, the null one
// and the Cluster one, whose base is ZPFont+Standard, fall away.
TEST_F(ZPPackageDependencyTest, DeduplicateKeepsTheFirstOfEachResolution)
{
    auto first = info("KaloGun+Pistol");
    auto second = info("KaloGun+Pistol");
    const std::vector<ZPPackageDependency> list = {
        {first, 2, true}, {info("ZPFont+Standard"), 1, true}, {second, 2, false},
        {second, 4, true}, {nullptr, 2, true},            {first, 1, true},
        {info("ZPFont+Standard+Cluster"), 1, true},
    };
    const auto unique = ZPPackageDependency::deduplicateDependencies(list);
    EXPECT_EQ(entries(unique), (std::vector<Entry>{{"KaloGun+Pistol", 2}, {"ZPFont+Standard", 1}, {"KaloGun+Pistol", 4},
                                                    {"KaloGun+Pistol", 1}}));
    // Comparing pointers proves that the first entry survived, as first and second carry the same
    // ID.
    EXPECT_EQ(unique[0].baseResourceInfo, first);
    EXPECT_TRUE(unique[0].exists);
    EXPECT_EQ(unique[2].baseResourceInfo, second);
    EXPECT_EQ(unique[0].getResolutionString(), "KaloGun+Pistol2");
}

// Versions are compared as numbers, and any difference counts, so an installed 3 is flushed when
// 2.5 is offered. An empty version on either side leaves the package alone.
TEST_F(ZPPackageDependencyTest, FlushUninstallsOnlyVersionMismatches)
{
    struct Package {
        std::string key;
        std::string installed;
        std::string available;
        bool flushed;
    };
    const std::vector<Package> packages = {
        {"Current", "2", "2", false},
        {"SameNumber", "2", "2.000000", false},  // the server's "%f" text of the same version
        {"Outdated", "1", "2", true},
        {"NotInstalled", "", "3", false},
        {"NoneAvailable", "1", "", false},  // nothing to fetch instead
        {"Newer", "3.000000", "2.5", true},
    };
    std::vector<ZPPackageDependency> list;
    for (const Package& p : packages) {
        putRow("KaloGun", p.key,
               {{"versionInstalled", p.installed}, {"versionAvailable", p.available}, {"installedResolutions", "3"}});
        putStoredFile("KaloGun", p.key, "SpriteMap@ZP1X.png", "png");
        auto resource = info("KaloGun+" + p.key);
        // Makes the resource load its package before the flush, so the check on getPackage further
        // down would catch stale cached data.
        ASSERT_TRUE(resource->doesExist());  // cached before the flush
        list.emplace_back(resource, 1, true);
        // Two entries per package put package i at positions 2 * i and 2 * i + 1.
        list.emplace_back(resource, 2, true);
    }

    // Counts packages, not entries: Outdated and Newer appear twice each, yet the result is 2.
    EXPECT_EQ(ZPPackageDependency::flushOutdatedInstallationsFromDependencies(list), 2);

    for (std::size_t i = 0; i < packages.size(); ++i) {
        const Package& p = packages[i];
        const ZPRow row = store()->getPackageForType("KaloGun", p.key);
        const std::string file = ZPFileManager::getStoragePathForFile("KaloGun+" + p.key + "+SpriteMap@ZP1X.png");
        if (p.flushed) {
            EXPECT_EQ(row["versionInstalled"], "") << p.key;
            EXPECT_EQ(row["installedResolutions"], "") << p.key;
            EXPECT_EQ(row["versionAvailable"], p.available) << p.key;
            EXPECT_FALSE(fs::exists(file)) << p.key;
            EXPECT_EQ(ZPFileManager::getPathForFile("SpriteMap@ZP1X.png", "KaloGun", p.key), "") << p.key;
            // The caller's resource sees the store as it is now.
            EXPECT_EQ(list[2 * i].baseResourceInfo->getPackage()["versionInstalled"], "") << p.key;
        } else {
            EXPECT_EQ(row["versionInstalled"], p.installed) << p.key;
            EXPECT_EQ(row["installedResolutions"], "3") << p.key;
            EXPECT_TRUE(fs::exists(file)) << p.key;
        }
    }
    // The flushed packages now have an empty versionInstalled, so a second run finds nothing to
    // do.
    EXPECT_EQ(ZPPackageDependency::flushOutdatedInstallationsFromDependencies(list), 0);
}

// installedResolutions is a bit mask whose bits are the multipliers themselves. 3 = 1 + 2 covers 1
// and 2 but not 4; 5 = 1 + 4 covers 4 but not 2; 31 covers 1 to 16. A fitting bit isn't enough if
// the installed version is empty or differs from the offered one.
TEST_F(ZPPackageDependencyTest, NeededListsWhatIsNotPresentAtItsResolution)
{
    putRow("KaloGun", "Low", {{"installedResolutions", "3"}, {"versionInstalled", "1"}, {"versionAvailable", "1"}});
    putRow("KaloGun", "ServerText",
           {{"installedResolutions", "5.000000"}, {"versionInstalled", "1.000000"}, {"versionAvailable", "1"}});
    putRow("KaloGun", "Empty", {{"installedResolutions", "31"}, {"versionInstalled", ""}, {"versionAvailable", "1"}});
    putRow("KaloGun", "Old", {{"installedResolutions", "31"}, {"versionInstalled", "1"}, {"versionAvailable", "2"}});
    putRow("KaloGun", "Bundled", {{"installedResolutions", "31"}, {"versionInstalled", "0"}});

    struct Case {
        std::string id;
        int multiplier;
        bool exists;
        bool needed;
    };
    const std::vector<Case> cases = {
        {"KaloGun+Low", 1, true, false},        {"KaloGun+Low", 2, true, false},
        {"KaloGun+Low", 4, true, true},         {"KaloGun+ServerText", 4, true, false},
        {"KaloGun+ServerText", 2, true, true},  {"KaloGun+Empty", 1, true, true},   // nothing installed
        {"KaloGun+Old", 1, true, true},         // outdated
        {"KaloGun+Bundled", 8, true, false},    // no version offered: what is there counts
        {"KaloGun+Gone", 1, false, true},       // unknown: kept for the installer to report
    };
    std::vector<ZPPackageDependency> list;
    std::vector<Entry> expected;
    for (const Case& c : cases) {
        list.emplace_back(info(c.id), c.multiplier, c.exists);
        // Expected entries are gathered in list order, so the filter must also keep the order.
        if (c.needed)
            expected.emplace_back(c.id, c.multiplier);
    }
    EXPECT_EQ(entries(ZPPackageDependency::neededResourcesFromDependencies(list)), expected);

    // An installation since the list was made is seen.
    putRow("KaloGun", "Low", {{"installedResolutions", "7"}, {"versionInstalled", "1"}, {"versionAvailable", "1"}});
    // list[2] is KaloGun+Low at 4. The mask of 7 = 1 + 2 + 4 now includes it, although the entry
    // itself was built before the row changed.
    const auto after = ZPPackageDependency::neededResourcesFromDependencies({list[2]});
    EXPECT_TRUE(after.empty());
}

TEST_F(ZPPackageDependencyTest, ResourcePackageOnlyForTypesThatCarryPackages)
{
    putPackage("KaloGun", "Pistol", "8", R"(["ZPFont+Standard"])");
    putPackage("ZPFont", "Standard", "16");
    // This row exists, so the empty result for KaloConfig+Main below is due to its type and not to
    // a missing package.
    putRow("KaloConfig", "Main");

    EXPECT_EQ(entries(ZPPackageDependency::getResourcePackageDependenciesForBaseResourceInfo(info("KaloGun+Pistol"), 16)),
              (std::vector<Entry>{{"KaloGun+Pistol", 2}, {"ZPFont+Standard", 1}}));
    EXPECT_TRUE(ZPPackageDependency::getResourcePackageDependenciesForBaseResourceInfo(info("KaloConfig+Main"), 16).empty());
    EXPECT_TRUE(ZPPackageDependency::getResourcePackageDependenciesForBaseResourceInfo(info("KaloGun+Gone"), 16).empty());
    EXPECT_TRUE(ZPPackageDependency::getResourcePackageDependenciesForBaseResourceInfo(nullptr, 16).empty());
    // Unlike dependenciesWithBaseResourceID, this entry point gives an empty list for an unknown
    // or null resource without raising the critical message.
    EXPECT_TRUE(messageBox->shown.empty());
}

}  // namespace
