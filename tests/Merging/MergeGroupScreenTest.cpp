// The merge group screen over a group package of the test's own on the headless surface, with
// the real screen manager, installer, popups, reward manager and command queue against the
// loopback game server the fixture starts, and merge rows and cards in the real object store.

#include "../Cards/CardScreensKit.h"

#include <string>
#include <vector>

#include "Common/KaloStyleHelper.h"
#include "Crates/KaloRewardManager.h"
#include "Merging/MergeGroupScreen.h"
#include "Screens/ZPDoNotAskAgainPopupScreen.h"
#include "Screens/ZPEasyPopupScreen.h"
#include "TestFiles.h"
#include "Widgets/NodeButton.h"
#include "Widgets/NodeTextLabel.h"

namespace merge_group_screen_test {

using card_screens_kit::Columns;
using card_screens_kit::json;

class MergeGroupScreenTest : public card_screens_kit::CardScreensScene {
protected:
    // A group of three merge rows, each with its label, buttons and badge.
    void addPackages(const std::string& packages) override
    {
        std::string nodes;
        int y = 400;
        for (const char* key : {"Pair", "Triple", "Empty"}) {
            const std::string k = key;
            nodes += "      - {Name: QuantityLabel_" + k + "_0, Type: TextLabel, Text: \"\", FontSize: 40, Position: {X: -400, Y: " +
                     std::to_string(y) + ", Z: 1}}\n";
            for (const std::string& button : {std::string("Merge"), std::string("MergeBulk")})
                nodes += "      - {Name: " + (button == "Merge" ? std::string("MergeButton_") : std::string("MergeBulkButton_")) +
                         k + ", Type: Button, Text: \"" + button + "\", FontSize: 40, NineSprites: [button_TL, button_TC, "
                         "button_TR, button_CL, button_CC, button_CR, button_BL, button_BC, button_BR], NineSpriteWidth: 300, "
                         "NineSpriteHeight: 100, GenerateActivity: " + button + "_" + k + ", Position: {X: " +
                         (button == "Merge" ? "0" : "400") + ", Y: " + std::to_string(y) + ", Z: 1}}\n";
            nodes += "      - Name: MergeBadge_" + k + "\n        Type: Base\n        Position: {X: 0, Y: " +
                     std::to_string(y + 60) + ", Z: 2}\n        Children:\n          - {Name: MergeBadgeText_" + k +
                     ", Type: TextLabel, Text: \"\", FontSize: 30}\n";
            y -= 250;
        }
        zptest::writeFile(packages + "/KaloMergeGroup+TestGroup+Data.yaml",
                          "StartupCluster: Main\nClusters:\n  Main:\n    Nodes:\n" + nodes);
        zptest::writeFile(packages + "/KaloMergeGroup+TestGroup+Package.yaml",
                          "Version: 1\nPixelsPerMillimeter: 1\nRow:\n  name: Test group\n  isActive: yes\n"
                          "  productTarget: 255\n  merges: '[\"Pair\", \"Triple\", \"Empty\"]'\n");
    }

    void putRows(int pairCopies)
    {
        putMerge("Pair", R"([{"Set": "Alpha", "Quantity": 2}])");
        putMerge("Triple", R"([{"Set": "Beta", "Quantity": 3}])");
        putMerge("Empty", R"([{"Set": "Gamma", "Quantity": 1}])");
        putCard("A1", {{"setKey", "Alpha"}});
        putCard("B1", {{"setKey", "Beta"}});
        putCard("B2", {{"setKey", "Beta"}});
        putCard("G1", {{"setKey", "Gamma"}});
        putOwned("A1", std::to_string(pairCopies));
        putOwned("B1", "4");
        putOwned("B2", "3");
    }
    static void putMerge(const std::string& key, const std::string& source)
    {
        put("KaloMerge", {{"key", key}, {"source", source}, {"showNotifications", "1"}, {"prompt", "Pick " + key}});
    }

    MergeGroupScreen* open()
    {
        log += zptest::capturedStdout([&] {
            MergeGroupScreen::downloadAndShow("TestGroup", false);
            settle();
        });
        EXPECT_TRUE(shown("MergeGroupScreen")) << log;
        return MergeGroupScreen::screen();
    }

    static std::string text(ZPScreen* screen, const std::string& name)
    {
        auto label = std::dynamic_pointer_cast<NodeTextLabel>(screen->nodeNamed(name, false, nullptr));
        return label ? label->getText() : "<none>";
    }
    // Whether the button has the inactive look.
    static bool greyed(ZPScreen* screen, const std::string& name)
    {
        auto button = std::dynamic_pointer_cast<NodeButton>(screen->nodeNamed(name, false, nullptr));
        if (!button)
            return false;
        const auto texts = button->getAllDescendantsMatching("NodeTextLabel", "", "", "", "", "");
        return !texts.empty() && texts.front()->getColor() == KaloStyleHelper::ButtonDisabledColor;
    }
    static float offsetX(ZPScreen* screen, const std::string& name)
    {
        std::shared_ptr<NodeBase> node = screen->nodeNamed(name, false, nullptr);
        return node ? node->getTransformation().offset.x : -1.0f;
    }
    static std::string popupTitle()
    {
        return text(ZPEasyPopupScreen::screen(), "TitleLabel");
    }

    std::string log;
};

TEST_F(MergeGroupScreenTest, RowsShowHeldAgainstNeededAndBadgesCountTheBulkMerges)
{
    putRows(21);
    MergeGroupScreen* group = open();
    EXPECT_EQ(group->groupKey, "TestGroup");
    struct Row {
        const char* key;
        const char* quantity;
        bool manualGreyed;
        bool bulkGreyed;
        const char* badge;  // "" when moved out of view
    };
    for (const Row& r : {Row{"Pair", "21/2", false, false, "10"}, Row{"Triple", "7/3", false, true, "1"},
                         Row{"Empty", "0/1", true, true, ""}}) {
        SCOPED_TRACE(r.key);
        const std::string k = r.key;
        EXPECT_EQ(text(group, "QuantityLabel_" + k + "_0"), r.quantity);
        EXPECT_EQ(greyed(group, "MergeButton_" + k), r.manualGreyed);
        EXPECT_EQ(greyed(group, "MergeBulkButton_" + k), r.bulkGreyed);
        if (*r.badge) {
            EXPECT_EQ(offsetX(group, "MergeBadge_" + k), 0.0f);
            EXPECT_EQ(text(group, "MergeBadgeText_" + k), r.badge);
        } else {
            EXPECT_EQ(offsetX(group, "MergeBadge_" + k), 10000.0f);
        }
    }
    EXPECT_TRUE(activity(group, "backButtonTapped"));
    settle();
    EXPECT_FALSE(shown("MergeGroupScreen"));
}

TEST_F(MergeGroupScreenTest, AMergeThatCannotBeMadeSaysWhyAndOpensNothing)
{
    struct Case {
        const char* name;
        int pairCopies;
        const char* activity;
        const char* title;
    };
    for (const Case& c : {Case{"no merge row", 21, "Merge_Missing", "NOT ENOUGH CARD"},
                          Case{"nothing owned", 21, "Merge_Empty", "NOT ENOUGH CARD"},
                          Case{"one bulk merge", 21, "MergeBulk_Triple", "NOT ENOUGH DUPLICATES"},
                          Case{"twenty copies of a pair", 20, "MergeBulk_Pair", "NOT ENOUGH DUPLICATES"}}) {
        SCOPED_TRACE(c.name);
        putRows(c.pairCopies);
        MergeGroupScreen* group = open();
        EXPECT_TRUE(activity(group, c.activity));
        settle();
        ASSERT_TRUE(shown("ZPEasyPopupScreen"));
        EXPECT_EQ(popupTitle(), c.title);
        EXPECT_FALSE(shown("SelectCardsScreen"));
        EXPECT_FALSE(shown("ZPDoNotAskAgainPopupScreen"));
        EXPECT_TRUE(sent("MergeCards").empty());
        ZPScreen::hideAll();
        settle();
    }
}

}  // namespace merge_group_screen_test
