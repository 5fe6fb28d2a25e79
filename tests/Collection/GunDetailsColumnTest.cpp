// The details column of a gun card, built by the free builders under a node of a real
// node controller on headless GL, from a gun row and abbreviation rows of the real store.

#include "GunCardScreenKit.h"

#include <vector>

#include "Collection/GunDetailsColumn.h"
#include "Common/KaloConstants.h"
#include "SceneGraph/NodeBase.h"
#include "SceneGraph/ZPNodeController.h"
#include "SceneGraph/ZPNodeFactory.h"
#include "SceneGraph/NodeRoot.h"
#include "Widgets/NodeButton.h"
#include "Widgets/NodeTextLabel.h"

namespace gun_details_column_test {

using nlohmann::json;

// Compares what the gun detail builders leave under an empty node with what a gun row should give.
// SetUp makes the node controller, a first box and the abbreviation rows; a test then stores a
// gun, reads it back as a row and hands it to a builder together with the box. The resulting
// children are flattened into name, text and vertical place, so one comparison covers order,
// wording and spacing. The smaller builders also advance a running y passed by reference, which is
// checked beside the nodes they add.
struct Line {
    std::string name;
    std::string text;
    std::string y;
    // The place is compared as text, so decimals and unit count too: 82.5%PTUW would not equal
    // 82.500000%PTUW.
    bool operator==(const Line& other) const { return name == other.name && text == other.text && y == other.y; }
};

// Lets GoogleTest print a differing entry readably; it must stay in the namespace of Line for
// argument-dependent lookup to find it.
std::ostream& operator<<(std::ostream& out, const Line& line)
{
    return out << "{" << line.name << " | " << line.text << " | " << line.y << "}";
}

class GunDetailsColumnTest : public gun_card_screen_kit::GunCardScreenScene {
protected:
    void SetUp() override
    {
        GunCardScreenScene::SetUp();
        // A fatal assertion in the base SetUp only leaves that function, so the failure has to be
        // looked for here before anything is built on the scene.
        if (HasFatalFailure())
            return;
        controller = ZPNodeController::createNodeController();
        // Comes after the controller, whose root node becomes the parent of the box.
        box = freshBox();
        ASSERT_TRUE(box);
        auto abbreviation = [](const std::string& key, const std::string& fullName, const std::string& priority,
                               const std::string& start, const std::string& end) {
            // The key doubles as the short name while fullName differs, so a test can tell whether
            // a builder showed the looked-up text or the bare key.
            put("KaloAbbreviation", {{"key", key}, {"name", key}, {"isActive", "1"}, {"productTarget", "128"},
                                     {"dateModified", "1"}, {"fullName", fullName}, {"priority", priority},
                                     {"startYear", start}, {"endYear", end}});
        };
        // The priorities 10 and 2 are chosen because they order differently as text and as
        // numbers. The two games share priority 5, and their end year 0 stands for no end.
        abbreviation("WarTen", "Tenth War", "10", "1939", "1945");
        abbreviation("WarTwo", "Second War", "2", "1955", "1975");
        abbreviation("GameOld", "Old Game", "5", "2001", "0");
        abbreviation("GameNew", "New Game", "5", "2004", "0");
        abbreviation("GasRot", "Gas-operated, rotating bolt", "1", "0", "0");
    }

    // A new empty parent under the controller's root.
    std::shared_ptr<NodeBase> freshBox()
    {
        return ZPNodeFactory::sharedManager()->createNode("Base", json::object(), "Box", nullptr, "", "",
                                                          controller->getRootNode());
    }

    // Flattens the direct children in child order; nodes deeper down are not visited.
    static std::vector<Line> lines(NodeBase& parent)
    {
        std::vector<Line> out;
        for (const std::shared_ptr<NodeBase>& node : parent.getChildren()) {
            std::string text;
            // A node that is neither label nor button, such as a rule, keeps the empty text.
            if (auto label = std::dynamic_pointer_cast<NodeTextLabel>(node))
                text = label->getText();
            else if (auto button = std::dynamic_pointer_cast<NodeButton>(node))
                text = button->getText();
            // Read from the node's data rather than its transformation, because only the data
            // still holds the expression with its unit. The position may be an array, with y at
            // index 1, or an object with a Y member.
            const json& position = node->getNodeData()["Transformation"]["Position"];
            const json& y = position.is_array() ? position[1] : position["Y"];
            out.push_back({node->getName(), text, y.get<std::string>()});
        }
        return out;
    }

    // Returns the first match or null. Headings and rules repeat their names within a column, so
    // this suits only names that occur once.
    static std::shared_ptr<NodeBase> named(NodeBase& parent, const std::string& name)
    {
        for (const std::shared_ptr<NodeBase>& node : parent.getChildren())
            if (node->getName() == name)
                return node;
        return nullptr;
    }

    // Has to be set before freshBox is called, which reads its root node.
    std::shared_ptr<ZPNodeController> controller;
    std::shared_ptr<NodeBase> box;
};

TEST_F(GunDetailsColumnTest, TheStandardSectionLeavesOutEmptyNumbersTrimsZerosAndOrdersListsByPriorityText)
{
    // Each value exercises one rule. ROF 0.0, weight 0 and velocity "." count as empty numbers and
    // lose their whole line, while 1200.00 is trimmed to 1200 and 7.62 stays. The empty
    // serviceStart keeps its label without a value, and the empty usedBy gives no section.
    // NoSuchWar has no abbreviation row and drops out; the spaces and empty items in games are
    // ignored.
    putSignedGun("Testgun", {{"name", "Testgun"},
                             {"manufacturer", "Acme Works"},
                             {"country", "Soviet Union"},
                             {"productionStart", "1948"},
                             {"serviceStart", ""},
                             {"designers", "Ann Lee, Bob Roe"},
                             {"ROF", "0.0"},
                             {"caliber", "5.56x45mm"},
                             {"gunType", "Mythical"},
                             {"weight", "0"},
                             {"velocity", "."},
                             {"length", "1200.00"},
                             {"barrelLength", "7.62"},
                             {"feedSystem", "Legendary"},
                             {"action", "GasRot"},
                             {"wars", "WarTen, WarTwo, NoSuchWar"},
                             {"games", " GameOld ,GameNew,, "},
                             {"usedBy", ""}});
    // 256 x 192 pixels: the column starts at 110 x 192 / 256.
    addGunSpecSection(row("KaloGun", "Testgun"), box);

    // The spacing can be followed from the top: heading at 82.5, rule 3 lower at 85.5, first row 2
    // below that at 87.5, then 3 for each row. The second designer takes a row of its own at 90.5
    // with an empty label, hence the name _Value. After the last row at 102.5 the next heading
    // follows 10 lower, at 112.5. Second War precedes Tenth War because "2" is greater than "10"
    // as text; by number, greatest first, they would be swapped.
    const std::vector<Line> expected = {
        {"time_remaining", "Origin", "82.500000%PTUW"},
        {"break", "", "85.500000%PTUW"},
        {"Designers_Label", "Designers", "87.500000%PTUW"},
        {"Designers_Value", "Ann Lee", "87.500000%PTUW"},
        {"_Value", "Bob Roe", "90.500000%PTUW"},
        {"Service Start_Label", "Service Start", "93.500000%PTUW"},
        {"Prod Start Year_Label", "Prod Start Year", "96.500000%PTUW"},
        {"Prod Start Year_Value", "1948", "96.500000%PTUW"},
        {"Country of Origin_Label", "Country of Origin", "99.500000%PTUW"},
        {"Country of Origin_Value", "Soviet Union", "99.500000%PTUW"},
        {"Manufacturer_Label", "Manufacturer", "102.500000%PTUW"},
        {"Manufacturer_Value", "Acme Works", "102.500000%PTUW"},
        {"time_remaining", "Specifications", "112.500000%PTUW"},
        {"break", "", "115.500000%PTUW"},
        {"Name_Label", "Name", "117.500000%PTUW"},
        {"Name_Value", "Testgun", "117.500000%PTUW"},
        {"Caliber_Label", "Caliber", "120.500000%PTUW"},
        {"Caliber_Value", "5.56x45mm", "120.500000%PTUW"},
        {"Type_Label", "Type", "123.500000%PTUW"},
        {"Type_Value", "Mythical", "123.500000%PTUW"},
        {"Length (mm)_Label", "Length (mm)", "126.500000%PTUW"},
        {"Length (mm)_Value", "1200", "126.500000%PTUW"},
        {"Barrel Length (mm)_Label", "Barrel Length (mm)", "129.500000%PTUW"},
        {"Barrel Length (mm)_Value", "7.62", "129.500000%PTUW"},
        {"Feed System_Label", "Feed System", "132.500000%PTUW"},
        {"Feed System_Value", "Legendary", "132.500000%PTUW"},
        {"Action_Label", "Action", "135.500000%PTUW"},
        {"Action_Value", "Gas-operated, rotating bolt", "135.500000%PTUW"},
        {"time_remaining", "Used in Wars", "145.500000%PTUW"},
        {"break", "", "148.500000%PTUW"},
        {"Second War_Label", "Second War", "150.500000%PTUW"},
        {"Second War_Value", "1955-1975", "150.500000%PTUW"},
        {"Tenth War_Label", "Tenth War", "153.500000%PTUW"},
        {"Tenth War_Value", "1939-1945", "153.500000%PTUW"},
        {"time_remaining", "Appears in Games", "163.500000%PTUW"},
        {"break", "", "166.500000%PTUW"},
        {"New Game_Label", "New Game", "168.500000%PTUW"},
        {"New Game_Value", "2004", "168.500000%PTUW"},
        {"Old Game_Label", "Old Game", "171.500000%PTUW"},
        {"Old Game_Value", "2001", "171.500000%PTUW"},
        {"time_remaining", "Wikipedia", "181.500000%PTUW"},
        {"break", "", "184.500000%PTUW"},
        {"wiki", "OPEN WIKI", "190.500000%PTUW"},
        {"break", "", "194.500000%PTUW"},
    };
    EXPECT_EQ(lines(*box), expected);

    // Only the five named rarities take their colour; Mythical keeps the label's.
    const auto legendary = named(*box, "Feed System_Value");
    const auto mythical = named(*box, "Type_Value");
    const auto plain = named(*box, "Name_Value");
    ASSERT_TRUE(legendary && mythical && plain);
    // Legendary is the last of the five named rarities, so its colour has index 4.
    EXPECT_EQ(legendary->getColor(), KaloRarity::RarityColors[4]);
    EXPECT_EQ(mythical->getColor(), plain->getColor());
    // Gives the check before it its meaning: as the plain colour differs from entry 5, Mythical
    // cannot have taken that entry unnoticed.
    EXPECT_NE(plain->getColor(), KaloRarity::RarityColors[5]);

    // The last rule is built but not drawn; every other rule is.
    const std::vector<std::shared_ptr<NodeBase>>& children = box->getChildren();
    // Must be fatal, since back() on an empty vector is undefined.
    ASSERT_FALSE(children.empty());
    EXPECT_FALSE(children.back()->getRenderEnabled());
    // Stops one short of the end to leave out the hidden rule; adding to i avoids subtracting from
    // an unsigned size.
    for (std::size_t i = 0; i + 1 < children.size(); ++i)
        EXPECT_TRUE(children[i]->getRenderEnabled()) << children[i]->getName();

    // The wiki button asks its screen for the wiki.
    const auto wiki = named(*box, "wiki");
    ASSERT_TRUE(wiki);
    EXPECT_EQ(wiki->getNodeData()["TouchHandler"], "Delegate('wikiButtonTapped')");
    // Its size is kept as an expression for the label under it to resolve.
    EXPECT_EQ(std::dynamic_pointer_cast<NodeButton>(wiki)->getFontSize(), "28%PSH");
}

// Two results are watched throughout: the nodes added and how far y moved. They can differ, as a
// pair of empty texts takes up a row without making a node.
TEST_F(GunDetailsColumnTest, PairsListsAndMissingColumnsAddOnlyWhatTheyHave)
{
    struct Case {
        std::vector<std::string> texts;
        std::size_t nodes;
        float endY;
    };
    // Texts are used in pairs and a leftover one is dropped: three texts give one label, one value
    // and a single step from 10 to 13, while "Alone" gives nothing.
    for (const Case& c : std::vector<Case>{{{}, 0, 10.0f},
                                           {{"Alone"}, 0, 10.0f},
                                           {{"Label", "Value", "Odd"}, 2, 13.0f},
                                           {{"", ""}, 0, 13.0f}}) {
        SCOPED_TRACE(c.texts.size());
        // A new parent for each case keeps the child count from including nodes of the case
        // before.
        box = freshBox();
        float y = 10.0f;
        addGunSpecLabelValueRows(c.texts, y, box);
        EXPECT_EQ(box->getChildren().size(), c.nodes);
        EXPECT_FLOAT_EQ(y, c.endY);
    }

    // A row without the column, and one whose keys all lack abbreviations: no section, y stays.
    box = freshBox();
    putSignedGun("Bare", {{"wars", "NoSuchWar, Nor This"}});
    const ZPRow bare = row("KaloGun", "Bare");
    // Built in memory with nothing but a key, so the other columns are absent, unlike the stored
    // row, where they exist but are NULL.
    ZPRow noColumns("KaloGun", {{"key", "Bare"}});
    float y = 20.0f;
    addGunSpecList(y, "Used in Wars", bare, "wars", true, box);
    addGunSpecList(y, "Used By Countries", noColumns, "usedBy", false, box);
    addGunSpecRows(GunDetailTables::detailRows(), y, noColumns, box);
    EXPECT_TRUE(box->getChildren().empty());
    EXPECT_FLOAT_EQ(y, 20.0f);
    // A missing column yields no lists at all, which differs from the two empty lists returned
    // when the column has keys but none can be looked up.
    EXPECT_TRUE(getGunSpecListEntries(noColumns, "wars", true).empty());
    // Without a look-up the keys come back twice; with one, keys without a row are left out.
    using Lists = std::vector<std::vector<std::string>>;
    // The first inner list supplies the labels and the second the values, matched by index.
    EXPECT_EQ(getGunSpecListEntries(bare, "wars", false),
              (Lists{{"NoSuchWar", "Nor This"}, {"NoSuchWar", "Nor This"}}));
    EXPECT_EQ(getGunSpecListEntries(bare, "wars", true), (Lists{{}, {}}));

    // Columns the store holds as SQL NULL have no line: of the stored row only its name shows.
    box = freshBox();
    // y has moved on from here, which does no harm because the remaining checks look only at nodes
    // and lists.
    addGunSpecRows(GunDetailTables::detailRows(), y, bare, box);
    ASSERT_EQ(box->getChildren().size(), 2u);
    EXPECT_EQ(box->getChildren()[0]->getName(), "Name_Label");
    EXPECT_EQ(std::dynamic_pointer_cast<NodeTextLabel>(box->getChildren()[1])->getText(), "Bare");
    EXPECT_TRUE(getGunSpecListEntries(bare, "usedBy", false).empty());

    // An action key without an abbreviation row shows the key itself.
    box = freshBox();
    putSignedGun("Keyed", {{"action", "Lever"}});
    // Unlike the lists, which leave out a key they cannot look up, a single action falls back to
    // its key, so the line is not lost.
    addGunSpecRows({{"Action", "action"}}, y, row("KaloGun", "Keyed"), box);
    ASSERT_EQ(box->getChildren().size(), 2u);
    EXPECT_EQ(std::dynamic_pointer_cast<NodeTextLabel>(box->getChildren()[1])->getText(), "Lever");
}

} // namespace gun_details_column_test
