// The skin values: their compact JSON, comparison, differences and queries.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "App/AppDelegate.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "ObjectStoreFixture.h"
#include "Platform/ZPProductManager.h"
#include "Skinning/ItemSkinValue.h"
#include "Skinning/ZoneSkinValue.h"
#include "TestFiles.h"
#include "TextCount.h"

using nlohmann::json;

namespace {

// json::parse throws on malformed text, so a typo in a literal fails the test instead of passing
// as an empty value.
json parsed(const char* text) { return json::parse(text); }

// The null table means zones must be spelled out in full: a zone given as a number has nothing to
// resolve against and reads as a default zone.
ItemSkinValue skinOf(const char* text) { return ItemSkinValue(json::parse(text), nullptr); }

}  // namespace

// Input that is not an object reads like {}, with no exception. "Z" is written even when empty,
// while "S" is left out when there are no stickers.
TEST(SkinValueJSON, EmptyObjectIsTheDefaultSkinAndWritesAnEmptyZoneMap)
{
    for (const char* text : {"{}", "null", "[1,2]", "\"x\""}) {
        ItemSkinValue skin(json::parse(text), nullptr);
        EXPECT_EQ(skin.version, 1) << text;
        EXPECT_TRUE(skin.zones.empty()) << text;
        EXPECT_TRUE(skin.stickers.empty()) << text;
        EXPECT_EQ(skin.flatten(), parsed(R"({"Z": {}})")) << text;
    }
}

TEST(SkinValueJSON, EveryChannelValueRoundTrips)
{
    // Channels are held as float fractions of 255, so a conversion that lost one step would show
    // up at some k. The middle channel runs the other way: k = 0 gives [0, 255, 0], which puts
    // both ends of the range in one zone.
    for (int k = 0; k <= 255; ++k) {
        ZoneSkinValue zone(json::array({k, 255 - k, k}), nullptr);
        EXPECT_EQ(zone.flatten(), json::array({k, 255 - k, k})) << k;
    }
}

TEST(SkinValueJSON, ZoneFormsReadAndWriteBack)
{
    // Both sides are compared as JSON values, so key order and spacing do not matter and 45 equals
    // 45.0.
    struct Case {
        const char* in;
        const char* out;
    };
    // The array form is red, green, blue, shine, alpha. A fourth element of 100 is therefore
    // shine, and a sixth element is ignored. Values equal to their defaults are dropped on
    // writing, which is why [10, 20, 30, 255, 255, 9] shrinks to three channels. An object whose
    // "T" is 0 is a colour and is written back in the array form.
    const Case cases[] = {
        {"[10, 20, 30]", "[10, 20, 30]"},
        {"[10, 20, 30, 100]", "[10, 20, 30, 100]"},
        // Alpha written makes shine written too, 255 when it is 1.
        {"[10, 20, 30, 255, 127]", "[10, 20, 30, 255, 127]"},
        {"[10, 20, 30, 255, 255, 9]", "[10, 20, 30]"},
        {R"({"P": "stripes"})", R"({"P": "stripes"})"},
        // Without a pattern key the transform is not written.
        {R"({"TR": 45, "TSX": 2, "TX": 0.5})", "{}"},
        {R"({"P": "s", "TR": 45, "TSX": 2, "TSY": 3, "TX": 0.5, "TY": 0.25})",
         R"({"P": "s", "TR": 45.0, "TSX": 2.0, "TSY": 3.0, "TX": 0.5, "TY": 0.25})"},
        {R"({"L": 0})", "{}"},
        {R"({"L": 1, "sT": 1})", R"({"L": 1, "sT": 1})"},
        {R"({"T": -1})", R"({"T": -1})"},
        {R"({"T": 7, "A": 100, "S": 50})", R"({"T": 7, "A": 100, "S": 50})"},
        // The object form of a pattern does not carry a colour.
        {R"({"R": 0, "G": 0})", "{}"},
        {R"({"Z": {"0": [1, 2, 3], "1": {"P": "x"}}})", R"({"Z": {"0": [1, 2, 3], "1": {"P": "x"}}})"},
        {R"({"T": 0, "R": 255, "G": 0, "B": 0})", "[255, 0, 0]"},
    };
    for (const Case& c : cases) {
        ZoneSkinValue zone(json::parse(c.in), nullptr);
        EXPECT_EQ(zone.flatten(), json::parse(c.out)) << c.in;
    }
    // The JSON form decides the type when no "T" is given: an object is a pattern, even an empty
    // one, and an array is a colour.
    ZoneSkinValue pattern(parsed("{}"), nullptr);
    EXPECT_EQ(pattern.type, ZoneSkinType::Pattern);
    ZoneSkinValue colour(parsed("[10, 20, 30]"), nullptr);
    EXPECT_EQ(colour.type, ZoneSkinType::Color);
    EXPECT_FLOAT_EQ(colour.shine, 1.0f);
    EXPECT_FLOAT_EQ(colour.alpha, 1.0f);
    EXPECT_TRUE(ZoneSkinValue(parsed(R"({"L": 1})"), nullptr).loops);
    EXPECT_FALSE(ZoneSkinValue(parsed(R"({"L": 0})"), nullptr).loops);
}

// Five zones are named here (a, b, c and the two inside c) but only three definitions are
// distinct: [10, 20, 30], [1, 1, 1] and the pattern that holds them. The table must end up with
// exactly those three.
TEST(SkinValueJSON, CompressionSharesDefinitionsInTheTable)
{
    const ItemSkinValue skin = skinOf(R"({"Z": {"a": [10, 20, 30], "b": [10, 20, 30],
        "c": {"P": "p", "Z": {"1": [10, 20, 30], "2": [1, 1, 1]}}}, "S": {"2": [{"K": "s"}], "10": []}})");
    json table = json::array();
    // The call appends to the table, so the written skin can only be read together with the table
    // it was compressed into.
    const json written = skin.flattenAndCompress(&table);
    EXPECT_TRUE(written["Z"]["a"].is_number_integer());
    EXPECT_EQ(written["Z"]["a"], written["Z"]["b"]);
    // Sub-zones go into the table before their parent, which refers to them by index.
    const int colour = written["Z"]["a"].get<int>();
    // The parent's entry contains its sub-zones' indices, so those must be known before the parent
    // can be compared with the entries already there or added.
    const int parent = written["Z"]["c"].get<int>();
    EXPECT_LT(colour, parent);
    EXPECT_EQ(table[parent]["Z"]["1"], colour);
    EXPECT_EQ(table.size(), 3u);
    // Reading back through the same table must give the full skin again. The sticker groups are
    // not moved into the table and are keyed by number, so "10" comes back as 10, and an empty
    // group survives.
    const ItemSkinValue back(written, &table);
    EXPECT_EQ(back.flatten(), skin.flatten());
    EXPECT_EQ(back.stickers.count(2), 1u);
    EXPECT_EQ(back.stickers.count(10), 1u);
    EXPECT_EQ(back.flatten()["S"], parsed(R"({"10": [], "2": [{"K": "s", "R": 0.0, "X": 0.0, "Y": 0.0}]})"));
}

// Compression looks up each definition either by scanning the table or, while a
// ZoneDefinitionIndexScope is alive for that table, through its index. The index is only a faster
// route: indices, table contents and order must be the same both ways.
TEST(SkinValueJSON, IndexedTableGivesTheSameTableAndIndicesAsAScan)
{
    const ItemSkinValue skin = skinOf(R"({"Z": {"a": [1, 2, 3], "b": [4, 5, 6], "c": [1, 2, 3],
        "g": {"P": "Camo", "Z": {"0": [1, 2, 3], "1": [7, 8, 9]}}, "m": {"M": "Steel"}, "s": {"P": "p", "A": 0.5}}})");
    // A table that already holds entries, one of them twice: the first equal one is used.
    const json start = parsed(R"([[7, 8, 9], [4, 5, 6], [7, 8, 9]])");
    // Each route gets its own copy of the starting table because compressing appends to it. With
    // this start, [7, 8, 9] must resolve to 0, not to its duplicate at 2, and [4, 5, 6] to 1.
    json scanned = start;
    const json byScan = skin.flattenAndCompress(&scanned);
    json indexed = start;
    json byIndex;
    {
        // The scope is found through the table's address, so flattenAndCompress takes no extra
        // argument and the same call serves both routes.
        ZoneDefinitionIndexScope scope(&indexed);
        byIndex = skin.flattenAndCompress(&indexed);
        // Entries added behind the scope's back are still found.
        indexed.push_back(parsed(R"([10, 11, 12])"));
        // The scanned table gets the same entry, or the two tables would differ in the final
        // comparison for a reason unrelated to the lookup.
        scanned.push_back(parsed(R"([10, 11, 12])"));
        json definition = parsed(R"([10, 11, 12])");
        EXPECT_EQ(ZoneSkinValue::getOrAddZoneDefinitionIndex(definition, &indexed),
                  ZoneSkinValue::getOrAddZoneDefinitionIndex(definition, &scanned));
        // Another table is not served by this scope.
        json other = json::array();
        // The definition is new to this empty table, so it is appended at 0. An answer taken from
        // the scope's index would have been the position in the other table.
        EXPECT_EQ(ZoneSkinValue::getOrAddZoneDefinitionIndex(definition, &other), 0);
        EXPECT_EQ(ZoneDefinitionIndexScope::activeFor(&other), nullptr);
    }
    // The end of the block must unregister the scope, or later lookups would reach an index that
    // no longer exists.
    EXPECT_EQ(ZoneDefinitionIndexScope::activeFor(&indexed), nullptr);
    // The dumps are compared, not the values, because 1 and 1.0 are equal as JSON values but
    // differ as text. A changed number kind is caught as well.
    EXPECT_EQ(byIndex.dump(), byScan.dump());
    EXPECT_EQ(indexed.dump(), scanned.dump());
}

// Colours are looked up in an indexed table by their channels; whatever kind of number or
// value a table entry holds, the answer is the one a scan of the table gives.
TEST(SkinValueJSON, IndexedColourLookupsMatchTheScanForEveryKindOfEntry)
{
    // Colours of three, four and five channels share the prefix 1, 2, 3, so a lookup that ignored
    // the length would merge a, b and c. Zone e repeats a, and the sub-zone "0" repeats d.
    const ItemSkinValue skin = skinOf(R"({"Z": {"a": [1, 2, 3], "b": [1, 2, 3, 200], "c": [1, 2, 3, 200, 100],
        "d": [4, 5, 6], "e": [1, 2, 3], "g": {"P": "Camo", "Z": {"0": [4, 5, 6], "1": [7, 8, 9]}}}})");
    struct Case {
        const char* what;
        const char* start;
    };
    // Each start is a table that exists before compression. JSON equality treats 1 and 1.0 as the
    // same number, so [1.0, 2.0, 3.0] has to serve [1, 2, 3], while 1.5 must not be cut down to 1.
    // The huge numbers lie outside the range of a channel, some outside a signed 64-bit integer,
    // and must neither match nor upset the lookup.
    const Case cases[] = {
        {"empty table", "[]"},
        {"equal entries stored as floats", "[[1.0, 2.0, 3.0], [4.0, 5, 6.0]]"},
        {"a fraction equals no channel", "[[1.5, 2, 3], [4, 5, 6.25]]"},
        {"shorter and longer colours stay apart", "[[1, 2], [1, 2, 3, 200, 100, 0], [1, 2, 3, 200]]"},
        {"the first of equal entries", "[[9, 9, 9], [1, 2, 3], [1, 2, 3], [4, 5, 6]]"},
        {"other values with the same numbers", R"([{"0": 1, "1": 2, "2": 3}, [[1, 2, 3]], "1,2,3", [true, 2, 3], null])"},
        {"huge numbers", "[[1e300, 2, 3], [18446744073709551615, 2, 3], [-9223372036854775808, 5, 6]]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        json scanned = json::parse(c.start);
        const json byScan = skin.flattenAndCompress(&scanned);
        json indexed = json::parse(c.start);
        json byIndex;
        {
            ZoneDefinitionIndexScope scope(&indexed);
            byIndex = skin.flattenAndCompress(&indexed);
        }
        EXPECT_EQ(byIndex.dump(), byScan.dump());
        EXPECT_EQ(indexed.dump(), scanned.dump());
    }
}

// 0.9999 * 255 is 254.97, which is written as 255. The plain form still writes it because alpha is
// not exactly 1; the compressed form drops it, since 255 reads back as the default anyway.
TEST(SkinValueJSON, CompressionDropsAlphaThatWritesAs255)
{
    ZoneSkinValue zone;
    zone.patternKey = "p";
    zone.alpha = 0.9999f;
    EXPECT_EQ(zone.flatten(), parsed(R"({"A": 255, "P": "p"})"));
    json table = json::array();
    // Dropping "A" lets this zone share a table entry with a fully opaque one. The price is that
    // alpha comes back as exactly 1.
    const json index = zone.flattenAndCompress(&table);
    EXPECT_EQ(table[index.get<int>()], parsed(R"({"P": "p"})"));
    EXPECT_FLOAT_EQ(ZoneSkinValue(index, &table).alpha, 1.0f);
    // Without a table the compressed form is the definition itself.
    EXPECT_EQ(zone.flattenAndCompress(nullptr), parsed(R"({"P": "p"})"));
}

TEST(SkinValueJSON, BadLookupsGiveDefaultZones)
{
    const json table = parsed(R"([[1, 2, 3], {"P": "x"}, 0])");
    const ZoneSkinValue defaults;
    // 3 is one past the end, -1 lies before the start, and 2 names an entry that is itself a
    // number. Such an entry is not followed further, so index 2 does not end up at [1, 2, 3].
    for (const json& index : {json(3), json(-1), json(2)}) {
        ZoneSkinValue zone(index, &table);
        EXPECT_EQ(zone.flatten(), defaults.flatten()) << index;
    }
    EXPECT_EQ(ZoneSkinValue(json(1), nullptr).flatten(), defaults.flatten());
    // A fractional index is cut, not rounded: 1.7 reads entry 1. Rounded to 2 it would have hit
    // the bare number and given a default zone.
    EXPECT_EQ(ZoneSkinValue(json(1.7), &table).flatten(), parsed(R"({"P": "x"})"));
    // The key "0" does not make an object a table: only an array can be indexed.
    const json notAnArray = parsed(R"({"0": [1, 2, 3]})");
    EXPECT_EQ(ZoneSkinValue(json(0), &notAnArray).flatten(), defaults.flatten());
}

TEST(SkinValueJSON, LookupEntriesThatReferBackOrNestTooDeepAreBadValues)
{
    // Each case reads index 0 of its table; a reference that cannot be followed reads as a
    // default zone and the rest of the zone is kept.
    struct Case {
        const char* table;
        const char* out;
        const char* log;
    };
    // In the first case entry 0 names itself, so its sub-zone becomes a default zone. In the
    // second the path is 0, 1, 0: only "y", which closes the loop, is lost, and "z" beside it is
    // kept.
    const Case cases[] = {
        {R"([{"Z": {"0": 0}}])", R"({"Z": {"0": {}}})", "lookup entry that refers back to itself"},
        {R"([{"P": "a", "Z": {"x": 1}}, {"Z": {"y": 0, "z": [1, 2, 3]}}])",
         R"({"P": "a", "Z": {"x": {"Z": {"y": {}, "z": [1, 2, 3]}}}})", "refers back to itself"},
        // One entry named twice is shared, not a cycle.
        {R"([{"Z": {"a": 1, "b": 1}}, [4, 5, 6]])", R"({"Z": {"a": [4, 5, 6], "b": [4, 5, 6]}})", nullptr},
    };
    for (const Case& c : cases) {
        const json table = json::parse(c.table);
        json written;
        const std::string log = zptest::capturedStdout([&] { written = ZoneSkinValue(json(0), &table).flatten(); });
        EXPECT_EQ(written, json::parse(c.out)) << c.table;
        // A null log means nothing may be printed at all, which shows that legitimate sharing is
        // not reported.
        if (c.log != nullptr) {
            EXPECT_NE(log.find(c.log), std::string::npos) << c.table << ": " << log;
        } else {
            EXPECT_EQ(log, "") << c.table;
        }
    }

    // A chain of 40 entries, each naming the next: cut at the depth limit.
    json chain = json::array();
    // Entry i names entry i + 1 under "a", and the last one is a plain colour. There is no cycle,
    // so only the depth limit can stop the reading.
    for (int i = 0; i < 40; ++i)
        chain.push_back(i == 39 ? json::array({1, 2, 3}) : json{{"Z", {{"a", i + 1}}}});
    std::shared_ptr<ZoneSkinValue> zone;
    std::string log = zptest::capturedStdout([&] { zone = std::make_shared<ZoneSkinValue>(json(0), &chain); });
    EXPECT_EQ(zptest::countOf(log, "zones nested deeper than 16 levels"), 1u) << log;
    int depth = 1;
    // The count starts at 1 for the root, which is entry 0. Entry 15 is the 16th level, and the
    // zone below it stays default without sub-zones, which ends the walk.
    for (auto at = zone; !at->subZones.empty(); at = at->subZones.at("a"))
        ++depth;
    EXPECT_EQ(depth, 17);  // 16 read, the 17th a default zone

    // 40 entries that each name the next one twice name 2^40 zones: cut at the zone limit.
    json shared = json::array();
    // Depth alone does not bound this: 16 levels that double each time would still be 2^16 - 1 =
    // 65535 zones. The total has to be limited too, and the cut is reported once, not for each
    // zone left out.
    for (int i = 0; i < 40; ++i)
        shared.push_back(json{{"Z", {{"a", i + 1}, {"b", i + 1}}}});
    shared.push_back(json::array({1, 2, 3}));
    log = zptest::capturedStdout([&] { ZoneSkinValue bomb(json(0), &shared); });
    EXPECT_EQ(zptest::countOf(log, "Skin data: ignored"), 1u) << log;
}

TEST(SkinValueJSON, ChannelsAndIntegersOutOfRangeAreBadValues)
{
    // Each bad member is reported and keeps its default; the rest of the zone is read.
    struct Case {
        const char* in;
        const char* out;
    };
    // The two forms fail differently. One bad element spoils a whole array, so [0, 0, 0, 1e12]
    // becomes a default pattern zone, while an object loses only the bad member: R and G fall back
    // to 255 and B stays 7. 1e39 is beyond the range of a float and 1e20 beyond a 64-bit integer,
    // so both must be checked before conversion.
    const Case cases[] = {
        {"[256, 0, 0]", "{}"},
        {"[-1, 0, 0]", "{}"},
        {"[1e39, 0, 0]", "{}"},
        {"[0, 0, 0, 1e12]", "{}"},
        {"[0, 0, 0, 255, -0.5]", "{}"},
        {R"({"T": 0, "R": 1e39, "G": 1e12, "B": 7})", "[255, 255, 7]"},
        {R"({"T": 0, "R": -1, "S": 256, "A": 100})", "[255, 255, 255, 255, 100]"},
        {R"({"T": 1e39, "sT": 1e20, "P": "p"})", R"({"P": "p"})"},
        {R"({"P": "p", "TSX": 1e39, "TR": -1e300, "TY": 2})", R"({"P": "p", "TY": 2.0})"},
    };
    for (const Case& c : cases) {
        json written;
        const std::string log = zptest::capturedStdout([&] { written = ZoneSkinValue(json::parse(c.in), nullptr).flatten(); });
        EXPECT_EQ(written, json::parse(c.out)) << c.in;
        EXPECT_NE(log.find("Skin data: ignored"), std::string::npos) << c.in;
    }
    // The version follows the same rule as the zone members: out of range gives the default, 1.
    ItemSkinValue skin(parsed(R"({"V": 1e39})"), nullptr);
    EXPECT_EQ(skin.version, 1);
    // A channel too big for an int (only a broken material row gives one) packs as 0.
    EXPECT_EQ(ZoneSkinValue::packColor(1e30f, 0.5f, 0.0f), 127u << 8);
}

// An object cannot hold indexed entries, so it is discarded and an array is started in its place.
// The caller's table changes in place, and the returned 0 refers to the new array.
TEST(SkinValueJSON, ANonArrayTableIsReplacedWhileCompressing)
{
    json table = json::object();
    ZoneSkinValue zone(parsed("[1, 2, 3]"), nullptr);
    EXPECT_EQ(zone.flattenAndCompress(&table), 0);
    EXPECT_EQ(table, parsed("[[1, 2, 3]]"));
}

TEST(SkinValueJSON, WrongTypesAreReportedAndGiveDefaults)
{
    // Skin JSON is outside input: nothing here may throw.
    struct Case {
        const char* in;
        const char* out;
    };
    // A bad value costs as little as possible: a zone with bad members stays as a default zone,
    // while a sticker group with a bad key or value is dropped. In group "2" the sticker stays
    // with an empty key, and its valid Y of 1 is lost because X is unusable. A copy whose source
    // is not a string or does not exist creates no zone.
    const Case cases[] = {
        {R"({"Z": {"a": {"P": 5, "T": [1], "A": "x"}}})", R"({"Z": {"a": {}}})"},
        {R"({"Z": {"a": [1, 2]}})", R"({"Z": {"a": {}}})"},
        {R"({"Z": {"a": [1, "x", 3]}})", R"({"Z": {"a": {}}})"},
        {R"({"Z": [1, 2]})", R"({"Z": {}})"},
        {R"({"Z": {"a": {"Z": 4}}})", R"({"Z": {"a": {}}})"},
        {R"({"S": {"x": [{"K": "s"}], "1": 5, "2": [{"K": 4, "X": "a", "Y": 1}]}})",
         R"({"Z": {}, "S": {"2": [{"K": "", "R": 0.0, "X": 0.0, "Y": 0.0}]}})"},
        {R"({"S": 3, "C": [1], "V": "x"})", R"({"Z": {}})"},
        {R"({"Z": {"a": [1, 2, 3]}, "C": {"b": 4, "c": "zz"}})", R"({"Z": {"a": [1, 2, 3]}})"},
    };
    for (const Case& c : cases) {
        std::string log;
        json written;
        // The capture runs inside the no-throw check, so an exception is reported with the input
        // that caused it and the loop goes on.
        EXPECT_NO_THROW(log = zptest::capturedStdout([&] { written = ItemSkinValue(json::parse(c.in), nullptr).flatten(); }))
            << c.in;
        EXPECT_EQ(written, json::parse(c.out)) << c.in;
    }
    const std::string log = zptest::capturedStdout([] { skinOf(R"({"S": {"x1": []}})"); });
    EXPECT_NE(log.find("Skin data: ignored sticker group \"x1\" that is not a decimal number"), std::string::npos);
}

TEST(SkinValueJSON, StickersReadTheirPositionOnlyWithBothCoordinates)
{
    // X without Y is ignored, so x stays 0. The rotation does not depend on the position and is
    // still read.
    StickerValue half(parsed(R"({"K": "s", "X": 0.5, "R": 1.5})"));
    EXPECT_EQ(half.key, "s");
    EXPECT_FLOAT_EQ(half.x, 0.0f);
    EXPECT_FLOAT_EQ(half.rotation, 1.5f);
    StickerValue both(parsed(R"({"X": 0.5, "Y": 0.25})"));
    EXPECT_FLOAT_EQ(both.x, 0.5f);
    EXPECT_FLOAT_EQ(both.y, 0.25f);
}

TEST(SkinValueJSON, ZoneCopiesReadAndDeduplicate)
{
    json written = parsed(R"({"Z": {"a": [1, 2, 3], "b": {"P": "p"}, "c": [1, 2, 3], "d": {"P": "p"}, "e": [1, 2, 3]}})");
    // Works in place on the flattened JSON. Keys are visited in sorted order, so the first of
    // several equal zones stays in "Z" and the later ones move to "C" as copy name to source name:
    // c and e point to a, and d to b.
    ItemSkinValue::deduplicateFlattenedStructure(written);
    EXPECT_EQ(written, parsed(R"({"Z": {"a": [1, 2, 3], "b": {"P": "p"}}, "C": {"c": "a", "d": "b", "e": "a"}})"));
    const ItemSkinValue back(written, nullptr);
    EXPECT_EQ(back.zones.size(), 5u);
    // The first check compares the zones and the second the pointers: a copy read from "C" has the
    // same value but is an object of its own, so changing e leaves a alone.
    EXPECT_EQ(*back.zones.at("e"), *back.zones.at("a"));
    EXPECT_NE(back.zones.at("e"), back.zones.at("a"));

    // A null value is turned into a valid empty skin, so the result can always be read back.
    json nothing;
    ItemSkinValue::deduplicateFlattenedStructure(nothing);
    EXPECT_EQ(nothing, parsed(R"({"Z": {}})"));

    // A copy whose source does not exist is skipped; it does not become a default zone.
    EXPECT_EQ(skinOf(R"({"Z": {"a": [1, 2, 3]}, "C": {"b": "missing"}})").zones.count("b"), 0u);
    // Copies are read without the table: an index source reads as a default zone.
    json table = parsed("[[9, 9, 9]]");
    const ItemSkinValue indexed(parsed(R"({"Z": {"a": 0}, "C": {"b": "a"}})"), &table);
    EXPECT_EQ(indexed.zones.at("a")->flatten(), parsed("[9, 9, 9]"));
    EXPECT_EQ(indexed.zones.at("b")->flatten(), parsed("{}"));

    json zone = parsed(R"({"P": "p", "Z": {"1": [4, 4, 4], "2": [4, 4, 4]}})");
    // Sub-zones follow the same rule one level down, with their own "C" beside their own "Z".
    ZoneSkinValue::deduplicateFlattenedStructure(zone);
    EXPECT_EQ(zone, parsed(R"({"P": "p", "Z": {"1": [4, 4, 4]}, "C": {"2": "1"}})"));
    const ZoneSkinValue zoneBack(zone, nullptr);
    EXPECT_EQ(zoneBack.subZones.size(), 2u);
}

TEST(SkinValueJSON, CopiesShareNothingWithTheirSource)
{
    auto source = std::make_shared<ItemSkinValue>(skinOf(R"({"Z": {"a": {"P": "p", "Z": {"1": [1, 2, 3]}}}})"));
    ItemSkinValue copy(*source);
    // The maps hold shared pointers, so a plain member-wise copy would leave both skins editing
    // the same zones. The pointers must differ at both levels.
    EXPECT_NE(copy.zones.at("a"), source->zones.at("a"));
    EXPECT_NE(copy.zones.at("a")->subZones.at("1"), source->zones.at("a")->subZones.at("1"));
    auto shared = source->deepSharedCopy();
    EXPECT_EQ(shared->flatten(), source->flatten());
    // A pattern zone can hold a colour in memory, but its written form does not carry one. The
    // deep copy comes out as a write and a read would give it, so red returns to the default 1.
    // Equality ignores the difference too, which is why this zone equals both its copy and one
    // with R 255.
    ZoneSkinValue zone(parsed(R"({"R": 0, "P": "p"})"), nullptr);
    EXPECT_FLOAT_EQ(zone.red, 0.0f);
    EXPECT_FLOAT_EQ(zone.deepCopy()->red, 1.0f);
    EXPECT_EQ(zone, *zone.deepCopy());
    EXPECT_EQ(zone, ZoneSkinValue(parsed(R"({"R": 255, "P": "p"})"), nullptr));
}

// Supplies one usable material row and one whose R and S are not numbers. The store keeps row
// values as text, so such a row can be written and the fault only matters when a zone reads it.
class SkinMaterialTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(zptest::ObjectStoreFixture::store()->setRowValue(
            ZPRow("ZPMaterial", {{"key", "gold"}, {"R", "0.9"}, {"G", "0.7"}, {"B", "0.1"}, {"S", "0.5"}})));
        ASSERT_TRUE(zptest::ObjectStoreFixture::store()->setRowValue(
            ZPRow("ZPMaterial", {{"key", "broken"}, {"R", "red"}, {"G", "0.7"}, {"B", "0.1"}, {"S", ""}})));
    }
    // As a member it is constructed before SetUp writes the rows and outlives the test body.
    zptest::ObjectStoreFixture bundle;
};

TEST_F(SkinMaterialTest, MaterialZonesTakeTheirColourFromTheRow)
{
    ZoneSkinValue zone(parsed(R"({"M": "gold"})"), nullptr);
    EXPECT_EQ(zone.type, ZoneSkinType::Material);
    EXPECT_FLOAT_EQ(zone.red, 0.9f);
    EXPECT_FLOAT_EQ(zone.blue, 0.1f);
    EXPECT_FLOAT_EQ(zone.shine, 0.5f);
    EXPECT_FLOAT_EQ(zone.materialFlag, 1.0f);
    json table = json::array();
    // A material zone is written out in place, even when a table is given: the result is the
    // definition, not an index, and the table stays empty.
    EXPECT_EQ(zone.flattenAndCompress(&table), parsed(R"({"M": "gold"})"));
    EXPECT_TRUE(table.empty());
    // The colour follows the row when read again.
    ASSERT_TRUE(zptest::ObjectStoreFixture::store()->setRowValue(
        ZPRow("ZPMaterial", {{"key", "gold"}, {"R", "0.2"}, {"G", "0.7"}, {"B", "0.1"}, {"S", "0.5"}})));
    // The zone itself keeps the colour it read earlier. Only a new read, here through the copy,
    // picks up the changed row.
    EXPECT_FLOAT_EQ(zone.deepCopy()->red, 0.2f);

    // An explicit "T" wins over the type that "M" implies. The key is kept and the colour still
    // comes from the row, so this is a colour zone painted 0.2 in red.
    ZoneSkinValue colour(parsed(R"({"M": "gold", "T": 0})"), nullptr);
    EXPECT_EQ(colour.type, ZoneSkinType::Color);
    EXPECT_EQ(colour.materialKey, "gold");
    EXPECT_FLOAT_EQ(colour.red, 0.2f);
}

TEST_F(SkinMaterialTest, UnknownOrBrokenMaterialsLeaveTheZoneAlone)
{
    // "none" has no row and "broken" has one that cannot be converted. Both must leave the pattern
    // as it was, without taking over the valid G and B of the broken row.
    for (const char* key : {"none", "broken"}) {
        ZoneSkinValue zone(json{{"M", key}, {"P", "p"}}, nullptr);
        EXPECT_EQ(zone.type, ZoneSkinType::Pattern) << key;
        EXPECT_EQ(zone.patternKey, "p") << key;
        EXPECT_FLOAT_EQ(zone.materialFlag, 0.0f) << key;
    }
    // A material zone writes its key even when it is empty, whereas an empty pattern key is left
    // out.
    ZoneSkinValue empty;
    empty.type = ZoneSkinType::Material;
    EXPECT_EQ(empty.flatten(), parsed(R"({"M": ""})"));
}

TEST(SkinValueDifference, EqualSkinsGiveAnEmptyDifference)
{
    // The skin has stickers on purpose: with no zone repainted, unchanged groups must stay out of
    // the difference.
    const char* text = R"({"Z": {"a": [1, 2, 3], "b": {"P": "p"}}, "S": {"0": [{"K": "s", "X": 0.1, "Y": 0.2}]}})";
    const ItemSkinValue difference = skinOf(text).differenceFrom(skinOf(text));
    EXPECT_TRUE(difference.zones.empty());
    EXPECT_TRUE(difference.stickers.empty());
}

TEST(SkinValueDifference, RemovedAddedAndChangedZones)
{
    const ItemSkinValue old = skinOf(R"({"Z": {"a": [1, 2, 3], "b": [4, 5, 6], "c": [7, 7, 7]},
        "S": {"0": [{"K": "s"}]}})");
    const ItemSkinValue next = skinOf(R"({"Z": {"b": [4, 5, 6], "c": [8, 8, 8], "d": {"P": "q"}},
        "S": {"0": [{"K": "s"}], "3": [{"K": "t"}]}})");
    // Called on the old skin with the new one as argument. Zone a is gone and becomes the marker T
    // -1, b is equal and left out, c and d carry their new definition. Swapping the two would list
    // d as removed instead.
    const json difference = old.differenceFrom(next).flatten();
    EXPECT_EQ(difference["Z"], parsed(R"({"a": {"T": -1}, "c": [8, 8, 8], "d": {"P": "q"}})"));
    // Repainted zones cover stickers: every group of the new skin comes along.
    EXPECT_EQ(difference["S"].size(), 2u);
    // Zone a is removed here, but the new skin has no stickers to redraw, so "S" is left out
    // altogether.
    EXPECT_FALSE(skinOf(R"({"Z": {"a": [1, 2, 3]}})").differenceFrom(skinOf(R"({"Z": {}})")).flatten().contains("S"));
}

TEST(SkinValueDifference, StickersAppendedOrRekeyedDrawWithoutAClear)
{
    const char* ab = R"({"S": {"0": [{"K": "A", "X": 0.1, "Y": 0.1}, {"K": "B", "X": 0.2, "Y": 0.2}]}})";
    struct Case {
        const char* next;
        bool clears;
        const char* drawn;
    };
    // A sticker added at the end, or one with a new key in the same place, can be drawn over what
    // is there. One that is moved, turned or removed would leave its old picture behind, so the
    // item must be cleared first. Coordinates are stored as float, which is why 0.3 is expected as
    // 0.30000001192092896.
    const Case cases[] = {
        {R"({"S": {"0": [{"K": "A", "X": 0.1, "Y": 0.1}, {"K": "B", "X": 0.2, "Y": 0.2}, {"K": "C", "X": 0.3, "Y": 0.3}]}})",
         false, R"({"0": [{"K": "C", "R": 0.0, "X": 0.30000001192092896, "Y": 0.30000001192092896}]})"},
        {R"({"S": {"0": [{"K": "A", "X": 0.1, "Y": 0.1}, {"K": "D", "X": 0.2, "Y": 0.2}]}})", false,
         R"({"0": [{"K": "D", "R": 0.0, "X": 0.20000000298023224, "Y": 0.20000000298023224}]})"},
        {R"({"S": {"0": [{"K": "A", "X": 0.1, "Y": 0.1}, {"K": "B", "X": 0.5, "Y": 0.2}]}})", true, nullptr},
        {R"({"S": {"0": [{"K": "A", "X": 0.1, "Y": 0.1}, {"K": "B", "X": 0.2, "Y": 0.2, "R": 1}]}})", true, nullptr},
        {R"({"S": {"0": [{"K": "A", "X": 0.1, "Y": 0.1}]}})", true, nullptr},
        {R"({"S": {"1": []}})", true, nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(skinOf(ab).needsClearedToDraw(skinOf(c.next)), c.clears) << c.next;
        if (c.drawn != nullptr) {
            EXPECT_EQ(skinOf(ab).differenceFrom(skinOf(c.next)).flatten()["S"], json::parse(c.drawn)) << c.next;
        }
    }
    // Starting from an empty skin there is nothing to remove, whatever the new skin holds.
    EXPECT_FALSE(skinOf("{}").needsClearedToDraw(skinOf(ab)));
}

TEST(SkinValueDifference, NewStickerGroups)
{
    json old = parsed(R"({"0": [1, 2], "5": [1]})");
    json next = parsed(R"({"0": [1, 3, 4], "5": [1], "7": [9]})");
    // Groups are compared position by position: in "0" the 2 became 3 and 4 was appended, so [3,
    // 4] remains. Group "5" is unchanged and left out, and "7" is new and taken whole.
    EXPECT_EQ(getNewStickerDataToDraw(old, next), parsed(R"({"0": [3, 4], "7": [9]})"));
    EXPECT_EQ(getNewStickerDataToDraw(old, old), json::object());
    // A null old value counts as no stickers drawn yet, so everything in the new one is returned.
    json none;
    EXPECT_EQ(getNewStickerDataToDraw(none, next), next);
}

TEST(SkinValueDifference, ZoneDifferenceKeepsTheZoneAndListsChangedSubZones)
{
    auto old = std::make_shared<ZoneSkinValue>(parsed(R"({"P": "p", "Z": {"1": [1, 1, 1], "2": [2, 2, 2]}})"), nullptr);
    auto next = std::make_shared<ZoneSkinValue>(parsed(R"({"P": "p", "Z": {"1": [1, 1, 1], "3": [3, 3, 3]}})"), nullptr);
    // The pattern key is kept although both sides share it. Among the sub-zones, 1 is equal and
    // left out, 2 is marked as removed and 3 is added.
    EXPECT_EQ(old->differenceFrom(next)->flatten(), parsed(R"({"P": "p", "Z": {"2": {"T": -1}, "3": [3, 3, 3]}})"));
}

TEST(SkinValueQueries, KeysColoursAndCounts)
{
    // Zone d has type 7, which is neither pattern nor colour, so the key and colour queries must
    // skip it together with its sub-zone. Zones a and b are equal, which separates queries that
    // merge duplicates from those that do not.
    const ItemSkinValue skin = skinOf(R"({"Z": {
        "a": [127.5, 0, 0], "b": [127.5, 0, 0],
        "c": {"P": "outer", "Z": {"1": [0, 255, 0], "2": {"P": "inner", "Z": {"1": [0, 0, 255]}}}},
        "d": {"T": 7, "P": "odd", "Z": {"1": [9, 9, 9]}}},
        "S": {"0": [{"K": "s"}, {"K": "t"}], "4": [{"K": "s"}]}})");
    EXPECT_EQ(skin.getPatternKeys(), (std::unordered_set<std::string>{"outer", "inner"}));
    EXPECT_TRUE(skin.hasNestedPatterns());
    // The inner pattern holds only a colour; nesting needs a pattern inside a pattern.
    EXPECT_FALSE(skin.zones.at("c")->subZones.at("2")->hasNestedPatterns());
    // Red is in the low byte, green in the next and blue in the third. 127.5 / 255 is 0.5, and
    // packing cuts 0.5 * 255 = 127.5 down to 127. The set has three members because a and b pack
    // to the same value.
    const std::unordered_set<uint64_t> colours{127u, 255u << 8, 255u << 16};
    EXPECT_EQ(skin.getActiveColors(), colours);
    // The four are a, b, the sub-zone 1 of c and the one inside its inner pattern; equal colours
    // are counted separately.
    EXPECT_EQ(skin.getAllColorZones().size(), 4u);
    // Asked of a single zone, the query covers its sub-zones but not the zone itself, so a plain
    // colour gives nothing.
    EXPECT_TRUE(skin.zones.at("a")->getAllColorZones().empty());
    // Keys are listed once per sticker, so s appears twice; getStickerCount merges them into one
    // total per key.
    EXPECT_EQ(skin.getStickerKeys().size(), 3u);
    EXPECT_EQ(skin.getStickerCount(), (std::unordered_map<std::string, int>{{"s", 2}, {"t", 1}}));
    std::unordered_set<std::string> debug;
    // Adds to the caller's set and, unlike getPatternKeys, does not look at the type, so the key
    // of the type 7 zone shows up.
    skin.zones.at("d")->getDebugItemList(debug);
    EXPECT_EQ(debug, (std::unordered_set<std::string>{"odd"}));
    EXPECT_EQ(ZoneSkinValue::packColor(0.5f, 0.0f, 0.0f), 127u);
}

TEST(SkinValueQueries, PatternMatrix)
{
    const zcore::Mat4 m = ZoneSkinValue().transform();
    // Applies the matrix to (u, v, 1). It is stored column by column and the offset sits in the
    // third column, m[8] and m[9], not in the fourth as in an ordinary 4 x 4 translation.
    auto apply = [&m](float u, float v) {
        return std::array<float, 2>{m.m[0] * u + m.m[4] * v + m.m[8], m.m[1] * u + m.m[5] * v + m.m[9]};
    };
    EXPECT_NEAR(apply(0.5f, 0.5f)[0], -0.5f, 1e-5);
    EXPECT_NEAR(apply(0.5f, 0.5f)[1], -0.5f, 1e-5);
    // Half a unit in u moves the result from -0.5 to 6.5, so the default transform scales by 7 /
    // 0.5 = 14 around the centre.
    EXPECT_NEAR(apply(1.0f, 0.5f)[0], 6.5f, 1e-5);
    EXPECT_NEAR(apply(1.0f, 0.5f)[1], -0.5f, 1e-5);
    ZoneSkinValue turned;
    turned.patternRotation = 90.0f;
    turned.patternScaleX = 1.0f;
    turned.patternScaleY = 1.0f;
    const zcore::Mat4 r = turned.transform();
    // (1, 0.5) is 0.5 right of the centre; turned by -90 degrees it lies 0.5 below it.
    EXPECT_NEAR(r.m[0] * 1.0f + r.m[4] * 0.5f + r.m[8], -0.5f, 1e-5);
    // The centre maps to (-0.5, -0.5) and the turned offset is (0, -0.5), which gives (-0.5,
    // -1.0).
    EXPECT_NEAR(r.m[1] * 1.0f + r.m[5] * 0.5f + r.m[9], -1.0f, 1e-5);
}

class SkinDependencyTest : public ::testing::Test {
protected:
    void SetUp() override { setupProductManager(); }
    zptest::ObjectStoreFixture bundle;
};

TEST_F(SkinDependencyTest, MissingPatternsAreLoggedAndOtherTypesHaveNone)
{
    // The missing pattern of zone a must not end the search, so its sub-zone is looked up as well.
    // Zone b is a colour, so the pattern below it is not drawn and not a dependency.
    const ItemSkinValue skin = skinOf(R"({"Z": {"a": {"P": "nope", "Z": {"1": {"P": "alsonot"}}},
        "b": {"T": 0, "Z": {"1": {"P": "hidden"}}}}})");
    std::vector<ZPPackageDependency> dependencies;
    const std::string log = zptest::capturedStdout([&] { dependencies = skin.getDependenciesAtPPM(10.0f); });
    EXPECT_TRUE(dependencies.empty());
    EXPECT_EQ(zptest::countOf(log, "Failed to find resource KaloPattern+nope for skins"), 1u);
    EXPECT_EQ(zptest::countOf(log, "Failed to find resource KaloPattern+alsonot for skins"), 1u);
    // Absence from the log is the proof that the pattern under the colour zone was not looked up:
    // a failed lookup would have named it.
    EXPECT_EQ(zptest::countOf(log, "hidden"), 0u);
}
