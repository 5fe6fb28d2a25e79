// Item paths and their numbering, routing and removal of modifications and attachments, and
// the queries over an item tree: keys, stickers, equality, orientations.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "../ObjectStore/PackageTestSupport.h"
#include "App/AppDelegate.h"
#include "Items/ZPItem.h"
#include "Items/ZPModification.h"
#include "Platform/ZPProductManager.h"
#include "SceneGraph/NodeBase.h"
#include "Skinning/ItemSkinValue.h"
#include "TestFiles.h"
#include "TestPaths.h"

using nlohmann::json;

namespace item_tree_test {

// json::parse throws on malformed text, so a typo in a literal fails its test at once instead of
// giving an empty item.
std::shared_ptr<ZPItem> treeOf(const char* text) { return std::make_shared<ZPItem>(json::parse(text), nullptr); }

// addExternalAttachment takes no mount argument, so the attachment carries its own place: a Move
// in its internalModifications that names the mount and the position along it.
std::shared_ptr<ZPItem> placedOn(const std::string& key, const std::string& mount, float position)
{
    auto item = std::make_shared<ZPItem>("KaloAttachment", key);
    auto placement = std::make_shared<ZPModification>();
    placement->modType = ZPItemModificationType::Move;
    placement->mountNodeName = mount;
    placement->positionPercent = position;
    item->internalModifications.push_back(placement);
    return item;
}

// Keeps the stored order, so comparing the result also checks the sorting. at() throws for a mount
// with no entry but returns an empty list for an emptied one, which keeps the two cases apart.
std::vector<std::string> keysOn(const ZPItem& item, const std::string& mount)
{
    std::vector<std::string> keys;
    for (const auto& attachment : item.externalAttachments.at(mount))
        keys.push_back(attachment->itemKey);
    return keys;
}

// A node that takes modifications, standing in for the attach node of a later issue.
class ModificationTakingNode : public NodeBase {
public:
    // Returning true claims the modification. The recorded names show which of several nodes with
    // the same name was reached.
    bool handleZPModification(ZPModification& modification) override
    {
        taken.push_back(modification.nodeName);
        return true;
    }
    std::vector<std::string> taken;
};

}  // namespace item_tree_test

using namespace item_tree_test;

TEST(ItemPaths, NumberingSortsMountsByName)
{
    // Mount B is written before A, yet a0 gets number 2: the root is 1, then mounts go by name,
    // and items inside one mount keep their list order. So b0 is 3, b1 is 4 and its child z is 5.
    auto gun = treeOf(R"({"K": "g", "A": {"B": [{"K": "b0"}, {"K": "b1", "A": {"Z": [{"K": "z"}]}}], "A": [{"K": "a0"}]}})");
    const std::unordered_map<std::string, std::string> expected = {
        {"/", "1"}, {"/A/0", "2"}, {"/B/0", "3"}, {"/B/1", "4"}, {"/B/1/Z/0", "5"}};
    // Comparing whole maps also fails on an extra entry, such as a path that names a mount without
    // an index.
    EXPECT_EQ(gun->getItemPathToIndexMap(), expected);
}

TEST(ItemPaths, FindingItems)
{
    auto gun = treeOf(R"({"K": "g", "A": {"M": [{"K": "m0", "A": {"L": [{"K": "l0"}]}}, {"K": "m1"}]}})");
    struct Case {
        const char* path;
        const char* key;  // nullptr: none
    };
    // A path is read as pairs of mount and index. A last piece without its partner is ignored, so
    // "/M" gives the root and "/M/0/extra" gives m0. A complete pair that matches nothing gives
    // null: index 2 of two items, a negative index, a word as index, or an unknown mount. The
    // leading slash may be left out.
    const Case cases[] = {
        {"/", "g"},        {"", "g"},             {"/M", "g"},        {"/M/0", "m0"},   {"/M/1", "m1"},
        {"/M/0/extra", "m0"}, {"/M/0/L/0", "l0"}, {"/M/0/L/0/x", "l0"}, {"/M/2", nullptr}, {"/M/-1", nullptr},
        {"/M/x", nullptr}, {"/Q/0", nullptr},     {"/M/0/L/1", nullptr}, {"M/1", "m1"},
    };
    for (const Case& c : cases) {
        auto found = gun->itemAtItemPath(c.path);
        if (c.key == nullptr)
            EXPECT_FALSE(found) << c.path;
        else
            EXPECT_EQ(found ? found->itemKey : "<none>", c.key) << c.path;
    }
    // A very long path is walked without recursion.
    std::string longPath;
    // Builds 100,000 pairs, 400,000 characters. Item m0 has only the mount L, so the second pair
    // already matches nothing and the result must be null.
    for (int i = 0; i < 100000; ++i)
        longPath += "/M/0";
    EXPECT_FALSE(gun->itemAtItemPath(longPath));
}

TEST(ItemEdits, AttachmentsAreKeptFurthestAlongTheRailFirst)
{
    auto gun = std::make_shared<ZPItem>("KaloGun", "g");
    // The order of adding matters: "mid" comes last and must land between the two others, so
    // neither appending nor prepending would give the expected list.
    for (auto [key, position] : {std::pair{"low", 0.2f}, {"high", 0.8f}, {"mid", 0.5f}})
        gun->addExternalAttachment(placedOn(key, "M", position));
    EXPECT_EQ(keysOn(*gun, "M"), (std::vector<std::string>{"high", "mid", "low"}));
    // Path indices follow the sorted list and not the order of adding, so an attachment's path can
    // change when another one is added to its mount.
    EXPECT_EQ(gun->itemAtItemPath("/M/0")->itemKey, "high");

    // Nothing is added without a placement or without a mount in it.
    gun->addExternalAttachment(std::make_shared<ZPItem>("KaloAttachment", "bare"));
    // An empty mount name is refused like a missing placement; otherwise the map would gain an
    // entry under the empty key.
    gun->addExternalAttachment(placedOn("nowhere", "", 0.4f));
    // This size counts mounts while numExternalAttachments counts items, so together they rule out
    // both a stray mount entry and a stray item.
    EXPECT_EQ(gun->externalAttachments.size(), 1u);
    EXPECT_EQ(gun->numExternalAttachments(), 3u);
}

TEST(ItemEdits, RemovingAttachmentsByPath)
{
    auto gun = treeOf(R"({"K": "g", "A": {"M": [{"K": "m0", "A": {"L": [{"K": "l0"}]}}, {"K": "m1"}]}})");
    struct Case {
        const char* path;
        std::vector<std::string> left;  // on M afterwards
    };
    // Bad paths remove nothing: no mount, no index, an index past the end, a missing parent.
    for (const char* bad : {"", "/", "/M", "/M/x", "/M/5", "/M/-1", "/Q/0/L/0", "/M/0/L/7"}) {
        // The bad paths run one after another on the same tree, so damage done by one would also
        // show up in the checks for the next.
        gun->removeItemAtItemPath(bad);
        EXPECT_EQ(keysOn(*gun, "M"), (std::vector<std::string>{"m0", "m1"})) << bad;
        // The count covers nested items too: m0, m1 and l0 make 3. Losing l0 would not be visible
        // in the keys on M alone.
        EXPECT_EQ(gun->numExternalAttachments(), 3u) << bad;
    }
    // An index past the end leaves an (existing or new) entry for the mount.
    gun->removeItemAtItemPath("/N/0");
    // This differs from "/Q/0/L/0" above. There the parent item is missing and nothing is touched;
    // here the parent is the root and only its list for N is missing, so the root gains an empty
    // one.
    EXPECT_EQ(gun->externalAttachments.count("N"), 1u);

    // The nested item goes first, because once m0 is removed "/M/0" names m1, which has no mount
    // L.
    gun->removeItemAtItemPath("/M/0/L/0");
    // The emptied list stays in the map; without it at("L") would throw.
    EXPECT_TRUE(gun->itemAtItemPath("/M/0")->externalAttachments.at("L").empty());
    gun->removeItemAtItemPath("/M/0");
    EXPECT_EQ(keysOn(*gun, "M"), (std::vector<std::string>{"m1"}));
    // The same path as before now removes a different item: m1 moved up to index 0 when m0 went.
    // Code that removes several items by path must allow for this shift.
    gun->removeItemAtItemPath("/M/0");
    EXPECT_EQ(gun->externalAttachments.count("M"), 1u);
    // An emptied mount is still written out, as an empty array, so the item stays distinct from
    // one that had no such mount.
    EXPECT_EQ(gun->flatten(true)["A"]["M"], json::array());
}

TEST(ItemEdits, ModificationsAreRoutedByBaseResourceID)
{
    // The scope sits on two mounts and the grip beside one of them, so the test can tell routing
    // by ID from routing by mount or by first match.
    auto gun = treeOf(R"({"T": "KaloGun", "K": "g", "A": {"M": [{"T": "KaloAttachment", "K": "scope"}],
                         "N": [{"T": "KaloAttachment", "K": "scope"}, {"T": "KaloAttachment", "K": "grip"}]}})");
    auto mod = std::make_shared<ZPModification>(json::parse(R"({"MT": 2, "N": "knob", "ST": 1})"));
    // The ID is the item type and the key joined by a plus sign, matching "T" and "K" of the two
    // scopes.
    mod->baseResourceID = "KaloAttachment+scope";
    gun->addMod(mod);
    EXPECT_EQ(gun->internalModifications.size(), 0u);
    // Pointers are compared here, not contents. Both scopes hold the very same modification
    // object, so a change made through one is seen through the other.
    EXPECT_EQ(gun->itemAtItemPath("/M/0")->internalModifications.at(0), mod);
    EXPECT_EQ(gun->itemAtItemPath("/N/0")->internalModifications.at(0), mod);
    EXPECT_TRUE(gun->itemAtItemPath("/N/1")->internalModifications.empty());

    // A modification read from JSON has no base resource ID: it lands nowhere.
    gun->addMod(mod->deepCopy());
    // The shared modification counts once for each item that holds it, hence 2. The copy adds
    // nothing because deepCopy does not carry baseResourceID over; a copy must be given the ID
    // again before it can be routed.
    EXPECT_EQ(gun->getAllModifications().size(), 2u);
    auto unmatched = std::make_shared<ZPModification>();
    unmatched->baseResourceID = "KaloAttachment+nothing";
    gun->addMod(unmatched);
    // A null modification is accepted and ignored.
    gun->addMod(nullptr);
    EXPECT_EQ(gun->getAllModifications().size(), 2u);

    // Only an equal node name and type stop the add.
    auto own = [](const char* text) {
        auto m = std::make_shared<ZPModification>(json::parse(text));
        // The ID has to be set by hand, since parsing does not fill it in and without it the add
        // would find no item.
        m->baseResourceID = "KaloGun+g";
        return m;
    };
    gun->addInternalModIfNeeded(own(R"({"MT": 2, "N": "a"})"));
    gun->addInternalModIfNeeded(own(R"({"MT": 1, "N": "a"})"));
    // Same node and same type as the one before, so it is dropped; the position plays no part in
    // the comparison.
    gun->addInternalModIfNeeded(own(R"({"MT": 1, "N": "a", "P": 0.1})"));
    // With no "MT" the type is Remove, which is what makes hasInternalRemoveModifications true
    // below. The root now holds an AlterState and a Move on "a" and a Remove on "b".
    gun->addInternalModIfNeeded(own(R"({"N": "b"})"));
    EXPECT_EQ(gun->internalModifications.size(), 3u);
    EXPECT_TRUE(gun->hasInternalRemoveModifications());

    // Type and node name must both match: the Move on "a" goes, while the AlterState on "a" stays
    // for the next call.
    gun->removeModsOfType(ZPItemModificationType::Move, "a");
    EXPECT_EQ(gun->internalModifications.size(), 2u);
    // Takes whatever is left on node "a" regardless of type, here the AlterState, and leaves the
    // Remove on "b".
    gun->removeAllInternalModsForInternalAttachment("a");
    EXPECT_EQ(gun->internalModifications.size(), 1u);
    // By type alone, through the whole tree.
    gun->removeModsOfType(ZPItemModificationType::AlterState);
    // The AlterState shared by the two scopes is gone from both of them; the one left is the
    // root's Remove on "b".
    EXPECT_EQ(gun->getAllModifications().size(), 1u);
    gun->removeModsOfType(ZPItemModificationType::Remove);
    EXPECT_FALSE(gun->hasInternalRemoveModifications());
}

TEST(ItemQueries, KeysAndAttachmentsOverTheTree)
{
    setupProductManager();
    // The attachments have no "T", yet "KaloAttachment+deep" is found below, so an attachment
    // without a type counts as a KaloAttachment.
    auto gun = treeOf(R"({"T": "KaloGun", "K": "g", "A": {"B": [{"K": "b", "A": {"L": [{"K": "deep"}]}}], "A": [{"K": "a"}, {"K": "a"}]}})");
    // The root is left out, duplicates are kept, mounts go by name and a parent comes before its
    // children.
    EXPECT_EQ(gun->getAttachmentKeys(), (std::vector<std::string>{"a", "a", "b", "deep"}));
    EXPECT_EQ(gun->numExternalAttachments(), 4u);
    struct Case {
        const char* id;
        bool found;
    };
    // The search includes the root itself, despite the method's name. Type and key must both match
    // the same item, and text that is not one type and one key joined by a plus sign matches
    // nothing.
    const Case cases[] = {{"KaloGun+g", true},       {"KaloAttachment+deep", true}, {"KaloAttachment+g", false},
                          {"KaloGun+deep", false},   {"nonsense", false},          {"a+b+c", false}};
    for (const Case& c : cases)
        EXPECT_EQ(gun->hasExternalAttachmentWithBaseResourceID(c.id), c.found) << c.id;
    // Unlike getAttachmentKeys, this text includes the root and lists the repeated "a" once.
    EXPECT_EQ(gun->getDebugDescription(), "a,b,deep,g,");
}

TEST(ItemQueries, StickerAccountingCountsDirectAttachmentsOnly)
{
    auto gun = treeOf(R"({"K": "g",
        "S": {"Z": {}, "S": {"0": [{"K": "star", "X": 1, "Y": 1, "R": 0}, {"K": "star", "X": 2, "Y": 2, "R": 0}]}},
        "A": {"M": [{"K": "a", "S": {"Z": {}, "S": {"1": [{"K": "skull", "X": 0, "Y": 0, "R": 0}]}},
                     "A": {"L": [{"K": "d", "S": {"Z": {"p": {"P": "Camo"}}, "S": {"0": [{"K": "heart", "X": 0, "Y": 0, "R": 0}]}}}]}}]}})");
    // Counts stickers on the root and on its direct attachments: two stars and one skull. The
    // heart sits on "d", two levels down, and is left out here, though getStickerKeys below does
    // return it.
    const ZPItem::StickerCountMap counts = gun->getStickerCount();
    EXPECT_EQ(counts, (ZPItem::StickerCountMap{{"star", 2}, {"skull", 1}}));
    auto keys = gun->getStickerKeys();
    // Sorting makes the check independent of the order in which the tree is walked.
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<std::string>{"heart", "skull", "star", "star"}));
    // The pattern belongs to a zone of "d", so this query does reach nested attachments.
    EXPECT_EQ(gun->getPatternKeys(), (std::set<std::string>{"Camo"}));

    // Copying adds to counts already there, 1 + 2 = 3 stars, and inserts keys the target lacks.
    ZPItem::StickerCountMap target{{"star", 1}};
    ZPItem::copyIntoStickerList(target, counts);
    EXPECT_EQ(target, (ZPItem::StickerCountMap{{"star", 3}, {"skull", 1}}));
    // The second map is taken from the first, with a missing key read as 0, so results can be
    // negative: 0 - 2 = -2 stars.
    EXPECT_EQ(ZPItem::subtractStickerCount({}, counts), (ZPItem::StickerCountMap{{"star", -2}, {"skull", -1}}));
    // A key that comes out at 0 stays in the result, and one found only in the first map passes
    // through unchanged. Callers cannot take a key's presence to mean a count above zero.
    EXPECT_EQ(ZPItem::subtractStickerCount({{"star", 2}, {"cat", 4}}, counts),
              (ZPItem::StickerCountMap{{"star", 0}, {"skull", -1}, {"cat", 4}}));

    // Reaches the whole tree, since the heart on "d" goes as well, but leaves the zones and
    // patterns stored beside the stickers.
    gun->stripStickers();
    EXPECT_TRUE(gun->getStickerKeys().empty());
    EXPECT_EQ(gun->getPatternKeys(), (std::set<std::string>{"Camo"}));
}

TEST(ItemQueries, FactoryLoadout)
{
    struct Case {
        const char* item;
        bool factory;
    };
    // An empty zone map still counts as factory. After that a sticker, a zone colour, a
    // modification and an attachment are each tried alone, and each is enough to make the answer
    // false.
    const Case cases[] = {
        {R"({"K": "g"})", true},
        {R"({"K": "g", "S": {"Z": {}}})", true},
        {R"({"K": "g", "S": {"Z": {}, "S": {"0": [{"K": "star", "X": 0, "Y": 0, "R": 0}]}}})", false},
        {R"({"K": "g", "S": {"Z": {"body": [1, 2, 3]}}})", false},
        {R"({"K": "g", "M": [{"N": "a"}]})", false},
        {R"({"K": "g", "A": {"M": [{"K": "a"}]}})", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(treeOf(c.item)->isFactoryLoadout(), c.factory) << c.item;
    // An emptied mount still counts as a change from the factory.
    auto gun = treeOf(R"({"K": "g", "A": {"M": [{"K": "a"}]}})");
    gun->removeItemAtItemPath("/M/0");
    EXPECT_FALSE(gun->isFactoryLoadout());
}

TEST(ItemQueries, EqualityFollowsTheWrittenJSON)
{
    const char* base = R"({"K": "g", "A": {"A": [{"K": "x"}], "B": [{"K": "y"}, {"K": "z"}]}, "S": {"Z": {"body": [1, 2, 3]}}})";
    struct Case {
        const char* other;
        bool equal;
        bool attachmentsChanged;
    };
    // The order of mounts does not matter, since they are keys of a JSON object, but the order
    // inside a mount does, since it is an array. A changed colour makes the items unequal without
    // counting as an attachment change. A new position or a missing item counts as both.
    const Case cases[] = {
        {R"({"K": "g", "A": {"B": [{"K": "y"}, {"K": "z"}], "A": [{"K": "x"}]}, "S": {"Z": {"body": [1, 2, 3]}}})", true, false},
        {R"({"K": "g", "A": {"A": [{"K": "x"}], "B": [{"K": "z"}, {"K": "y"}]}, "S": {"Z": {"body": [1, 2, 3]}}})", false, true},
        {R"({"K": "g", "A": {"A": [{"K": "x"}], "B": [{"K": "y"}, {"K": "z"}]}, "S": {"Z": {"body": [9, 2, 3]}}})", false, false},
        {R"({"K": "g", "A": {"A": [{"K": "x"}], "B": [{"K": "y"}, {"K": "z", "M": [{"MT": 1, "P": 0.75}]}]}, "S": {"Z": {"body": [1, 2, 3]}}})", false, true},
        {R"({"K": "g", "A": {"A": [{"K": "x"}], "B": [{"K": "y"}]}, "S": {"Z": {"body": [1, 2, 3]}}})", false, true},
    };
    auto item = treeOf(base);
    for (const Case& c : cases) {
        auto other = treeOf(c.other);
        EXPECT_EQ(*item == *other, c.equal) << c.other;
        EXPECT_EQ(*item != *other, !c.equal) << c.other;
        EXPECT_EQ(item->AreAttachmentsAndPositionsChangedFrom(other), c.attachmentsChanged) << c.other;
    }
    // False for null means only that no change is reported, so it must not be read as the two
    // items being equal.
    EXPECT_FALSE(item->AreAttachmentsAndPositionsChangedFrom(nullptr));
    // A Remove's position is not written, so it takes no part.
    auto a = treeOf(R"({"K": "g", "M": [{"N": "a", "P": 0.1}]})");
    auto b = treeOf(R"({"K": "g", "M": [{"N": "a", "P": 0.9}]})");
    EXPECT_TRUE(*a == *b);
}

TEST(ItemQueries, TextDumps)
{
    setupProductManager();
    auto gun = treeOf(R"({"T": "KaloGun", "K": "g", "M": [{"N": "Bipod"}], "A": {"M": [{"K": "a"}]}})");
    // The exact text matters: modification entries end with a comma and attachment entries do not.
    // The modification's BaseResourceID is blank because it came from JSON.
    EXPECT_EQ(gun->toString(),
              "{ StructureVersion: 1, BaseResourceID: KaloGun+g, ItemType: KaloGun, ItemKey: g }\n"
              "{ InternalModifications:\n\t[\n\t\t{ BaseResourceID: , ModType: Remove, NodeName: Bipod },\n\t]\n}\n"
              "{ ExternalAttachments:\n\t[\n"
              "\t\t{ StructureVersion: 1, BaseResourceID: KaloAttachment+a, ItemType: KaloAttachment, ItemKey: a }\n"
              "\t]\n}\n");
    // A negative depth gives no tabs.
    EXPECT_EQ(ZPItem::getTabString(-2), "");
}

// Orientations come from the packages' "Nodes" in the real object store.
class ItemOrientations : public zptest::packagetest::PackageStoreTest {
protected:
    // Every package is stored under KaloGun, attachments included, so the items in the test carry
    // that type as well.
    static void putPackage(const std::string& key, const std::string& dataYAML)
    {
        zptest::packagetest::putRow("KaloGun", key);
        zptest::packagetest::putStoredFile("KaloGun", key, "Data.yaml", dataYAML);
    }
};

TEST_F(ItemOrientations, RailsAndPointsInOrderOfDiscovery)
{
    // A Mount wider than 0 is a rail and one of width 0 is a point. Both rails face Up and must
    // give a single entry; Stock is no Mount and gives none.
    putPackage("Rifle", "Nodes:\n"
                        "  TopRail: {Type: Mount, Orientation: Up, Width: 40}\n"
                        "  SideRail: {Type: Mount, Orientation: Up, Width: 20}\n"
                        "  Muzzle: {Type: Mount, Orientation: Forward, Width: 0}\n"
                        "  Stock: {Type: Attach}\n");
    putPackage("Scope", "Nodes:\n  Lens: {Type: Mount, Orientation: Side, Width: 5}\n");
    putPackage("Plain", "Nodes:\n  Body: {Type: Sprite}\n");
    // One fault per node: a number as orientation, no width, a list instead of a map, a list as
    // type. These are skipped, so "Down" appears nowhere. E is usable, and its width of -1 makes
    // it a point.
    putPackage("Broken", "Nodes:\n"
                         "  A: {Type: Mount, Orientation: 5, Width: 1}\n"
                         "  B: {Type: Mount, Orientation: Down}\n"
                         "  C: [1, 2]\n"
                         "  D: {Type: [Mount]}\n"
                         "  E: {Type: Mount, Orientation: Left, Width: -1}\n");
    putPackage("NodesList", "Nodes: [1, 2]\n");

    auto gun = std::make_shared<ZPItem>(json::parse(R"({"T": "KaloGun", "K": "Rifle",
        "A": {"TopRail": [{"T": "KaloGun", "K": "Scope"}, {"T": "KaloGun", "K": "Broken"}, {"T": "KaloGun", "K": "NodesList"}]}})"),
        nullptr);
    json orientations;
    // The result is stored through the capture by reference, because capturedStdout hands back
    // only the printed text.
    const std::string log = zptest::capturedStdout([&] { orientations = gun->getLegalAttachmentOrientations(); });
    // The gun's own nodes come before those of its attachments: "Up" from Rifle, then "Side" from
    // Scope; "Forward" from Rifle, then "Left" from Broken.
    EXPECT_EQ(orientations, json::parse(R"({"Rails": ["Up", "Side"], "Points": ["Forward", "Left"]})"));
    EXPECT_NE(log.find("without a text \"Orientation\""), std::string::npos) << log;
    EXPECT_NE(log.find("\"Nodes\" that is not an object"), std::string::npos) << log;

    // A package without mounts and a key with no package both give JSON null, not an object with
    // two empty lists.
    for (const char* key : {"Plain", "Missing"})
        EXPECT_TRUE(std::make_shared<ZPItem>("KaloGun", key)->getLegalAttachmentOrientations().is_null()) << key;
}

TEST(ItemEdits, ModificationsAreHandedToTheFirstNodeOfTheirName)
{
    auto plain = std::make_shared<NodeBase>();
    plain->setName("Other");
    auto first = std::make_shared<ModificationTakingNode>();
    first->setName("Stock");
    auto second = std::make_shared<ModificationTakingNode>();
    second->setName("Stock");
    // The null entry and the node of another name come first, so the search must step over both
    // before it reaches "Stock".
    std::vector<std::shared_ptr<NodeBase>> nodes = {nullptr, plain, first, second};

    ZPModification move(json::parse(R"({"MT": 1, "N": "Stock", "MN": "Rail"})"));
    // True means that a node of that name was found, not that the node applied the modification.
    EXPECT_TRUE(move.handleWithNodes(nodes));
    EXPECT_EQ(first->taken, (std::vector<std::string>{"Stock"}));
    EXPECT_TRUE(second->taken.empty());
    // A node that refuses still counts as found; a missing node does not.
    ZPModification refused(json::parse(R"({"N": "Other"})"));
    EXPECT_TRUE(refused.handleWithNodes(nodes));
    ZPModification missing(json::parse(R"({"N": "Bipod"})"));
    EXPECT_FALSE(missing.handleWithNodes(nodes));
}
