#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ObjectStore/ZPBaseResourceInfo.h"
#include "SceneGraph/NodeBase.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/ZPNodeController.h"
#include "SceneGraph/ZPNodeFactory.h"

namespace {

using NodePtr = std::shared_ptr<NodeBase>;

// (node label, specifier text) as the tests name them.
using Pick = std::pair<std::string, std::string>;
using Picks = std::vector<Pick>;

// A small gun, built the way packages build nodes (description constructor, then set-up
// under the parent), so each node is indexed by the controller as it joins the tree.
//
//   root
//   ├─ frame        "Frame"    Gun+Pistol  cluster Gun+Pistol+Main
//   │  ├─ inner     "Frame"    Gun+Pistol
//   │  │  └─ hammer "Hammer"   Gun+Pistol  #Shell
//   │  │     └─ pin "Pin"      Gun+Pistol  #Shell
//   │  ├─ trigger   "Trigger"  Gun+Pistol  node ID "Trigger"
//   │  └─ magazine  "Magazine" Gun+Pistol  cluster Gun+Pistol+Mag
//   │     └─ round  "Round"    Gun+Pistol  #Shell
//   ├─ rifleTrigger "Trigger"  Gun+Rifle   node IDs "Trigger", "Gun+Trigger"
//   ├─ muzzle       "Muzzle"   Gun+Rifle   cluster Gun+Rifle+Muzzle
//   │  └─ flash     "Flash"    Fx+Flash    cluster Fx+Flash+Spark
//   ├─ pistolMuzzle "Muzzle"   Gun+Pistol  cluster Gun+Pistol+Muzzle
//   └─ decal        "Decal"    Skin+Camo   cluster Gun+Pistol+Muzzle
//
// Index order differs from tree order on purpose: rifleTrigger is made before trigger, and
// the Shell tags are added round, pin, hammer. A node that died without leaving the indices
// sits first under the name "Trigger", the tag "Shell" and the node ID "Trigger".
class SpecifierTest : public ::testing::Test {
protected:
    std::shared_ptr<ZPNodeController> controller = ZPNodeController::createNodeController();
    std::map<std::string, NodePtr> nodes;

    void SetUp() override {
        nodes["root"] = controller->getRootNode();
        {
            // Indexed by hand while it has no controller, so its death leaves the entries.
            NodePtr ghost = plainNode("Trigger");
            controller->addNameToNode(*ghost, "Trigger");
            controller->addTagToNode(*ghost, "Shell");
            controller->addNodeIDToNode(*ghost, "Trigger");
        }
        struct Made {
            const char* label;
            const char* name;
            const char* package;
            const char* clusterID;
            const char* parent;
        };
        const Made made[] = {
            {"frame", "Frame", "Gun+Pistol", "Gun+Pistol+Main", "root"},
            {"rifleTrigger", "Trigger", "Gun+Rifle", "Gun+Rifle+Main", "root"},
            {"muzzle", "Muzzle", "Gun+Rifle", "Gun+Rifle+Muzzle", "root"},
            {"flash", "Flash", "Fx+Flash", "Fx+Flash+Spark", "muzzle"},
            {"pistolMuzzle", "Muzzle", "Gun+Pistol", "Gun+Pistol+Muzzle", "root"},
            {"decal", "Decal", "Skin+Camo", "Gun+Pistol+Muzzle", "root"},
            {"inner", "Frame", "Gun+Pistol", "Gun+Pistol+Main", "frame"},
            {"hammer", "Hammer", "Gun+Pistol", "Gun+Pistol+Main", "inner"},
            {"pin", "Pin", "Gun+Pistol", "Gun+Pistol+Main", "hammer"},
            {"trigger", "Trigger", "Gun+Pistol", "Gun+Pistol+Main", "frame"},
            {"magazine", "Magazine", "Gun+Pistol", "Gun+Pistol+Mag", "frame"},
            {"round", "Round", "Gun+Pistol", "Gun+Pistol+Mag", "magazine"},
        };
        for (const Made& m : made)
            add(m.label, m.name, m.package, m.clusterID, m.parent);
        nodes["round"]->addTag("Shell");
        nodes["pin"]->addTag("#Shell");
        nodes["hammer"]->addTag("Shell");
        controller->addNodeIDToNode(*nodes["rifleTrigger"], "Trigger");
        controller->addNodeIDToNode(*nodes["trigger"], "Trigger");
        controller->addNodeIDToNode(*nodes["rifleTrigger"], "Gun+Trigger");
    }

    static NodePtr plainNode(const std::string& name) {
        return std::make_shared<NodeBase>(nlohmann::json::object(), name,
                                          std::make_shared<ZPBaseResourceInfo>("Gun+Pistol+3"), "", "");
    }

    // The package identity carries a pixel density so that nothing asks the object store.
    void add(const std::string& label, const std::string& name, const std::string& package,
             const std::string& clusterID, const std::string& parentLabel) {
        auto info = std::make_shared<ZPBaseResourceInfo>(package + "+3");
        nodes[label] = ZPNodeFactory::create<NodeBase>(nlohmann::json::object(), name, info, "", clusterID,
                                                       std::weak_ptr<NodeBase>(nodes.at(parentLabel)));
        ASSERT_EQ(nodes[label]->getBaseResourceSpecification()->getBaseResourceID(), package);
    }

    std::string labelOf(const NodePtr& node) const {
        for (const auto& [label, candidate] : nodes)
            if (candidate == node)
                return label;
        return node ? "<unlabelled " + node->getName() + ">" : "<empty>";
    }

    Picks resolve(const std::vector<std::string>& specifiers, const std::string& contextLabel) const {
        const NodePtr context = contextLabel.empty() ? nullptr : nodes.at(contextLabel);
        Picks picks;
        for (const auto& [node, text] : controller->getNodesFromSpecifiers(specifiers, context))
            picks.emplace_back(labelOf(node), text);
        return picks;
    }

    // Every node in tree order under one specifier text.
    static Picks all(const std::vector<std::string>& labels, const std::string& text) {
        Picks picks;
        for (const auto& label : labels)
            picks.emplace_back(label, text);
        return picks;
    }

    static Picks concat(Picks first, const Picks& second) {
        first.insert(first.end(), second.begin(), second.end());
        return first;
    }
};

struct SpecifierCase {
    const char* what;
    std::vector<std::string> specifiers;
    std::string context;
    Picks expected;
};

} // namespace

TEST_F(SpecifierTest, TableOfSpecifiersAgainstASmallGun) {
    const std::vector<std::string> treeOrder = {"root",    "frame",    "inner", "hammer",       "pin",
                                                "trigger", "magazine", "round", "rifleTrigger", "muzzle",
                                                "flash",   "pistolMuzzle", "decal"};
    std::vector<std::string> treeWithoutHammer = treeOrder;
    std::erase(treeWithoutHammer, "hammer");

    const std::vector<SpecifierCase> cases = {
        {"Self first, then everything else once", {"Self", "*"}, "hammer",
         concat({{"hammer", "Self"}}, all(treeWithoutHammer, "*"))},
        {"* includes the root", {"*"}, "", all(treeOrder, "*")},
        {"Root is only the root", {"Root"}, "pin", {{"root", "Root"}}},
        {"Self-Tree is the context's subtree", {"Self-Tree"}, "inner", all({"inner", "hammer", "pin"}, "Self-Tree")},
        {"names in index order, dead entries skipped", {"@Trigger"}, "",
         {{"rifleTrigger", "@Trigger"}, {"trigger", "@Trigger"}}},
        {"tags in index order", {"#Shell"}, "", all({"round", "pin", "hammer"}, "#Shell")},
        {"plain node ID", {"Trigger"}, "", all({"rifleTrigger", "trigger"}, "Trigger")},
        {"three pieces filter a node ID on the package", {"Gun+Pistol+Trigger"}, "",
         {{"trigger", "Gun+Pistol+Trigger"}}},
        {"three pieces filter a name on the package", {"@Gun+Rifle+Trigger"}, "",
         {{"rifleTrigger", "@Gun+Rifle+Trigger"}}},
        {"three pieces filter a tag on the package", {"#Gun+Rifle+Shell", "#Gun+Pistol+Shell"}, "",
         all({"round", "pin", "hammer"}, "#Gun+Pistol+Shell")},
        {"two pieces are a whole node ID", {"Gun+Trigger"}, "", {{"rifleTrigger", "Gun+Trigger"}}},
        {"!@ starts at the context node, nearest first", {"!@Frame"}, "inner",
         all({"inner", "frame"}, "!@Frame")},
        {"!@ from below", {"!@Frame"}, "pin", all({"inner", "frame"}, "!@Frame")},
        {"!# walks up by tag", {"!#Shell"}, "pin", all({"pin", "hammer"}, "!#Shell")},
        {"!@ filtered on the package", {"!@Fx+Flash+Frame", "!@Gun+Pistol+Frame"}, "pin",
         all({"inner", "frame"}, "!@Gun+Pistol+Frame")},
        {"!@ from the root visits nothing", {"!@Root"}, "root", {}},
        {"^# in tree order, context included", {"^#Shell"}, "hammer", all({"hammer", "pin"}, "^#Shell")},
        {"^# from higher up", {"^#Shell"}, "frame", all({"hammer", "pin", "round"}, "^#Shell")},
        {"^@ matches names only below the context", {"^@Muzzle"}, "muzzle", {{"muzzle", "^@Muzzle"}}},
        {".@ adds each named node's subtree", {".@Magazine"}, "", all({"magazine", "round"}, ".@Magazine")},
        {".# subtrees in index order without repeats", {".#Shell"}, "", all({"round", "pin", "hammer"}, ".#Shell")},
        {".@ filtered on the package", {".@Gun+Rifle+Frame", ".@Gun+Pistol+Magazine"}, "",
         all({"magazine", "round"}, ".@Gun+Pistol+Magazine")},
        {"cluster by name in every package, with the first one's subtree", {".Muzzle"}, "",
         all({"muzzle", "flash", "pistolMuzzle"}, ".Muzzle")},
        {"a package cluster key also takes nodes of other packages attached to it", {".Gun+Pistol+Muzzle"}, "",
         all({"muzzle", "flash", "pistolMuzzle", "decal"}, ".Gun+Pistol+Muzzle")},
        {"a cluster's anchor brings its subtree even when already selected", {"Self", ".Muzzle"}, "muzzle",
         {{"muzzle", "Self"}, {"flash", ".Muzzle"}, {"pistolMuzzle", ".Muzzle"}}},
        {"a multi-node cluster", {".Main"}, "",
         all({"frame", "inner", "hammer", "pin", "trigger", "magazine", "round", "rifleTrigger"}, ".Main")},
        {"one node is listed once across specifiers", {".@Magazine", "@Round", "Root", "*"}, "",
         concat(all({"magazine", "round"}, ".@Magazine"),
                concat({{"root", "Root"}},
                       all({"frame", "inner", "hammer", "pin", "trigger", "rifleTrigger", "muzzle", "flash",
                            "pistolMuzzle", "decal"},
                           "*")))},
        {"lower-case self is a node ID", {"self"}, "hammer", {}},
        {"# alone is the empty tag", {"#"}, "", {}},
        {". alone names no cluster", {"."}, "", {}},
        {"the empty text is the empty node ID", {""}, "hammer", {}},
        {"unknown name, tag and ID", {"@Bolt", "#Bolt", "Bolt", ".@Bolt", "^@Bolt", "!#Bolt", ".Bolt"}, "frame", {}},
        {"no context: the context forms select nothing", {"Self", "Self-Tree", "^@Frame", "^#Shell", "!@Frame", "!#Shell"},
         "", {}},
    };

    for (const SpecifierCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(resolve(c.specifiers, c.context), c.expected);
    }
}

TEST_F(SpecifierTest, AnAncestorNamedLikeTheKeyIsSkippedWhenItIsTheRoot) {
    nodes["root"]->setName("Frame");
    EXPECT_EQ(resolve({"!@Frame"}, "pin"), all({"inner", "frame"}, "!@Frame"));
    // The name index does know the root under its new name.
    EXPECT_EQ(resolve({"@Frame"}, ""), all({"frame", "inner", "root"}, "@Frame"));
}

TEST_F(SpecifierTest, OddKeysAreLookedUpAsTheyAre) {
    // The odd keys are ordinary index keys: a node that carries them is found.
    controller->addNodeIDToNode(*nodes["pin"], "self");
    nodes["round"]->addTag("");
    controller->addNodeIDToNode(*nodes["decal"], "Gun+Pistol+Trigger+Extra");
    EXPECT_EQ(resolve({"self"}, "hammer"), (Picks{{"pin", "self"}}));
    EXPECT_EQ(resolve({"#"}, ""), (Picks{{"round", "#"}}));
    // Four pieces carry no filter: the whole text is the node ID.
    EXPECT_EQ(resolve({"Gun+Pistol+Trigger+Extra"}, ""), (Picks{{"decal", "Gun+Pistol+Trigger+Extra"}}));

    // A cluster ID of a bare "+" or of a package and "+" is still no cluster for ".".
    nodes["flash"]->setClusterID("+");
    nodes["decal"]->setClusterID("Skin+Camo+");
    EXPECT_EQ(resolve({"."}, ""), Picks{});
}

TEST_F(SpecifierTest, MalformedTextsFromPackagesSelectNothingAndTheRestStillResolve) {
    const std::vector<std::string> malformed = {
        "+",          "++",           "+++",        "++Trigger",     "Gun+Pistol+", "+Pistol+Trigger",
        "@+",         ".@",           ".#",         "^@",            "^#",          "!@",
        "!#",         "^",            "!",          "^Frame",        "!Frame",      "@@Trigger",
        "##Shell",    "..Muzzle",     ".+",         ".++",           "Self ",       " Self",
        "*+*+*",      "\xff\xfe\x80", std::string("Trig\0ger", 8), std::string(100000, '+'),
        std::string(100000, '@'),     ".@" + std::string(5000, 'x') + "+a+b",
    };
    for (const std::string& text : malformed) {
        SCOPED_TRACE(text.substr(0, 40));
        EXPECT_EQ(resolve({text}, "hammer"), Picks{});
        EXPECT_EQ(resolve({text}, ""), Picks{});
    }
    // A bad text among good ones is skipped; the good ones resolve as usual.
    std::vector<std::string> mixed = malformed;
    mixed.insert(mixed.begin() + 3, "@Round");
    mixed.push_back("Self");
    EXPECT_EQ(resolve(mixed, "hammer"), (Picks{{"round", "@Round"}, {"hammer", "Self"}}));
}

TEST_F(SpecifierTest, DeadAndDetachedNodesAreNotSelected) {
    // A node removed from the tree and released is gone from every answer.
    std::weak_ptr<NodeBase> watch = nodes["round"];
    nodes["magazine"]->detachChild(*nodes["round"]);
    nodes.erase("round");
    ASSERT_TRUE(watch.expired());
    EXPECT_EQ(resolve({"@Round", "#Shell", ".@Magazine"}, ""),
              (Picks{{"pin", "#Shell"}, {"hammer", "#Shell"}, {"magazine", ".@Magazine"}}));

    // A context node outside the tree walks up only as far as it has live parents.
    NodePtr loose = plainNode("Frame");
    loose->addTag("Shell");
    nodes["loose"] = loose;
    EXPECT_EQ(resolve({"!@Frame", "^#Shell", "Self-Tree"}, "loose"),
              (Picks{{"loose", "!@Frame"}}));
}

TEST_F(SpecifierTest, ResultsKeepTheirNodesAlive) {
    auto result = controller->getNodesFromSpecifiers({"@Pin"}, nullptr);
    ASSERT_EQ(result.size(), 1u);
    std::weak_ptr<NodeBase> watch = result.front().first;
    nodes["hammer"]->detachChild(*nodes["pin"]);
    nodes.erase("pin");
    EXPECT_FALSE(watch.expired());
    EXPECT_EQ(result.front().first->getName(), "Pin");
}

TEST_F(SpecifierTest, TheFirstNodeOfASpecifierIsTheFullResolversFirst) {
    // Actions ask for one target on every build through a shorter path for "@" and "#"; it must
    // pick what the full resolution picks first, dead index entries and filters included.
    nodes["round"]->addTag("");
    const std::vector<std::string> texts = {
        "@Trigger", "#Shell", "Trigger", "@Gun+Rifle+Trigger", "#Gun+Pistol+Shell", "@Gun+Trigger", "@A+B+C+D",
        "@Bolt",    "#Bolt",  "#",       "@",                  "@@Trigger",          "Self",         "Root",
        "*",        "^@Frame", "!@Frame", ".Muzzle",           ".@Magazine",         "",             "@Frame",
    };
    for (const std::string& context : {std::string("pin"), std::string()}) {
        for (const std::string& text : texts) {
            SCOPED_TRACE(text + " from " + context);
            const NodePtr contextNode = context.empty() ? nullptr : nodes.at(context);
            const auto all = controller->getNodesFromSpecifiers({text}, contextNode);
            EXPECT_EQ(labelOf(controller->getFirstNodeFromSpecifier(text, contextNode)),
                      labelOf(all.empty() ? nullptr : all.front().first));
        }
    }
    // The shorter path stops at dead entries too: the first live one wins.
    std::weak_ptr<NodeBase> watch = nodes["rifleTrigger"];
    nodes["root"]->detachChild(*nodes["rifleTrigger"]);
    nodes.erase("rifleTrigger");
    ASSERT_TRUE(watch.expired());
    EXPECT_EQ(labelOf(controller->getFirstNodeFromSpecifier("@Trigger", nullptr)), "trigger");
}
