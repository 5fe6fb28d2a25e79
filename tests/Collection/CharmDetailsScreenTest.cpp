// The charm details screen with the bundled demo charm: the refusals that open nothing and
// leave no spinner, the labels, the charm hung in its own node tree, the poke every 3.5 s and
// at a tap on the virtual clock, and the tree released on hiding while the timer goes on.

#include "../Cards/CardScreensKit.h"

#include <string>
#include <vector>

#include "Collection/CharmDetailsScreen.h"
#include "Common/KaloConstants.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/ZPNodeController.h"
#include "Widgets/NodeTextLabel.h"

namespace charm_details_test {

class CharmDetailsScreenTest : public card_screens_kit::CardScreensScene {
protected:
    static void putCharmCard(const std::string& key, const std::string& rarity, const std::string& item = "DemoCharm",
                             const std::string& type = "KaloAttachment")
    {
        putCard(key, {{"itemType", type}, {"itemKey", item}, {"rarity", rarity}});
    }
    static std::string labelText(const std::string& name)
    {
        auto label = std::dynamic_pointer_cast<NodeTextLabel>(CharmDetailsScreen::screen()->nodeNamed(name, false, nullptr));
        return label ? label->getText() : "<none>";
    }
};

}  // namespace charm_details_test

using namespace charm_details_test;

TEST_F(CharmDetailsScreenTest, CardsThatAreNoUsableCharmsOpenNothingAndLeaveNoSpinner)
{
    putCharmCard("GunCard", "2", "AK-47", "KaloGun");
    putCharmCard("TooRare", "6");
    putCharmCard("Negative", "-1");
    putCharmCard("Wordy", "rare");
    putCharmCard("Lost", "2", "NoSuchCharm");
    struct Case {
        const char* card;
        const char* message;
    };
    const int spinners = spinnerCount();
    for (const Case& c : {Case{"Missing", "Unable to find card"}, Case{"GunCard", "Card specified is not a charm card"},
                          Case{"TooRare", "Invalid Rarity in Charm Card"}, Case{"Negative", "Invalid Rarity in Charm Card"},
                          Case{"Wordy", "Invalid Rarity in Charm Card"}, Case{"Lost", "Unable to find attachment"}}) {
        SCOPED_TRACE(c.card);
        services.messageBox->shown.clear();
        CharmDetailsScreen::showScreenForCharmCardKey(c.card);
        settle();
        ASSERT_EQ(services.messageBox->shown.size(), 1u);
        EXPECT_EQ(services.messageBox->shown[0].title.value_or(""), "Error");
        EXPECT_EQ(services.messageBox->shown[0].message.value_or(""), c.message);
        EXPECT_EQ(spinnerCount(), spinners);
        EXPECT_FALSE(shown("CharmDetailsScreen"));
    }
}

// The mythical demo charm: its name and "Mythical Charm" in the sixth rarity colour, the charm
// under the mount of its own tree; the first poke 0.75 s after the screen starts advancing,
// then one every 3.5 s, a tap pokes at once; hiding releases the tree, the timer and camera
// stay for the next opening.
TEST_F(CharmDetailsScreenTest, TheCharmHangsInItsOwnTreeAndIsPokedOnTimeAndAtATap)
{
    putCharmCard("DemoCharmCard", "5");
    const int spinners = spinnerCount();
    CharmDetailsScreen* screen = CharmDetailsScreen::screen();
    EXPECT_FLOAT_EQ(screen->pokeTimer, 2.75f);
    const std::shared_ptr<ZPOpenGLTransformation> camera = screen->charmTransform;
    CharmDetailsScreen::showScreenForCharmCardKey("DemoCharmCard");
    ASSERT_TRUE(shown("CharmDetailsScreen"));
    EXPECT_EQ(spinnerCount(), spinners);
    EXPECT_EQ(labelText("Charm_Label"), "Lucky Dice");
    EXPECT_EQ(labelText("Rarity_Label"), "Mythical Charm");
    auto rarity = std::dynamic_pointer_cast<NodeTextLabel>(screen->nodeNamed("Rarity_Label", false, nullptr));
    ASSERT_TRUE(rarity);
    EXPECT_EQ(rarity->getColor().x, KaloRarity::RarityColors[5].x);
    EXPECT_EQ(rarity->getColor().z, KaloRarity::RarityColors[5].z);
    ASSERT_TRUE(screen->charmController);
    const auto root = screen->charmController->getRootNode();
    const auto mount = root->getFirstDescendantMatching("", "", "", "MountPoint", "", "");
    ASSERT_TRUE(mount);
    const auto swing = mount->getFirstDescendantMatching("", "", "", "CharmSwing", "", "");
    ASSERT_TRUE(swing) << "the charm hangs under the mount";

    // Frames of 1/60 s: the timer crosses 3.5 after 0.75 s of advancing, then every 3.5 s.
    std::vector<float> pokesAt;
    float advanced = 0.0f;
    float last = screen->pokeTimer;
    bool swung = false;
    for (int i = 0; i < 60 * 5; ++i) {
        frame();
        advanced += 1.0f / 60.0f;
        if (screen->pokeTimer < last)
            pokesAt.push_back(advanced);
        last = screen->pokeTimer;
        swung = swung || swing->getTransformation().rotation.z != 0.0f;
    }
    ASSERT_EQ(pokesAt.size(), 2u);
    EXPECT_NEAR(pokesAt[1] - pokesAt[0], 3.5f, 1.5f / 60.0f);
    EXPECT_LE(pokesAt[0], 0.75f + 2.0f / 60.0f) << "the first poke soon after the screen starts advancing";
    EXPECT_TRUE(swung) << "the poke reached the charm's reactor";

    frames(30);
    EXPECT_TRUE(activity(screen, "charmTapped"));
    EXPECT_FLOAT_EQ(screen->pokeTimer, 0.0f);
    frames(6);
    const float leftOver = screen->pokeTimer;
    EXPECT_TRUE(activity(screen, "backButtonTapped"));
    settle();
    EXPECT_FALSE(shown("CharmDetailsScreen"));
    EXPECT_FALSE(screen->charmController) << "released when hidden";
    const float hiddenAt = screen->pokeTimer;
    EXPECT_GE(hiddenAt, leftOver);
    frames(60);
    EXPECT_FLOAT_EQ(screen->pokeTimer, hiddenAt) << "no time passes while hidden";

    CharmDetailsScreen::showScreenForCharmCardKey("DemoCharmCard");
    ASSERT_TRUE(shown("CharmDetailsScreen"));
    EXPECT_TRUE(screen->charmController) << "built again";
    EXPECT_EQ(screen->charmTransform, camera);
    EXPECT_FALSE(activity(screen, "somethingElse"));
}
