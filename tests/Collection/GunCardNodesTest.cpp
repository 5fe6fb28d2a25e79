// Gun cards built in code on the headless surface: one card per state with its node tree and
// drawn colours, the refresh of a cloned cell, the rarity badge, the medal stars, the choice of
// picture and its size, and what happens with missing parents, rows and numbers.

#include <cmath>
#include <functional>

#include "Collection/GunCardNodes.h"
#include "Collection/GunCardPreviews.h"
#include "Collection/KaloCard.h"
#include "Screens/ZPScreenManager.h"
#include "GunCardTestKit.h"
#include "Items/NodePreview.h"
#include "Items/ZPItem.h"
#include "Skinning/ZPPreviewManager.h"
#include "Widgets/NodeTextLabel.h"

namespace gun_card_nodes_test {

using gun_card_kit::GunCardScene;
using gun_card_kit::RGBA;
using nlohmann::json;

constexpr RGBA kGreen{0, 220, 0, 255};
constexpr RGBA kBlue{0, 0, 220, 255};
constexpr RGBA kYellow{220, 220, 0, 255};

class GunCardNodesTest : public GunCardScene {
protected:
    void SetUp() override
    {
        GunCardScene::SetUp();
        if (HasFatalFailure())
            return;
        putGun("Owned", "3");
        putOwned("Owned");
        putOwnedCard("Owned", "2");
        putGun("Unowned", "5");
        putGun("Retired", "2", "0");
        putGun("BadVersion", "v2");
        putGun("Beta", "7beta");
        putAnnounced("Announced", "0", ".");
        putAnnounced("Teaser", "1", "Unowned");
        putAnnounced("AlmostTeaser", "true", "Unowned");
        putAnnounced("Linked", "0", "Unowned");
        putAnnounced("NoLink", "0", "");
        putAnnounced("Stranger", "0", "Elsewhere");
        putAnnounced("Shelved", "0", "Retired");
        KaloCardManager::sharedManager()->startup();
        servePicture("KaloGun+Owned+FactoryPreviewV3.png", kGreen);
        servePicture("KaloGun+Unowned+FactoryPreviewV5.png", kBlue);
        servePicture("MISSING-CardPreview.png", kYellow);
    }

    std::shared_ptr<NodeBase> card(const std::string& key, bool stars = true, const std::string& info = "NEW")
    {
        return createGunCardForKey(key, "LargeCard", 0, stars, key, info, json::parse("[0, 0, 0]"), host);
    }

    static std::vector<std::string> childNames(NodeBase& node)
    {
        std::vector<std::string> names;
        for (const std::shared_ptr<NodeBase>& part : node.getChildren())
            names.push_back(part->getName());
        return names;
    }
};

} // namespace gun_card_nodes_test

using namespace gun_card_nodes_test;

TEST_F(GunCardNodesTest, EachStateBuildsItsTreeAndDrawsItsColours)
{
    struct Case {
        const char* key;
        bool stars;
        const char* picture;
        RGBA background;  // inside the card, clear of the other parts
        RGBA frame;
        RGBA tray;
        bool reported;
    };
    // Not owned, not released and invalid cards have a background of alpha 0: the black behind shows.
    const Case cases[] = {
        {"Owned", true, "KaloGun+Owned+FactoryPreviewV3.png", {255, 255, 255, 255}, {153, 153, 153, 255},
         {128, 128, 128, 255}, false},
        {"Unowned", false, "KaloGun+Unowned+FactoryPreviewV5.png", {0, 0, 0, 255}, {51, 51, 51, 255},
         {51, 51, 51, 255}, false},
        {"Announced", false, "MISSING-CardPreview.png", {0, 0, 0, 255}, {161, 26, 26, 255}, {161, 26, 26, 255}, false},
        {"Nope", false, "MISSING-CardPreview.png", {0, 0, 0, 255}, {161, 26, 26, 255}, {161, 26, 26, 255}, true},
    };
    const float previewWidth = ZPPreviewManager::sharedManager()->getPreviewSizeForType("LargeCard").width;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        std::shared_ptr<NodeBase> back;
        const std::string log = zptest::capturedStdout([&] { back = card(c.key); });
        ASSERT_TRUE(back);
        EXPECT_EQ(log.find("Invalid key passed for card creation: " + std::string(c.key)) != std::string::npos,
                  c.reported)
            << log;
        EXPECT_EQ(back->getName(), "CardBack");
        EXPECT_EQ(back->getParent().lock(), host);
        EXPECT_EQ(back->getSpriteMapResourceID().rfind("KaloMenu+GunCardSmall+", 0), 0u) << back->getSpriteMapResourceID();
        const float scale = previewWidth / 1.0f / 503.1035f;
        EXPECT_FLOAT_EQ(back->getTransformation().scale.x, scale);
        EXPECT_FLOAT_EQ(back->getTransformation().scale.y, scale);

        std::vector<std::string> expected = {"PreviewFrame", "Triangle", "PreviewImage", "NameLabel"};
        if (c.stars)
            expected.insert(expected.end(), {"Star1", "Star2", "Star3", "Star4"});
        expected.push_back("BottomTray");
        EXPECT_EQ(childNames(*back), expected);
        EXPECT_FALSE(child(*back, "Triangle")->getRenderEnabled()) << "hidden until a refresh";
        EXPECT_EQ(webImageFile(child(*back, "PreviewImage")), c.picture);
        auto name = std::dynamic_pointer_cast<NodeTextLabel>(child(*back, "NameLabel"));
        ASSERT_TRUE(name);
        EXPECT_EQ(name->getText(), c.key);
        const std::shared_ptr<NodeBase> tray = child(*back, "BottomTray");
        auto info = std::dynamic_pointer_cast<NodeTextLabel>(child(*tray, "InfoLabel"));
        ASSERT_TRUE(info);
        EXPECT_EQ(info->getText(), "NEW");
        EXPECT_FLOAT_EQ(child(*back, "PreviewImage")->getColor().w, std::string(c.key) == "Owned" ? 1.0f : 0.5f);

        ASSERT_TRUE(framesUntilPicturesShow(*back));
        frame();
        // The card is 503 x 400 sprite units at this scale; its frame runs along the edge.
        const float halfWidth = 503.0f * scale / 2.0f;
        EXPECT_TRUE(drawnAs(-halfWidth + 3.0f, 20.0f, c.frame));
        EXPECT_TRUE(drawnAs(-halfWidth + 30.0f, 40.0f, c.background));
        // The tray sits on the lower edge, 74 % of the card wide.
        EXPECT_TRUE(drawnAs(-0.3f * 503.0f * scale, -400.0f * scale * 0.49f + 4.0f, c.tray));
        // The placeholder (drawn with the plain shader) shows at half strength on the clear
        // background; the factory pictures need the lights the app sets up.
        if (std::string(c.picture) == "MISSING-CardPreview.png") {
            EXPECT_TRUE(drawnAs(0.0f, -4.0f, {110, 110, 0, 255}));
        }
        back->setParent(std::weak_ptr<NodeBase>());
    }
}

TEST_F(GunCardNodesTest, WithoutInformationThereIsNoTrayAndTheColoursSkipIt)
{
    const std::shared_ptr<NodeBase> back = card("Unowned", false, "");
    ASSERT_TRUE(back);
    EXPECT_FALSE(child(*back, "BottomTray"));
    EXPECT_EQ(childNames(*back), (std::vector<std::string>{"PreviewFrame", "Triangle", "PreviewImage", "NameLabel"}));
}

TEST_F(GunCardNodesTest, ACellRefreshKeepsOnePreviewAndFollowsTheGunsState)
{
    // A cloned cell as the collection screen lists it: viewer cell, background, frame, tray,
    // information label, name label, badge.
    const std::shared_ptr<NodeBase> back = createCardBack("CollectionSmallV2", json::parse("[0, 0, 0]"), host);
    ASSERT_TRUE(back);
    const std::shared_ptr<NodeBase> frameNode = createCardFrame(back);
    const std::shared_ptr<NodeBase> badge = createRarityBadge(back);
    const std::shared_ptr<NodeTextLabel> name = createNameLabel("", back);
    const std::shared_ptr<NodeBase> tray = createBottomTray("", back);
    const auto info = std::dynamic_pointer_cast<NodeTextLabel>(child(*tray, "InfoLabel"));
    ASSERT_TRUE(info);
    std::vector<std::shared_ptr<NodeBase>> cell = {host, back, frameNode, tray, info, name, badge};
    rarities->rarities = {{"Owned", 3}, {"Unowned", 0}};

    auto previews = [&] {
        int count = 0;
        for (const std::shared_ptr<NodeBase>& part : back->getChildren())
            count += part->getName() == "PreviewImage";
        return count;
    };
    struct Case {
        const char* key;
        bool badgeAsked;
        const char* picture;
        bool badgeShown;
        const char* badgeSprite;
        zcore::Vec4 frameColour;
        float backgroundAlpha;
        float previewAlpha;
    };
    const zcore::Vec4 grey(0.6f, 0.6f, 0.6f, 1.0f), dark(0.2f, 0.2f, 0.2f, 1.0f), red(0.63f, 0.1f, 0.1f, 1.0f);
    // An owned card's tray is darker than its frame; the other states tint both alike.
    const zcore::Vec4 ownedTray(0.5f, 0.5f, 0.5f, 1.0f);
    const Case cases[] = {
        // The first refresh adds the preview as the eighth entry; later ones replace it.
        {"Owned", true, "KaloGun+Owned+FactoryPreviewV3.png", true, "epic_card", grey, 1.0f, 1.0f},
        {"Unowned", true, "KaloGun+Unowned+FactoryPreviewV5.png", true, "common_card", dark, 0.0f, 0.5f},
        {"Announced", true, "MISSING-CardPreview.png", false, nullptr, red, 0.0f, 0.5f},
        {"Owned", false, "KaloGun+Owned+FactoryPreviewV3.png", false, nullptr, grey, 1.0f, 1.0f},
        {"Nope", true, "MISSING-CardPreview.png", false, nullptr, red, 0.0f, 0.5f},
        // A version without a number: the placeholder, and the refill goes on.
        {"BadVersion", true, "MISSING-CardPreview.png", false, nullptr, dark, 0.0f, 0.5f},
    };
    std::shared_ptr<NodeBase> previous;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const std::string log = zptest::capturedStdout([&] {
            updateGunCardForKey(c.key, "CollectionSmallV2", 0, c.badgeAsked, std::string("Name of ") + c.key,
                                "12 / 40", cell);
        });
        EXPECT_EQ(log.find("Invalid key passed for card creation: Nope") != std::string::npos,
                  std::string(c.key) == "Nope");
        ASSERT_EQ(cell.size(), 8u);
        EXPECT_EQ(cell[7]->getParent().lock(), back);
        EXPECT_EQ(webImageFile(cell[7]), c.picture);
        EXPECT_EQ(previews(), 1) << "the cell shows exactly one preview";
        if (previous) {
            EXPECT_NE(previous, cell[7]);
            EXPECT_TRUE(previous->getParent().expired()) << "the old preview is detached";
        }
        previous = cell[7];
        EXPECT_EQ(badge->getRenderEnabled(), c.badgeShown);
        if (c.badgeSprite) {
            EXPECT_EQ(badge->getSprite(), c.badgeSprite);
        }
        EXPECT_EQ(name->getText(), std::string("Name of ") + c.key);
        EXPECT_EQ(info->getText(), "12 / 40");
        EXPECT_EQ(frameNode->getColor(), c.frameColour);
        EXPECT_EQ(tray->getColor(), c.frameColour == grey ? ownedTray : c.frameColour);
        EXPECT_FLOAT_EQ(back->getColor().w, c.backgroundAlpha);
        EXPECT_FLOAT_EQ(cell[7]->getColor().w, c.previewAlpha);
    }

    // Missing labels are skipped; the preview still lands as the eighth entry.
    std::vector<std::shared_ptr<NodeBase>> sparse = {nullptr, back, nullptr, nullptr, nullptr, nullptr, nullptr};
    updateGunCardForKey("Unowned", "CollectionSmallV2", 0, true, "x", "y", sparse);
    ASSERT_EQ(sparse.size(), 8u);
    EXPECT_EQ(webImageFile(sparse[7]), "KaloGun+Unowned+FactoryPreviewV5.png");
}

TEST_F(GunCardNodesTest, TheStarsFollowTheMedalOfTheOwnedCard)
{
    struct Case {
        const char* medal;  // nullptr: no owned-card row
        std::vector<std::string> sprites;
        bool logged;
    };
    const std::string g = "goldStar", i = "goldStarInlay";
    const Case cases[] = {
        {"2", {g, g, i, i}, false},  {"0", {i, i, i, i}, false}, {"4", {g, g, g, g}, false},
        {"9", {g, g, g, g}, false},  {"1", {g, i, i, i}, false}, {"gold", {i, i, i, i}, true},
        {nullptr, {}, false},
    };
    const char* const places[] = {"39.5%PL", "46.5%PL", "46.5%PR", "39.5%PR"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.medal ? c.medal : "no row");
        const std::string gun = c.medal ? "Owned" : "Unowned";
        if (c.medal)
            putOwnedCard(gun, c.medal);
        const std::shared_ptr<NodeBase> back = createCardBack("LargeCard", json::parse("[0, 0, 0]"), host);
        const std::string log = zptest::capturedStdout([&] { createMedalStars(gun, back); });
        EXPECT_EQ(log.find("has no number in medal") != std::string::npos, c.logged) << log;
        std::vector<std::string> sprites;
        for (const std::shared_ptr<NodeBase>& star : back->getChildren()) {
            EXPECT_EQ(star->getName(), "Star" + std::to_string(sprites.size() + 1));
            EXPECT_EQ(star->getNodeData()["Transformation"]["Position"]["X"], places[sprites.size() % 4]);
            sprites.push_back(star->getSprite());
        }
        EXPECT_EQ(sprites, c.sprites);
        back->setParent(std::weak_ptr<NodeBase>());
    }
}

TEST_F(GunCardNodesTest, ThePictureIsTheDesignTheFactoryPictureOrTheAnnouncedGunsOwn)
{
    // A customised active design of the unowned gun.
    const auto design = std::make_shared<ZPItem>(
        json::parse(R"({"T": "KaloGun", "K": "Unowned", "N": "Desert",
                        "M": [{"MN": "", "MT": 2, "N": "FireSelector", "ST": 1}]})"),
        nullptr);
    ASSERT_FALSE(design->isFactoryLoadout());
    KaloCardManager::sharedManager()->getCardForKey("Unowned")->saveItemToActiveLoadout(design);

    struct Case {
        const char* key;
        int showActiveLoadout;
        const char* picture;  // the web image's file, "(none)" for no web image
        bool logged;
    };
    const Case cases[] = {
        {"Owned", 0, "KaloGun+Owned+FactoryPreviewV3.png", false},
        // The design equals the factory look: the factory picture.
        {"Owned", 1, "KaloGun+Owned+FactoryPreviewV3.png", false},
        {"Unowned", 0, "KaloGun+Unowned+FactoryPreviewV5.png", false},
        // "hasPreview" "1" wins over the link.
        {"Teaser", 1, "Teaser-CardPreview.png", false},
        // Only exactly "1" counts.
        {"AlmostTeaser", 0, "KaloGun+Unowned+FactoryPreviewV5.png", false},
        // A linked catalogue gun shows its factory picture, never its design.
        {"Linked", 1, "KaloGun+Unowned+FactoryPreviewV5.png", false},
        {"Announced", 0, "MISSING-CardPreview.png", false},
        {"NoLink", 0, "MISSING-CardPreview.png", false},
        {"Stranger", 0, "Elsewhere-CardPreview.png", false},
        // Linked to a gun whose row is not usable: no card, so no preview at all.
        {"Shelved", 0, "(none)", false},
        {"Beta", 0, "KaloGun+Beta+FactoryPreviewV7.png", false},
        // No number at all: the placeholder, reported, nothing thrown.
        {"BadVersion", 0, "MISSING-CardPreview.png", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const GunCardState state = getGunStateForCardKey(c.key);
        ASSERT_TRUE(state.isValid);
        std::shared_ptr<NodeBase> preview;
        const std::string log = zptest::capturedStdout([&] {
            preview = createPreviewForCard(c.key, "LargeCard", c.showActiveLoadout, state.isReleased,
                                           state.announcedRow, host);
        });
        EXPECT_EQ(webImageFile(preview), c.picture);
        EXPECT_EQ(log.find("createWebOrGunPreviewForCard: BadVersion has no number in versionAvailable (\"v2\")") !=
                      std::string::npos,
                  c.logged)
            << log;
        if (preview) {
            EXPECT_EQ(preview->getName(), "PreviewImage");
            preview->setParent(std::weak_ptr<NodeBase>());
        }
    }

    // The design itself, as a preview node named after the gun, filed under the active loadout.
    const std::shared_ptr<NodeBase> node = createWebOrGunPreviewForCard("Unowned", 1, "LargeCard", host);
    auto preview = std::dynamic_pointer_cast<NodePreview>(node);
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->getName(), "UnownedPreview");
    EXPECT_EQ(preview->getParent().lock(), host);
    ASSERT_TRUE(preview->getItem());
    EXPECT_TRUE(*preview->getItem() == *design);
    EXPECT_EQ(preview->getNodeData()["Transformation"]["Position"], json::parse(R"([0, "44%PB", "6.5%PW"])"));
}

TEST_F(GunCardNodesTest, PicturesTakeTheirShareOfTheParentsSpriteWidth)
{
    const auto parent = ZPNodeFactory::createAndLoad<NodeBase>("Parent", host, json::parse(R"({"Dimensions": [400, 200]})"));
    ASSERT_FLOAT_EQ(parent->getSpriteSize().width, 400.0f);
    struct Case {
        std::shared_ptr<NodeWebImage> image;
        float width;
        const char* shader;
        std::string url;
    };
    const std::string web = server.url("/web/");
    const Case cases[] = {
        {createFactoryGunWebImageForKey("Owned", 12, parent), 98.0f, "Standard",
         web + "KaloGun+Owned+FactoryPreviewV12.png"},
        {createCardPreviewWebImageForKey("Teaser", parent), 88.0f, "Basic", web + "Teaser-CardPreview.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shader);
        ASSERT_TRUE(c.image);
        EXPECT_EQ(c.image->getName(), "PreviewImage");
        EXPECT_EQ(c.image->getImageURL(), c.url);
        EXPECT_EQ(c.image->getShaderName(), c.shader);
        const json& data = c.image->getNodeData();
        ASSERT_TRUE(data["Dimensions"].is_array());
        EXPECT_FLOAT_EQ(data["Dimensions"][0].get<float>(), c.width);
        EXPECT_FLOAT_EQ(data["Dimensions"][1].get<float>(), c.width * 0.5f);
        // Worked out in float, as the picture's density is.
        const float ppm = 333.33334f / c.width * 0.096f;
        EXPECT_EQ(c.image->getImagePPM(), ppm);
        EXPECT_EQ(data["Transformation"]["Position"], json::parse(R"([0, "48%PB", "6.5%PW"])"));
    }
}

// A factory picture as a screen draws it: lit by "Standard" with the lights and colour terms
// of the game's own GL set-up and pre-render step, under a screen's camera (1500 units high,
// about 1600 in front). With a flat normal map facing the viewer it shows its own colour; while
// the light directions overflowed at medium precision only the ambient tenth came through.
TEST_F(GunCardNodesTest, AFactoryPictureLitOnAScreenShowsItsOwnColour)
{
    const RGBA own{60, 200, 140, 255};
    servePicture("KaloGun+Lit+FactoryPreviewV4.png", own, {128, 128, 255, 255});
    AppDelegate game;
    zptest::capturedStdout([&] { game.setupInitialOpenGLState(); });
    game.setScreenPreRenderBlock();
    camera = std::make_shared<ZPOpenGLTransformation>(zcore::Rect(0, 0, 0, 1500), 0.0f, 0.0f, false, false);
    camera->setViewportSize(zcore::Size(static_cast<float>(kWidth), static_cast<float>(kHeight)));
    controller->setTransform(camera);
    const auto cell = ZPNodeFactory::createAndLoad<NodeBase>("Cell", host, json::parse(R"({"Dimensions": [1000, 500]})"));
    ASSERT_TRUE(createFactoryGunWebImageForKey("Lit", 4, cell));

    ZPScreenManager::sharedManager()->manuallyRunPreRenderBlock();
    ASSERT_TRUE(framesUntilPicturesShow(*cell));
    ZPScreenManager::sharedManager()->manuallyRunPreRenderBlock();
    frame();
    // Each channel between nine tenths of its own and a quarter more plus the highlight.
    int lit = 0;
    int dark = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const RGBA drawn = gl->pixel(x, y);
            bool near = true;
            for (std::size_t c = 0; c < 3; ++c)
                near = near && drawn[c] >= own[c] * 9 / 10 && drawn[c] <= std::min(255, own[c] * 5 / 4 + 30);
            lit += near ? 1 : 0;
            dark += drawn[1] > 5 && drawn[1] < 40 && drawn[0] < 15 ? 1 : 0;
        }
    // The picture covers about 210 pixels of the surface.
    EXPECT_GT(lit, 150) << "pixels in the picture's own colour";
    EXPECT_EQ(dark, 0) << "pixels at about a tenth of it";
}

TEST_F(GunCardNodesTest, GoneParentsAndRowsMakeNothingOrTheFallbackPicture)
{
    // A card whose catalogue row went away after the cards were loaded: the "MP5" picture.
    ZPRow gone = store()->getPackageForType("KaloGun", "Unowned");
    ASSERT_TRUE(store()->deleteRow(gone));
    std::shared_ptr<NodeBase> fallback;
    std::string log = zptest::capturedStdout([&] { fallback = createWebOrGunPreviewForCard("Unowned", 0, "LargeCard", host); });
    EXPECT_NE(log.find("Card package not found?"), std::string::npos) << log;
    EXPECT_EQ(webImageFile(fallback), "KaloGun+MP5+FactoryPreviewV1.png");

    // A gun without a card (not in the catalogue when the cards were loaded): no picture.
    EXPECT_FALSE(createWebOrGunPreviewForCard("Elsewhere", 0, "LargeCard", host));

    std::weak_ptr<NodeBase> expired;
    {
        auto temporary = ZPNodeFactory::createAndLoad<NodeBase>("Temporary", host, json::object());
        expired = temporary;
        temporary->setParent(std::weak_ptr<NodeBase>());
    }
    ASSERT_TRUE(expired.expired());
    struct Case {
        const char* name;
        std::function<bool()> makesNothing;
        const char* message;  // nullptr: made silently
    };
    const Case cases[] = {
        {"back", [&] { return !createCardBack("LargeCard", json::parse("[0, 0, 0]"), expired); }, nullptr},
        {"frame", [&] { return !createCardFrame(expired); }, "Bad parent passed in for createCardFrame"},
        {"badge", [&] { return !createRarityBadge(expired); }, "Bad parent passed in for createRarityBadge"},
        {"factory", [&] { return !createFactoryGunWebImageForKey("Owned", 3, expired); },
         "Bad parent passed in for createFactoryGunWebImageForKey"},
        {"card picture", [&] { return !createCardPreviewWebImageForKey("Teaser", expired); }, nullptr},
        {"card", [&] { return !createGunCardForKey("Owned", "LargeCard", 0, true, "n", "i", json::parse("[0, 0, 0]"), expired); },
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool nothing = false;
        log = zptest::capturedStdout([&] { nothing = c.makesNothing(); });
        EXPECT_TRUE(nothing);
        if (c.message) {
            EXPECT_NE(log.find(c.message), std::string::npos) << log;
        } else {
            EXPECT_EQ(log.find("Bad parent"), std::string::npos) << log;
        }
    }

    // A parent outside any node tree has no camera: no card.
    const auto loose = ZPNodeFactory::createAndLoad<NodeBase>("Loose", std::weak_ptr<NodeBase>(), json::object());
    ASSERT_TRUE(loose);
    EXPECT_FALSE(createCardBack("LargeCard", json::parse("[0, 0, 0]"), loose));
    EXPECT_FALSE(createGunCardForKey("Owned", "LargeCard", 0, true, "n", "i", json::parse("[0, 0, 0]"), loose));
    EXPECT_TRUE(loose->getChildren().empty());
}
