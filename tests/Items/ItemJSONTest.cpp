// The item and modification JSON: plain and compressed round trips, omission rules, the
// shared palette, hostile input and the analytics report of a bad modification.

#include <gtest/gtest.h>

#include <chrono>

#include <nlohmann/json.hpp>

#include "App/AppDelegate.h"
#include "Items/ZPItem.h"
#include "Items/ZPModification.h"
#include "MainThreadPump.h"
#include "Networking/ZPMixpanelHelper.h"
#include "Networking/ZPNetworkThread.h"
#include "Platform/ZPEnvironmentManager.h"
#include "Platform/ZPProductManager.h"
#include "Skinning/ItemSkinValue.h"
#include "TestFiles.h"
#include "TestHttpsServer.h"
#include "TestPaths.h"
#include "TextCount.h"

using nlohmann::json;

namespace item_json_test {

// json::parse throws on malformed text, so a damaged fixture ends the test with an exception
// instead of being read as an empty item.
json itemFixture(const std::string& name)
{
    return json::parse(zptest::readFile(zptest::fixturesDir() + "/items/" + name));
}

// The null second argument means no palette is handed in, so zone indices in the value can be
// resolved only through its own "P" member.
std::shared_ptr<ZPItem> readItem(const json& value) { return std::make_shared<ZPItem>(value, nullptr); }

}  // namespace item_json_test

using namespace item_json_test;

// "T" is left out only when it equals the product's attachment type at the time of writing,
// so the table runs before and after the game fills the product's types.
TEST(ItemJSON, PlainRoundTripsWithAndWithoutTheProductTypes)
{
    struct Case {
        const char* in;
        const char* outUnset;  // with every product type still "ZPDefault"
        const char* outSet;    // with the game's types
    };
    // ZPDefault and KaloAttachment swap roles between the two columns. While the types are unset,
    // "ZPDefault" equals the attachment type and is dropped while "KaloAttachment" is written;
    // with the game's types it is the other way round. KaloGun matches neither and is written both
    // times. The last row shows that a value that is not an object reads as an empty item.
    const Case cases[] = {
        {"{}", R"({"K": "", "M": []})", R"({"K": "", "M": []})"},
        {R"({"K": "x", "T": "KaloAttachment"})", R"({"K": "x", "M": [], "T": "KaloAttachment"})",
         R"({"K": "x", "M": []})"},
        {R"({"K": "x", "T": "KaloGun"})", R"({"K": "x", "M": [], "T": "KaloGun"})",
         R"({"K": "x", "M": [], "T": "KaloGun"})"},
        {R"({"K": "x", "T": "ZPDefault"})", R"({"K": "x", "M": []})", R"({"K": "x", "M": [], "T": "ZPDefault"})"},
        // Empty texts are left out; an empty attachment list disappears on reading.
        {R"({"K": "x", "N": "", "U": "", "I": "", "A": {"Top": []}})", R"({"K": "x", "M": []})",
         R"({"K": "x", "M": []})"},
        {R"({"K": "x", "N": "n", "U": "u", "I": "i"})", R"({"I": "i", "K": "x", "M": [], "N": "n", "U": "u"})",
         R"({"I": "i", "K": "x", "M": [], "N": "n", "U": "u"})"},
        {"[1, 2]", R"({"K": "", "M": []})", R"({"K": "", "M": []})"},
    };
    // The pass with unset types has to run first: setupProductManager changes the shared product
    // types and nothing in this test sets them back.
    for (bool gameTypes : {false, true}) {
        if (gameTypes)
            setupProductManager();
        for (const Case& c : cases) {
            auto item = readItem(json::parse(c.in));
            // Both sides are compared as parsed JSON, so the order of keys in the table's texts
            // does not matter.
            EXPECT_EQ(item->flatten(true), json::parse(gameTypes ? c.outSet : c.outUnset))
                << c.in << (gameTypes ? " (game types)" : " (defaults)");
        }
    }
}

TEST(ItemJSON, FixtureGunsReadAndWriteBackUnchanged)
{
    // Whether "T" is written depends on the product types, so they are set before anything is
    // flattened; otherwise the result would depend on which tests ran earlier in the process.
    setupProductManager();
    for (const char* name : {"minimal-gun.json", "fuller-gun.json"}) {
        const json text = itemFixture(name);
        auto item = readItem(text);
        EXPECT_EQ(item->flatten(true), text) << name;
        EXPECT_EQ(item->getBaseResourceType(), 1) << name;
    }
    auto gun = readItem(itemFixture("fuller-gun.json"));
    EXPECT_EQ(gun->itemName, "Fixture design");
    // The sizes are asserted, not just expected, because the lines after them index into the lists
    // and a short list would be read past its end.
    ASSERT_EQ(gun->internalModifications.size(), 3u);
    EXPECT_EQ(gun->internalModifications[2]->modType, ZPItemModificationType::Remove);
    ASSERT_EQ(gun->externalAttachments.at("TopRail").size(), 2u);
    EXPECT_EQ(gun->externalAttachments.at("TopRail")[0]->itemKey, "RedDot");
    EXPECT_EQ(gun->externalAttachments.at("TopRail")[0]->getBaseResourceType(), 2);
    // Without skins nothing under "S" is written, at any depth.
    const json bare = gun->flatten(false);
    EXPECT_FALSE(bare.contains("S"));
    // bare is const, so operator[] cannot add a missing key and the path must already exist. The
    // size check on TopRail above has ensured that there is a first attachment to write.
    EXPECT_FALSE(bare["A"]["TopRail"][0].contains("S"));
}

TEST(ItemJSON, CompressedWriteSharesOnePaletteAndReadsBackEqual)
{
    setupProductManager();
    auto gun = readItem(itemFixture("fuller-gun.json"));
    // A null palette makes this item the top of the write: it collects the definitions of the
    // whole tree and writes them under "P".
    const json compressed = gun->flattenAndCompress(true, nullptr);
    ASSERT_TRUE(compressed.contains("P"));
    // The gun's body and the red dot's lens share one definition: written once.
    const json& palette = compressed["P"];
    // Entries are counted rather than searched for, because a search would also succeed if the
    // body and the lens had each added their own copy, which gives 2 here.
    int redEntries = 0;
    for (const auto& entry : palette)
        redEntries += entry == json::parse("[200, 30, 30]") ? 1 : 0;
    EXPECT_EQ(redEntries, 1) << palette.dump();
    EXPECT_EQ(compressed["S"]["Z"]["body"], compressed["A"]["TopRail"][0]["S"]["Z"]["lens"]);
    // The equality above would also hold if both zones had been written out in full. The integer
    // check shows that they are indices into the palette.
    EXPECT_TRUE(compressed["S"]["Z"]["body"].is_number_integer());
    // Only the top-level item writes the palette.
    EXPECT_FALSE(compressed["A"]["TopRail"][0].contains("P"));

    auto back = readItem(compressed);
    EXPECT_EQ(back->flatten(true), itemFixture("fuller-gun.json"));
    EXPECT_TRUE(*back == *gun);
    // Equal items write equal text, whatever order their maps were filled in.
    EXPECT_EQ(back->flattenAndCompress(true, nullptr).dump(), compressed.dump());
}

TEST(ItemJSON, CompressedWriteWithoutSkinStillWritesAnEmptyPalette)
{
    setupProductManager();
    auto item = readItem(json::parse(R"({"K": "x"})"));
    EXPECT_EQ(item->flattenAndCompress(true, nullptr), json::parse(R"({"K": "x", "M": [], "P": []})"));
    // The flag stays set on the item after the write, which matters if the item is later attached
    // to another one and written again.
    EXPECT_TRUE(item->ownsPalette);
}

TEST(ItemJSON, PaletteThatIsNotAnArrayLeavesTheGivenOneInForce)
{
    // The item's "P" is an object, so the given array stays in use: body 1 resolves to [4, 5, 6],
    // and the attachment's lens 0 to [1, 2, 3]. Had the object been accepted, index 0 would have
    // produced [9, 9, 9].
    json given = json::parse(R"([[1, 2, 3], [4, 5, 6]])");
    const json text = json::parse(R"({"K": "x", "P": {"0": [9, 9, 9]}, "S": {"Z": {"body": 1}},
                                      "A": {"Top": [{"K": "y", "S": {"Z": {"lens": 0}}}]}})");
    auto item = std::make_shared<ZPItem>(text, &given);
    ASSERT_TRUE(item->skin);
    EXPECT_EQ(item->skin->flatten()["Z"]["body"], json::parse("[4, 5, 6]"));
    EXPECT_EQ(item->externalAttachments.at("Top")[0]->skin->flatten()["Z"]["lens"], json::parse("[1, 2, 3]"));
}

// Items come from other players and the server: bad members are reported and skipped.
TEST(ItemJSON, HostileItemsAreReportedAndSkipped)
{
    setupProductManager();
    // Each case holds the item and a "why" used in failure messages. "silent" marks a case that
    // logs nothing to look for, and "plain" gives the exact expected result where there is one.
    for (const json& c : itemFixture("hostile-items.json")) {
        std::shared_ptr<ZPItem> item;
        const std::string log = zptest::capturedStdout([&] { item = readItem(c["item"]); });
        ASSERT_TRUE(item) << c["why"];
        // A palette index past the end is an alert of the skin, silent here.
        if (!c.contains("silent")) {
            EXPECT_NE(log.find("ignored"), std::string::npos) << c["why"] << ": " << log;
        }
        if (c.contains("plain")) {
            EXPECT_EQ(item->flatten(true), c["plain"]) << c["why"];
        }
        else
            EXPECT_NO_THROW(item->flattenAndCompress(true, nullptr)) << c["why"];
    }
}

TEST(ItemJSON, PaletteEntryThatRefersToItselfIsABadValue)
{
    // The sub-zone of palette entry 0 is entry 0 again.
    std::shared_ptr<ZPItem> item;
    const std::string log = zptest::capturedStdout(
        [&] { item = readItem(json::parse(R"({"P":[{"Z":{"0":0}}],"S":{"Z":{"a":0}}})")); });
    ASSERT_TRUE(item && item->skin);
    EXPECT_NE(log.find("Skin data: ignored a lookup entry that refers back to itself"), std::string::npos) << log;
    // Zone "a" resolves to entry 0, whose sub-zone "0" points to entry 0 again. The entry is
    // expanded once, and the inner reference becomes an empty value, so the nesting ends there.
    EXPECT_EQ(item->skin->flatten(), json::parse(R"({"Z": {"a": {"Z": {"0": {}}}}})"));
}

TEST(ItemJSON, DeepAndHugeTreesAreCutAtTheLimits)
{
    // Nested far past the depth limit: read without following it down.
    std::string deep = R"({"K": "leaf"})";
    // Each round wraps the previous text in one more item, so the leaf ends up 300 attachments
    // below the root. The test needs this number to stay above kMaxAttachmentDepth.
    for (int i = 0; i < 300; ++i)
        deep = R"({"K": "n", "A": {"M": [)" + deep + "]}}";
    std::shared_ptr<ZPItem> item;
    std::string log = zptest::capturedStdout([&] { item = readItem(json::parse(deep)); });
    EXPECT_NE(log.find("nested deeper than"), std::string::npos);
    int depth = 0;
    // The walk counts the steps from the root to the first item without attachments. The item at
    // the limit is therefore kept, and only its own attachments are dropped.
    for (auto at = item; at && !at->externalAttachments.empty(); at = at->externalAttachments.at("M")[0])
        ++depth;
    EXPECT_EQ(depth, ZPItem::kMaxAttachmentDepth);

    json wide = json::parse(R"({"K": "g", "A": {"Top": []}})");
    // Three times the limit is offered, so the cut happens well inside the list rather than at its
    // last entry.
    for (int i = 0; i < 3 * ZPItem::kMaxItemsInTree; ++i)
        wide["A"]["Top"].push_back(json::parse(R"({"K": "a"})"));
    log = zptest::capturedStdout([&] { item = readItem(wide); });
    EXPECT_NE(log.find("items past"), std::string::npos);
    // The limit covers the whole tree including the root, hence the added 1: with a limit of N, N
    // - 1 attachments remain.
    EXPECT_EQ(item->numExternalAttachments() + 1, static_cast<uint32_t>(ZPItem::kMaxItemsInTree));
}

TEST(ModificationJSON, ReadsAndWritesBack)
{
    struct Case {
        const char* in;
        ZPItemModificationType type;
        const char* out;
    };
    // A position of 0.5 is the default and is left out. 0.3 is held as a float, so it comes back
    // as the double 0.30000001192092896. A fractional type is truncated, 2.9 to 2, and an unknown
    // type such as 7 is kept and written back unchanged. A value that is not an object, such as
    // 17, gives the default Remove.
    const Case cases[] = {
        {R"({"N": "a", "MN": "m"})", ZPItemModificationType::Remove, R"({"MN": "m", "N": "a"})"},
        {"{}", ZPItemModificationType::Remove, R"({"MN": "", "N": ""})"},
        {"17", ZPItemModificationType::Remove, R"({"MN": "", "N": ""})"},
        {R"({"N": "a", "MT": 1, "P": 0.5})", ZPItemModificationType::Move, R"({"MN": "", "MT": 1, "N": "a"})"},
        {R"({"N": "a", "MT": 1, "P": 0.3})", ZPItemModificationType::Move,
         R"({"MN": "", "MT": 1, "N": "a", "P": 0.30000001192092896})"},
        // A Remove's position is not written.
        {R"({"N": "a", "MT": 3, "P": 0.3})", ZPItemModificationType::Remove, R"({"MN": "", "N": "a"})"},
        {R"({"N": "a", "MT": 2.9, "ST": 4})", ZPItemModificationType::AlterState, R"({"MN": "", "MT": 2, "N": "a", "ST": 4})"},
        {R"({"N": "a", "MT": 2, "ST": -1})", ZPItemModificationType::AlterState, R"({"MN": "", "MT": 2, "N": "a", "ST": -1})"},
        {R"({"MT": 7})", static_cast<ZPItemModificationType>(7), R"({"MN": "", "MT": 7, "N": ""})"},
        {R"({"MT": 1, "P": 1})", ZPItemModificationType::Move, R"({"MN": "", "MT": 1, "N": "", "P": 1.0})"},
    };
    for (const Case& c : cases) {
        ZPModification modification(json::parse(c.in));
        EXPECT_EQ(modification.modType, c.type) << c.in;
        EXPECT_EQ(modification.flatten(), json::parse(c.out)) << c.in;
        EXPECT_EQ(modification.deepCopy()->flatten(), json::parse(c.out)) << c.in;
    }
    // A boolean is not converted to a number: true would otherwise become 1, a Move, but the type
    // stays at its default, Remove.
    ZPModification bad(json::parse(R"({"MT": true, "N": "a"})"));
    EXPECT_EQ(bad.modType, ZPItemModificationType::Remove);
}

TEST(ModificationJSON, DescriptionsByType)
{
    ZPModification move(json::parse(R"({"MT": 1, "N": "Stock", "MN": "Rail"})"));
    // The JSON has no member for this ID, so it is set by hand; the descriptions below show it
    // empty when nobody does.
    move.baseResourceID = "KaloGun+G";
    EXPECT_EQ(move.toString(),
              "{ BaseResourceID: KaloGun+G, ModType: Move, NodeName: Stock, MountNodeName: Rail, PositionPercent: 0.500000 }");
    ZPModification state(json::parse(R"({"MT": 2, "N": "Sel", "ST": 3})"));
    EXPECT_EQ(state.toString(), "{ BaseResourceID: , ModType: AlterState, NodeName: Sel, State: 3 }");
    ZPModification remove(json::parse(R"({"N": "Bipod"})"));
    EXPECT_EQ(remove.toString(), "{ BaseResourceID: , ModType: Remove, NodeName: Bipod }");
    // A type outside the known ones is named "unknown", and its full description is empty.
    ZPModification other(json::parse(R"({"MT": 9})"));
    EXPECT_EQ(other.getModTypeString(), "unknown");
    EXPECT_EQ(other.toString(), "");
}

// A bad modification reaches the analytics service once, however many of its keys are bad.
class BadModificationAnalytics : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The certificate and the endpoint must be in place before the first bad modification is
        // built, because its constructor triggers the report. The certificate lets the network
        // thread accept the loopback server, and the endpoint directs the events to it.
        ZPNetworkThread::setCAFile(server.caFile());
        server.setReply("/track", {});
        auto* environment = ZPEnvironmentManager::sharedManager();
        environment->setData("project-token", ZPMixpanelHelper::kTokenKey, ZPEnvironmentManagerDataLevel::Temporary);
        environment->setData(server.url("/track"), ZPMixpanelHelper::kEndpointKey,
                             ZPEnvironmentManagerDataLevel::Temporary);
    }
    // As a member, the server is created anew for each test and before SetUp runs, so its URL is
    // known there and its request count starts at zero.
    zptest::TestHttpsServer server;
};

TEST_F(BadModificationAnalytics, OneEventPerBadModification)
{
    using namespace std::chrono_literals;
    // The inputs have one bad key, three bad keys and none. One event per modification gives 2
    // requests, while one per key would give 4.
    const char* inputs[] = {
        R"({"N": 5, "MN": "m"})",
        R"({"N": 5, "MN": 7, "MT": true})",
        R"({"N": "fine", "MN": "m", "MT": 1, "P": 0.25})",
    };
    std::string log;
    for (const char* text : inputs)
        log += zptest::capturedStdout([&] { ZPModification modification{json::parse(text)}; });
    // The offending values are logged, indented JSON.
    EXPECT_NE(log.find("5\n"), std::string::npos) << log;
    EXPECT_NE(log.find("true\n"), std::string::npos) << log;

    ASSERT_TRUE(zptest::pumpMainThreadUntil([&] { return server.requestCount() >= 2; }));
    // Requests arrive asynchronously, and the wait above ends at the second one. Pumping a little
    // longer gives surplus events time to arrive; without it the exact count could pass too early.
    zptest::pumpMainThreadFor(300ms);
    ASSERT_EQ(server.requestCount(), 2u);
    for (const auto& request : server.requests()) {
        // The event travels as JSON inside the "data" field of a form body, so the form is decoded
        // before the JSON is parsed.
        const json event = json::parse(zptest::TestHttpsServer::parseForm(request.body).at("data"));
        EXPECT_EQ(event["event"], "Error_BadZPModificationData");
    }
    // One bad key does not discard the others: the name stays empty while the mount and the state
    // are read. This comes after the count because building it is itself a bad modification that
    // would add an event.
    ZPModification partly(json::parse(R"({"N": 5, "MN": "m", "ST": 2})"));
    EXPECT_EQ(partly.nodeName, "");
    EXPECT_EQ(partly.mountNodeName, "m");
    EXPECT_EQ(partly.state, 2);
}

// The stored compressed forms: they read as the plain fixtures, and writing gives them back
// exactly, because zones and mounts are walked in name order.
TEST(ItemJSON, CompressedFixturesReadAsThePlainOnesAndWriteBackExactly)
{
    setupProductManager();
    for (const char* name : {"minimal-gun", "fuller-gun"}) {
        const json compressed = itemFixture(std::string(name) + "-compressed.json");
        auto item = readItem(compressed);
        EXPECT_EQ(item->flatten(true), itemFixture(std::string(name) + ".json")) << name;
        EXPECT_EQ(item->flattenAndCompress(true, nullptr), compressed) << name;
        // Starting from the plain form must give the same palette numbering as starting from the
        // compressed one, so the indices depend on the item's content and not on how it was read.
        EXPECT_EQ(readItem(itemFixture(std::string(name) + ".json"))->flattenAndCompress(true, nullptr), compressed) << name;
    }
}

// An attachment that once wrote its own palette writes the shared one again when written
// inside another item; the indices still agree, so the tree reads back equal.
TEST(ItemJSON, AttachmentThatOwnedAPaletteStillReadsBackEqual)
{
    setupProductManager();
    auto scope = readItem(json::parse(R"({"K": "scope", "M": [{"MN": "Top", "MT": 1, "N": "Attach"}],
                                          "S": {"Z": {"lens": [1, 2, 3], "ring": [7, 8, 9]}}})"));
    // The returned JSON is not needed. The call is made for its side effect, which marks the scope
    // as the owner of a palette.
    scope->flattenAndCompress(true, nullptr);
    auto gun = readItem(json::parse(R"({"T": "KaloGun", "K": "g", "S": {"Z": {"body": [7, 8, 9]}}})"));
    // No mount is passed in: the scope's "Attach" modification names "Top", and that is where it
    // is found in the written JSON.
    gun->addExternalAttachment(scope);
    const json compressed = gun->flattenAndCompress(true, nullptr);
    ASSERT_TRUE(compressed["A"]["Top"][0].contains("P"));
    // The gun's body and the scope's ring are both [7, 8, 9] and share an entry; the lens adds the
    // second.
    EXPECT_EQ(compressed["P"].size(), 2u);
    EXPECT_TRUE(*readItem(compressed) == *gun);
}
