// make_menu_packages <output folder> <menu package type> [<logo folder>]
// Draws the content that the widget nodes name into two bundled packages of the menu type, as
// flat files named by their full resource ID:
//   <menu>+Default    sprites "CheckMark", "CheckBox", the contest overlay's "heart", "heartOutline",
//                     "upArrow", "upArrowOutline", "copy", "report" and "locked", the tutorial's
//                     "1x1" (one white pixel, scaled to
//                     cover areas), "leftArrow", "button", the graph's currency "ruby", the count
//                     badge "Badge" (a red disc), the placeholder face "Avatar" and the rating
//                     stars "star", "starHalf", "starOutline", the collection viewer's scroll
//                     bar "scrub_indicator" (5 x 16), the reward reveal's new-title badge
//                     "newBadge"; the tap sound
//                     "ButtonTouch.wav"
//   <menu>+NineSlice  the slice sets "Button_*", "MainBar_*", the popup's "button_*" and their inactive
//                     look "buttonInactive_*", the season pass tabs' "tab_button_*" and
//                     "tab_buttonInactive_*", the loadouts rows' "BGwhiteBox_*" (TL TC TR CL CC CR BL BC
//                     BR) and
//                     the progress bar parts "ProgressLeft", "ProgressCenter", "ProgressRight",
//                     "ProgressFill"
//   <menu>+MagicOrbControl    the skin orb's sprite "Orb" with its zone map (zone 16), and "OrbTouch.wav"
//   <menu>+ZoomWindowControl  the zoom window's "zoomCrosshair"
//   <menu>+ZPQuickSpinnerScreen  the sheet of the quick spinner's layout (which ships with the
//                     app): the loading spinner "Spinner", a 102 x 102 frame
//   <menu>+ClanStoreScreen  the clan store's sheet: the green ring "upgradeRing" that marks the
//                     rarity an upgrade buys
//   <menu>+EmblemEditorScreen  the emblem editor's marks over a component the clan cannot use:
//                     the padlock "locked" and the upward arrow "upgradeArrow"
//   <menu>+ClanRewardsScreen  the clan rewards' sheet: "coin", "clanCoin", "ruby", "CheckMark",
//                     "locked" and the chosen cell's glow "rewardGlow"
//   <menu>+RewardsHowToEarnPopup  the how-to-earn list's rarity and tier badges
//   <menu>+GunCardSmall  the gun card's parts, white where the card tints them: "cardBG" (with a
//                     dark band along its top under the card's name) and "cardFrame" (503 x 400), "cardSubBox" (the tray, 128 x 32), the rarity
//                     badges "common_card" ... "mythical_card" (64 x 64 corner triangles in the
//                     rarity colours) and the medal stars "goldStar" and "goldStarInlay" (32 x 32)
//   <menu>+CollectableCardScreen+SpriteMap and <menu>+V8_CollectableCardScreen+SpriteMap  the card
//                     screen's icons "locked", "unlocked", "attachment" and "gun"
//   <menu>+CardsToCollectScreen+SpriteMap  the rarity badges of the gun card and "general_card"
//                     (a grey badge for a rarity outside the table), with its own "1x1"
//   <menu>+EventBuyItemScreen+SpriteMap  the event purchase popup's sheet: the same badges,
//                     "general_card" (the crate's cards of any rarity) and "1x1"
//   <menu>+ProbabilitiesPopup+SpriteMap  the odds popup's sheet: the same badges and "1x1"
//   <menu>+StickerDetailsScreen+SpriteMap  the sticker details popup's rarity bubbles "CommonBubble"
//                     .. "MythicalBubble" (discs in the rarity colours)
//   <menu>+AvatarSelectScreen+SpriteMap  the avatar selection's section badges: the cards to
//                     collect sheet
//   <menu>+TopPlayersScreen+SpriteMap  the top players table's white "desaturatedStar" (32 x 32)
//                     and "1x1"
//   <menu>+CrateSlotOpeningScreen+SpriteMap  the crate slot screen's rating stars "star" and
//                     "starOutline" and its "1x1"
//   KaloTileTexture+GunWall  the gun wall's stone tile "FullMap" (128 x 128), a package of the
//                     tile texture type whatever the menu type
//   <menu>+LoadoutsScreen+SpriteMap  the loadouts screen's sheet: "1x1" and the check mark "checkmark"
//                     (64 x 64)
//   <menu>+V3_ContestsListScreen+SpriteMap, <menu>+ContestVoteLoadingScreen+SpriteMap  "1x1";
//                     <menu>+V3_ContestsLeaderboards+SpriteMap, <menu>+V11_ContestsMyEntriesScreen+SpriteMap
//                     "1x1", the team patches "hydra_patch", "kraken_patch", "phoenix_patch" and a white
//                     "contestStar"; the shared slices add the measuring box "BGblackBox_*"
//   <menu>+V3_ContestTimeToVoteScreen+SpriteMap, <menu>+CrateSlotJudgingScreen+SpriteMap  "1x1";
//                     <menu>+ContestVotingScreen+SpriteMap "1x1" and the medals "GoldMedal",
//                     "SilverMedal", "BronzeMedal" (and the entry overlay's "FirstMedal", "SecondMedal",
//                     "ThirdMedal"); <menu>+V3_ChooseTeam+SpriteMap the hub's sheet
//   <menu>+V11_HomeScreen+SpriteMap and <menu>+V11_CollectionScreen+SpriteMap  the sheets of
//                     those layouts (the home's own copies of the contest overlay's marks, the
//                     only sheet of them at 8X; the collection's "search", "cross", "switchBox", and
//                     its own copies of "1x1", "CheckBox", "CheckMark" and the rarity badges)
//   <menu>+V8_CardCollectionScreen+SpriteMap and <menu>+V11_CardCollectionScreen+SpriteMap  the
//                     card collection's sheet (the collection's, with the tier badges "t1_card" ..
//                     "t5_card", the count disc "countCircle" and the price flags "buyFlag", "sellFlag")
//   <menu>+SelectCardsScreen+SpriteMap  the card selection's sheet, the card collection's sprites
//   <menu>+V11_StoreScreen+SpriteMap  the store's "coin", the early-access "goldShield", "1x1", and
//                     the offer cells' "ruby" and reward slot "rewardBox"
//   <menu>+StorePopupCardPack+SpriteMap  the card pack popup's "coin", the reward "cardBox", "ruby" and "1x1"
//   <menu>+SpecialOfferScreen+SpriteMap, <menu>+SpecialOfferWithCardsScreen+SpriteMap and
//                     <menu>+SpecialOfferCardsOnlyScreen+SpriteMap  the offer popup's sheet: "1x1",
//                     "ruby", the reward slot "rewardBox", the badge's gold "valueCircle", the
//                     cards' "needFlag", the rarity badges, "general_card" and the tier badges
//   <menu>+PassMenuBar  a sheet package of the gold pass's shield "GoldPassShield", which the offer
//                     rewards name whatever screen shows them
//   <menu>+CustomColorScreen+SpriteMap  the custom colour screen's sheet: the colour wheel
//                     "ColorWheel" (256 x 256, hue by angle, saturation by radius) and its "1x1"
//   <menu>+V11_ChallengesPopupScreen+SpriteMap  the challenges list's "collection" icon, the season tasks'
//                     icons "TaskRange" ... (by the content's "imageKey") and "1x1"
//   <menu>+GroupCardLockScreen+SpriteMap  the card lock screen's padlock "locked" and "1x1"
//   KaloEvent+DemoEvent+SpriteMap  the demo event's sheet (its layout ships in the bundle): the
//                     currency's snowflake "FullMap", the gun card's rarity badges and "1x1"
//   <menu>+TriviaScreen+SpriteMap  the trivia screen's sheet: "heart", the question bar's white
//                     "tick" and its "1x1"
//   <menu>+ConfirmTradeScreen+SpriteMap  the trade confirmation's sheet: the card collection's
//                     sprites, "general_card" and the award mark "star"
//   <menu>+TradeNegotiationScreen+SpriteMap  the trade negotiation's sheet: the confirmation's
//                     sprites
//   <menu>+TradeCardScreen+SpriteMap  the trade hub's status icons "tradeNotification",
//                     "acceptIcon" and "declineIcon", and "1x1"
//   <menu>+TargetRangePracticeScreen+SpriteMap, <menu>+TargetRangeScreen+SpriteMap and
//                     <menu>+TargetRangeLeaderboards+SpriteMap  the range's white "disc" and "1x1";
//                     the hit sound <menu>+TargetRangeScreen+ting.wav and the range's magazine
//                     sounds KaloGun+Default+MagazineOut.wav and KaloGun+Default+MagazineIn.wav
//   <menu>+TargetRangePrepScreen+SpriteMap  the range lobby's sheet: the rarity badges of the gun
//                     card, "general_card", "1x1" and the spent-use marker "disc"
//   <menu>+TargetRangeNoRewardsPopup+SpriteMap  the refill popup's sheet: the range's "disc" and "1x1"
//   <menu>+TargetRangeSelectGunScreen+SpriteMap  the gun picker's sheet: the lobby's, for the rarity
//                     badges of the list and the panel
//   <menu>+ReticleSelectScreen+SpriteMap  the reticle picker's sheet: the range's "disc" and "1x1"
// With a logo folder, also the splash screen's logo sheet, which lives loose in the bundle:
//   <menu>+ZPLogoSplashScreen+SpriteMap@ZP<n>X.png (n = 1, 2, 4, 8) and its frame table
//   <menu>+ZPLogoSplashScreen+SpriteMap.json, one sprite "ZPLogo" of 64 x 32 pixels at 1X.
// and the back of a clan emblem, EmblemBack@ZP<n>X.png (n = 1, 2, 4, 8), 128 x 64 pixels at 1X.
// Every sprite is a 16 x 16 cell (its frame 16 x 16 unless it says otherwise) at one pixel per
// millimetre, except the tutorial's "leftArrow" and "button" and the spinner, which take 128 x 128. The output depends only on the
// arguments (no dates, fixed order).
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "MenuSheets.h"
#include "PackageFiles.h"

using namespace menu_sheets;

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: make_menu_packages <output folder> <menu package type> [<logo folder>]\n");
        return 2;
    }
    const std::filesystem::path outDir = argv[1];
    const std::string menu = argv[2];
    std::error_code error;
    std::filesystem::create_directories(outDir, error);

    const RGBA clear{0, 0, 0, 0};
    const RGBA white{255, 255, 255, 255};
    const RGBA grey{90, 90, 90, 255};
    std::vector<Sprite> defaults = {
        {"CheckBox", [=](int x, int y) { return (x < 2 || y < 2 || x >= kCell - 2 || y >= kCell - 2) ? white : clear; }},
        // Two strokes: down from (3, 8) to (6, 11), then up to (13, 4).
        {"CheckMark", [=](int x, int y) {
             const bool shortStroke = x >= 3 && x <= 6 && std::abs((y - 8) - (x - 3)) <= 1;
             const bool longStroke = x >= 6 && x <= 13 && std::abs((11 - y) - (x - 6)) <= 1;
             return shortStroke || longStroke ? white : clear;
         }},
        {"1x1", [=](int, int) { return white; }, 1},
        // The tutorial's pointers and button, large enough to read in the default camera.
        // A triangle with its point at the left edge.
        {"leftArrow", [=](int x, int y) { return std::abs(2 * y - (kLargeCell - 1)) <= x ? white : clear; }, 0, kLargeCell},
        {"button", [=](int x, int y) {
             const bool corner = (x < 4 || x >= kLargeCell - 4) && (y < 4 || y >= kLargeCell - 4);
             const bool edge = x < 8 || y < 8 || x >= kLargeCell - 8 || y >= kLargeCell - 8;
             return corner ? clear : edge ? white : RGBA{60, 110, 200, 255};
         }, 0, kLargeCell},
        // A red diamond.
        {"ruby", [=](int x, int y) {
             const int distance = std::abs(2 * x - (kCell - 1)) + std::abs(2 * y - (kCell - 1));
             return distance <= kCell - 1 ? RGBA{220, 30, 60, 255} : clear;
         }},
        // A gold coin with a darker rim: the clan's own currency.
        {"clanCoin", [=](int x, int y) {
             const double r = std::hypot(x + 0.5 - kCell / 2.0, y + 0.5 - kCell / 2.0);
             return r > kCell / 2.0 - 0.5 ? clear : r > kCell / 2.0 - 2.5 ? RGBA{170, 120, 20, 255} : RGBA{245, 200, 60, 255};
         }},
        // A red disc under a count.
        {"Badge", [=](int x, int y) {
             const double dx = x + 0.5 - kCell / 2.0;
             const double dy = y + 0.5 - kCell / 2.0;
             return dx * dx + dy * dy <= (kCell / 2.0 - 0.5) * (kCell / 2.0 - 0.5) ? RGBA{200, 30, 30, 255} : clear;
         }},
        // A grey head and shoulders on a light disc, for pictures not yet loaded.
        {"Avatar", [=](int x, int y) {
             const double dx = x + 0.5 - kCell / 2.0;
             const double head = (y + 0.5 - 6.0);
             const double body = (y + 0.5 - 16.0);
             if (dx * dx + head * head <= 9.0 || dx * dx + body * body <= 36.0)
                 return RGBA{110, 110, 120, 255};
             return dx * dx + (y + 0.5 - 8.0) * (y + 0.5 - 8.0) <= 64.0 ? RGBA{210, 210, 220, 255} : clear;
         }},
    };
    // The rating stars of setStarsToRating: filled, its left half filled, and the outline alone.
    auto starReach = [](int x, int y, double& distance) {
        const double dx = x + 0.5 - kCell / 2.0;
        const double dy = y + 0.5 - kCell / 2.0;
        distance = std::hypot(dx, dy);
        return 3.2 + 4.3 * std::pow(std::abs(std::cos(2.5 * (std::atan2(dy, dx) + M_PI / 2.0))), 3.0);
    };
    auto ratingStar = [=](int x, int y, bool filled) {
        double distance = 0.0;
        const double edge = starReach(x, y, distance);
        if (distance > edge)
            return clear;
        return filled || distance > edge - 1.5 ? RGBA{255, 200, 40, 255} : RGBA{255, 200, 40, 40};
    };
    defaults.push_back({"star", [=](int x, int y) { return ratingStar(x, y, true); }});
    defaults.push_back({"starHalf", [=](int x, int y) { return ratingStar(x, y, x < kCell / 2); }});
    defaults.push_back({"starOutline", [=](int x, int y) { return ratingStar(x, y, false); }});
    // The reward reveal's badge of a new title: a gold star on a red disc.
    defaults.push_back({"newBadge", [=](int x, int y) {
                            double distance = 0.0;
                            const double edge = starReach(x, y, distance);
                            if (distance <= edge)
                                return RGBA{255, 200, 40, 255};
                            return distance <= kCell / 2.0 - 0.5 ? RGBA{200, 30, 30, 255} : clear;
                        }});
    // The contest entry overlay's marks: a heart and an upward arrow, filled and outlined, the
    // copy button's two sheets, the report flag and a small padlock.
    auto heartShape = [=](int x, int y, bool filled) {
        const double px = x + 0.5, py = y + 0.5;
        const auto inside = [](double qx, double qy, double grow) {
            return std::hypot(qx - 5.0, qy - 6.0) <= 3.6 + grow || std::hypot(qx - 11.0, qy - 6.0) <= 3.6 + grow ||
                   (qy >= 6.0 - grow && qy <= 14.5 + grow && std::abs(qx - 8.0) <= (14.5 + grow - qy) * 0.85);
        };
        if (filled)
            return inside(px, py, 0.0) ? RGBA{230, 40, 60, 255} : clear;
        return inside(px, py, 0.0) && !inside(px, py, -1.6) ? white : clear;
    };
    auto arrowShape = [=](int x, int y, bool filled) {
        const int dx = std::abs(2 * x - (kCell - 1));
        const bool head = y >= 1 && y <= 8 && dx <= 2 * (y - 1) + 1;
        const bool shaft = y > 8 && y <= 14 && dx <= 4;
        if (filled)
            return head || shaft ? RGBA{90, 200, 90, 255} : clear;
        const bool headInside = y >= 3 && y <= 7 && dx <= 2 * (y - 3) - 1;
        const bool shaftInside = y > 8 && y <= 13 && dx <= 2;
        return (head || shaft) && !headInside && !shaftInside ? white : clear;
    };
    defaults.push_back({"heart", [=](int x, int y) { return heartShape(x, y, true); }});
    defaults.push_back({"heartOutline", [=](int x, int y) { return heartShape(x, y, false); }});
    defaults.push_back({"upArrow", [=](int x, int y) { return arrowShape(x, y, true); }});
    defaults.push_back({"upArrowOutline", [=](int x, int y) { return arrowShape(x, y, false); }});
    defaults.push_back({"copy", [=](int x, int y) {
        const auto frame = [](int qx, int qy, int left, int top) {
            return qx >= left && qx < left + 10 && qy >= top && qy < top + 10 &&
                   (qx < left + 2 || qx >= left + 8 || qy < top + 2 || qy >= top + 8);
        };
        return frame(x, y, 1, 1) || frame(x, y, 5, 5) ? white : clear;
    }});
    defaults.push_back({"report", [=](int x, int y) {
        const bool pole = x >= 3 && x <= 4 && y >= 1 && y <= 14;
        const bool flag = x >= 5 && x <= 13 && y >= 2 && y <= 8;
        return pole ? white : flag ? RGBA{220, 60, 50, 255} : clear;
    }});
    defaults.push_back({"locked", [=](int x, int y) {
        const double dx = x + 0.5 - kCell / 2.0;
        const bool body = x >= 3 && x <= 12 && y >= 7 && y <= 14;
        const double ring = std::hypot(dx, y + 0.5 - 7.0);
        const bool shackle = y < 7 && ring >= 2.5 && ring <= 4.5;
        return body || shackle ? white : clear;
    }});
    // An opponent's marker in a range match when its reticle has no row: an orange disc.
    defaults.push_back({"fire", [=](int x, int y) {
                            return std::hypot(x + 0.5 - 8.0, y + 0.5 - 8.0) <= 6.5 ? RGBA{255, 140, 30, 255} : clear;
                        }});
    // The collection viewer's scroll bar, its default "ScrollSprite": a white rounded bar 5 x 16,
    // the width to height of the viewer's default scroll bar aspect ratio (0.3).
    defaults.push_back({"scrub_indicator", [=](int x, int y) {
                            return x < 5 && inRoundedRect(x, y, 5, kCell, 2) ? white : clear;
                        }, 5, kCell, kCell});
    const char* suffixes[] = {"TL", "TC", "TR", "CL", "CC", "CR", "BL", "BC", "BR"};
    std::vector<Sprite> slices;
    for (int location = 0; location < 9; ++location)
        slices.push_back(slice(std::string("Button_") + suffixes[location], location, RGBA{200, 200, 200, 255}, white));
    for (int location = 0; location < 9; ++location)
        slices.push_back(slice(std::string("MainBar_") + suffixes[location], location, RGBA{40, 40, 48, 255}, grey));
    // The easy popup's buttons.
    for (int location = 0; location < 9; ++location)
        slices.push_back(slice(std::string("button_") + suffixes[location], location, RGBA{60, 110, 200, 255}, white));
    // The greyed-out look setButtonStyle gives those buttons (a claim that is not due yet), dark
    // enough that the half-transparent grey caption still reads at 3:1.
    for (int location = 0; location < 9; ++location)
        slices.push_back(slice(std::string("buttonInactive_") + suffixes[location], location, RGBA{56, 56, 64, 255}, grey));
    // The season pass's tabs: the shown tab light, so its red caption reads, the others greyed.
    // Their names hold "button_", so the button styles swap them as they swap "button_".
    for (int location = 0; location < 9; ++location)
        slices.push_back(slice(std::string("tab_button_") + suffixes[location], location, RGBA{225, 228, 240, 255},
                               RGBA{60, 110, 200, 255}));
    for (int location = 0; location < 9; ++location)
        slices.push_back(slice(std::string("tab_buttonInactive_") + suffixes[location], location, RGBA{56, 56, 64, 255}, grey));
    // The loadouts screen's row boxes: a faint white fill inside a white edge.
    for (int location = 0; location < 9; ++location)
        slices.push_back(slice(std::string("BGwhiteBox_") + suffixes[location], location, RGBA{255, 255, 255, 36}, white));
    // The contest list's measuring box: the row box in black.
    for (int location = 0; location < 9; ++location)
        slices.push_back(slice(std::string("BGblackBox_") + suffixes[location], location, RGBA{0, 0, 0, 120}, grey));
    slices.push_back(slice("ProgressLeft", 3, RGBA{40, 40, 48, 255}, grey));
    slices.push_back(slice("ProgressCenter", 4, RGBA{40, 40, 48, 255}, grey));
    slices.push_back(slice("ProgressRight", 5, RGBA{40, 40, 48, 255}, grey));
    slices.push_back({"ProgressFill", [=](int, int) { return white; }});

    // The zoom window's crosshair: two white strokes through the middle.
    std::vector<Sprite> zoomSprites = {
        {"zoomCrosshair", [=](int x, int y) { return (x == 7 || x == 8 || y == 7 || y == 8) ? white : clear; }},
    };

    // The home screen's badges, markers, claim boxes and chart icons.
    auto disc = [](int x, int y, double radius) {
        return std::hypot(x + 0.5 - kCell / 2.0, y + 0.5 - kCell / 2.0) <= radius;
    };
    std::vector<Sprite> homeSprites = {
        // Draws nothing: the showcase carousel's own face, sized by its dimensions.
        {"clear", [=](int, int) { return clear; }},
        {"badge", [=](int x, int y) { return disc(x, y, 7.5) ? RGBA{220, 40, 40, 255} : clear; }},
        {"marker", [=](int x, int y) {
             return disc(x, y, 7.5) && !disc(x, y, 5.0) ? RGBA{255, 200, 40, 255} : disc(x, y, 2.5) ? white : clear;
         }},
        {"coin", [=](int x, int y) { return disc(x, y, 7.5) ? (disc(x, y, 5.5) ? RGBA{250, 200, 40, 255} : RGBA{200, 140, 20, 255}) : clear; }},
        {"cardBox", [=](int x, int y) {
             const bool inside = x >= 2 && x < kCell - 2 && y >= 1 && y < kCell - 1;
             const bool lid = y >= 1 && y < 5;
             return inside ? (lid ? RGBA{80, 160, 240, 255} : RGBA{40, 100, 200, 255}) : clear;
         }},
        {"glow", [=](int x, int y) {
             const double r = std::hypot(x + 0.5 - kCell / 2.0, y + 0.5 - kCell / 2.0);
             return r > 8.0 ? clear : RGBA{255, 255, 255, static_cast<unsigned char>(255 * (1.0 - r / 8.0))};
         }},
        // A flame: a drop narrowing to the top.
        {"hot", [=](int x, int y) {
             const double half = (y - 1) * 0.45;
             return y >= 1 && std::abs(x + 0.5 - kCell / 2.0) <= half ? RGBA{255, 120, 20, 255} : clear;
         }},
        // An arrow pointing up.
        {"top", [=](int x, int y) {
             const int dx = std::abs(2 * x - (kCell - 1));
             const bool head = y < 8 && dx <= 2 * y;
             const bool shaft = y >= 8 && dx <= 3;
             return head || shaft ? RGBA{80, 220, 120, 255} : clear;
         }},
        // A five-pointed star from its polar outline.
        {"star", [=](int x, int y) {
             const double dx = x + 0.5 - kCell / 2.0;
             const double dy = y + 0.5 - kCell / 2.0;
             const double angle = std::atan2(dy, dx) + M_PI / 2.0;
             const double edge = 3.2 + 4.3 * std::pow(std::abs(std::cos(2.5 * angle)), 3.0);
             return std::hypot(dx, dy) <= edge ? RGBA{255, 215, 0, 255} : clear;
         }},
    };
    // The showcase's contest overlay draws its marks at button size, which asks for 8X: its own
    // copies in the home sheet keep that density to these few cells. At 8X the whole widgets'
    // sheet is 16 MB, too large for the kept textures, so each load of home decoded it again.
    for (const Sprite& sprite : defaults)
        for (const char* mark : {"heart", "heartOutline", "upArrow", "upArrowOutline", "copy", "report", "locked"})
            if (sprite.name == mark)
                homeSprites.push_back(sprite);

    // The collection screen's search and clear faces and its switch backgrounds.
    std::vector<Sprite> collectionSprites = {
        // A ring with its handle to the lower right.
        {"search", [=](int x, int y) {
             const double r = std::hypot(x + 0.5 - 6.5, y + 0.5 - 6.5);
             const bool ring = r >= 3.5 && r <= 5.5;
             const bool handle = x >= 10 && x <= 14 && y >= 10 && y <= 14 && std::abs(x - y) <= 1;
             return ring || handle ? white : clear;
         }},
        // Two crossing strokes.
        {"cross", [=](int x, int y) {
             const bool inside = x >= 2 && x <= 13 && y >= 2 && y <= 13;
             return inside && (std::abs(x - y) <= 1 || std::abs(x + y - 15) <= 1) ? white : clear;
         }},
        // Tinted by the screen: white with a darker rim.
        {"switchBox", [=](int x, int y) {
             const bool rim = x < 1 || y < 1 || x >= kCell - 1 || y >= kCell - 1;
             return rim ? RGBA{160, 160, 160, 255} : white;
         }},
    };

    // The collection also draws the widgets' fill and check box and the rarity badges from its own
    // sheet, so that it has them at every resolution its layout ships.
    for (const Sprite& sprite : defaults)
        if (sprite.name == "1x1" || sprite.name == "CheckBox" || sprite.name == "CheckMark")
            collectionSprites.push_back(sprite);
    for (const Sprite& sprite : gunCardSprites())
        if (sprite.name.size() > 5 && sprite.name.compare(sprite.name.size() - 5, 5, "_card") == 0)
            collectionSprites.push_back(sprite);

    // The card collection's two layouts share one sheet: the collection's controls and badges,
    // the tier badges (the base-set tiers in steel greys), the owned-count disc and the market's
    // price flags.
    std::vector<Sprite> cardCollectionSprites = collectionSprites;
    for (int tier = 1; tier <= 5; ++tier) {
        const unsigned char shade = static_cast<unsigned char>(70 + 30 * tier);
        const RGBA colour{shade, shade, static_cast<unsigned char>(shade + 20), 255};
        cardCollectionSprites.push_back({"t" + std::to_string(tier) + "_card", [=](int x, int y) {
                                             const int sum = x + y;
                                             return sum < 13 ? colour : sum < 15 ? white : clear;
                                         }});
    }
    cardCollectionSprites.push_back({"countCircle", [=](int x, int y) {
                                         return disc(x, y, 7.5) ? (disc(x, y, 6.0) ? RGBA{30, 30, 36, 255} : white) : clear;
                                     }});
    // A pennant: a green one marks the buy price, a red one the sell price. The lambdas here copy a
    // structured binding by an init-capture: clang 14 cannot capture the binding itself.
    for (const auto& [name, colour] : {std::pair<std::string, RGBA>{"buyFlag", RGBA{40, 170, 70, 255}},
                                       std::pair<std::string, RGBA>{"sellFlag", RGBA{200, 50, 50, 255}}})
        cardCollectionSprites.push_back({name, [=, colour = colour](int x, int y) {
                                             return y >= 3 && y < 13 && x < kCell - std::abs(2 * y - 15) / 2 ? colour : clear;
                                         }});
    // The collectable card screen's button icons: a padlock shut and open, a charm ring and a
    // pistol. Both of its layouts draw them from sheets of their own.
    auto padlock = [=](int x, int y, bool shut) {
        const bool body = x >= 3 && x <= 12 && y >= 8 && y <= 14;
        const int lift = shut ? 0 : 2;
        const double r = std::hypot(x + 0.5 - 8.0, y + 0.5 - (7.0 - lift));
        const bool arch = y <= 7 - lift && r >= 2.5 && r <= 4.0;
        const bool leg = (x == 4 || x == 5 || x == 10 || x == 11) && y > 7 - lift && y < 8 && (shut || x >= 10);
        return body || arch || leg ? white : clear;
    };
    std::vector<Sprite> cardScreenSprites = {
        {"locked", [=](int x, int y) { return padlock(x, y, true); }},
        {"unlocked", [=](int x, int y) { return padlock(x, y, false); }},
        {"attachment", [=](int x, int y) {
             const double r = std::hypot(x + 0.5 - 8.0, y + 0.5 - 9.0);
             return (r >= 3.0 && r <= 5.0) || (x >= 7 && x <= 8 && y >= 1 && y <= 4) ? white : clear;
         }},
        {"gun", [=](int x, int y) {
             const bool slide = y >= 4 && y <= 7 && x >= 2 && x <= 14;
             const bool grip = y > 7 && y <= 13 && x >= 3 && x <= 6;
             return slide || grip ? white : clear;
         }},
    };
    // The challenges list's collection icon: three cards fanned out, the front one white.
    std::vector<Sprite> challengesSprites = {
        {"collection", [=](int x, int y) {
             const bool back = x >= 1 && x <= 8 && y >= 1 && y <= 11;
             const bool middle = x >= 4 && x <= 11 && y >= 2 && y <= 12;
             const bool front = x >= 7 && x <= 14 && y >= 3 && y <= 14;
             return front ? white : middle ? RGBA{120, 170, 230, 255} : back ? RGBA{60, 100, 180, 255} : clear;
         }},
    };
    // The emblem editor's marks: the card screen's shut padlock and a green upward arrow.
    std::vector<Sprite> emblemEditorSprites = {
        {"locked", cardScreenSprites.front().pixel},
        {"upgradeArrow", [=](int x, int y) {
             const bool head = y >= 2 && y <= 8 && std::abs(2 * x - 15) <= 2 * (y - 1);
             const bool shaft = y > 8 && y <= 14 && x >= 6 && x <= 9;
             return head || shaft ? RGBA{120, 230, 140, 255} : clear;
         }},
    };
    // The card lock screen's mark on a picked card: the card screen's shut padlock.
    // The season tasks' icons, named by the tasks' "imageKey": a ring in the task's colour
    // around a white mark (a star for the medal-star task), one colour per kind of task.
    const std::pair<const char*, RGBA> taskIcons[] = {
        {"TaskRange", {230, 80, 70, 255}},     {"TaskWiki", {90, 160, 230, 255}},
        {"TaskCollect", {80, 190, 120, 255}},  {"TaskContest", {200, 120, 230, 255}},
        {"TaskStar", {250, 200, 60, 255}},     {"TaskMerge", {120, 220, 210, 255}},
        {"TaskTradeGive", {240, 150, 70, 255}}, {"TaskTradeGet", {170, 200, 90, 255}},
        {"TaskVote", {230, 110, 170, 255}},    {"TaskRequest", {150, 150, 240, 255}},
        {"TaskFollow", {100, 200, 250, 255}},  {"TaskGold", {240, 190, 40, 255}},
        {"TaskIron", {140, 140, 150, 255}},    {"TaskMetal", {170, 180, 200, 255}},
        {"TaskPatternInPattern", {210, 90, 210, 255}}, {"TaskRoseGold", {230, 150, 140, 255}},
        {"TaskSilver", {200, 205, 215, 255}},
    };
    for (const auto& [name, colour] : taskIcons) {
        const bool star = std::string(name) == "TaskStar";
        challengesSprites.push_back({name, [=, colour = colour](int x, int y) {
                                         if (disc(x, y, 7.5) && !disc(x, y, 5.5))
                                             return colour;
                                         const bool mark = star ? inStar(x, y, kCell) && disc(x, y, 5.0) : disc(x, y, 2.5);
                                         return mark ? white : clear;
                                     }});
    }
    std::vector<Sprite> lockScreenSprites = {{"locked", cardScreenSprites.front().pixel}};
    for (const Sprite& sprite : defaults)
        if (sprite.name == "1x1") {
            challengesSprites.push_back(sprite);
            lockScreenSprites.push_back(sprite);
        }
    // The loadouts screen's fill and the active row's check mark (its row boxes and buttons are
    // slices of the shared sheet).
    std::vector<Sprite> loadoutsSprites;
    for (const Sprite& sprite : defaults)
        if (sprite.name == "1x1")
            loadoutsSprites.push_back(sprite);
    // The check mark stands where a row's SELECT button would: the shared one's two strokes at
    // four times its size, so it reads beside the row's picture and name.
    loadoutsSprites.push_back({"checkmark", [=](int x, int y) {
                                   const float u = (static_cast<float>(x) + 0.5f) / 4.0f;
                                   const float v = (static_cast<float>(y) + 0.5f) / 4.0f;
                                   const bool shortStroke = u >= 3.0f && u <= 6.0f && std::abs((v - 8.0f) - (u - 3.0f)) <= 1.0f;
                                   const bool longStroke = u >= 6.0f && u <= 13.0f && std::abs((11.0f - v) - (u - 6.0f)) <= 1.0f;
                                   return shortStroke || longStroke ? white : clear;
                               },
                               0, 4 * kCell});

    // The contest screens' sheets: "1x1" for their backings; the leaderboards and the hub add
    // the team patches (white shields the screens leave untinted, marked by colour) and a star.
    std::vector<Sprite> fillSprites;
    for (const Sprite& sprite : defaults)
        if (sprite.name == "1x1")
            fillSprites.push_back(sprite);
    std::vector<Sprite> contestSprites = fillSprites;
    for (const auto& [name, colour] : {std::pair<std::string, RGBA>{"hydra_patch", RGBA{48, 217, 31, 255}},
                                       std::pair<std::string, RGBA>{"kraken_patch", RGBA{64, 82, 242, 255}},
                                       std::pair<std::string, RGBA>{"phoenix_patch", RGBA{235, 20, 20, 255}}})
        contestSprites.push_back({name, [=, colour = colour](int x, int y) {
                                      const bool shield = x >= 2 && x < kCell - 2 && y >= 1 &&
                                                          std::abs(2 * x - (kCell - 1)) <= 2 * (kCell - 1 - y);
                                      return shield ? colour : clear;
                                  }});
    for (const Sprite& sprite : homeSprites)
        if (sprite.name == "star")
            contestSprites.push_back({"contestStar", [=](int x, int y) {
                                          const RGBA lit = sprite.pixel(x, y);
                                          return lit[3] ? white : clear;
                                      }});

    // The voting screen's medals: discs with a lighter band, so their idle turn shows.
    std::vector<Sprite> votingSprites = fillSprites;
    for (const auto& [name, colour] : {std::pair<std::string, RGBA>{"GoldMedal", RGBA{240, 190, 40, 255}},
                                       std::pair<std::string, RGBA>{"SilverMedal", RGBA{190, 196, 204, 255}},
                                       std::pair<std::string, RGBA>{"BronzeMedal", RGBA{196, 112, 52, 255}},
                                       // The placement medals the contest entry overlay shows.
                                       std::pair<std::string, RGBA>{"FirstMedal", RGBA{240, 190, 40, 255}},
                                       std::pair<std::string, RGBA>{"SecondMedal", RGBA{190, 196, 204, 255}},
                                       std::pair<std::string, RGBA>{"ThirdMedal", RGBA{196, 112, 52, 255}}})
        votingSprites.push_back({name, [=, colour = colour](int x, int y) {
                                     const double px = x + 0.5 - kCell / 2.0, py = y + 0.5 - kCell / 2.0;
                                     if (std::hypot(px, py) > kCell / 2.0 - 1.0)
                                         return clear;
                                     return std::abs(px) < 1.5 ? RGBA{255, 255, 255, 255} : colour;
                                 }});

    // The custom colour screen's sheet: the wheel and its own "1x1" for the panel.
    std::vector<Sprite> customColorSprites = {colorWheelSprite()};
    for (const Sprite& sprite : defaults)
        if (sprite.name == "1x1")
            customColorSprites.push_back(sprite);

    // The trivia screen's sheet: a heart per life, the question bar's tick (white, tinted by
    // the screen per tier) and its own "1x1" for the backing.
    std::vector<Sprite> triviaSprites = {
        {"heart", [=](int x, int y) {
             const double px = x + 0.5, py = y + 0.5;
             const bool lobes = std::hypot(px - 5.0, py - 6.0) <= 3.6 || std::hypot(px - 11.0, py - 6.0) <= 3.6;
             const bool point = py >= 6.0 && py <= 14.5 && std::abs(px - 8.0) <= (14.5 - py) * 0.85;
             return lobes || point ? RGBA{230, 40, 60, 255} : clear;
         }},
        {"tick", [=](int x, int y) { return inRoundedRect(x, y, 16, 16, 3) ? white : clear; }},
    };
    for (const Sprite& sprite : defaults)
        if (sprite.name == "1x1")
            triviaSprites.push_back(sprite);

    // The range overlays' sheet (practice and match) and the leaderboards': a white disc for the
    // round buttons (tinted by the layouts) and "1x1".
    std::vector<Sprite> rangeSprites = {
        {"disc", [=](int x, int y) { return std::hypot(x + 0.5 - 8.0, y + 0.5 - 8.0) <= 7.5 ? white : clear; }},
    };
    for (const Sprite& sprite : defaults)
        if (sprite.name == "1x1")
            rangeSprites.push_back(sprite);

    // The trade hub's sheet: the trade status icons (an amber disc for a trade waiting for an
    // answer, a green one for an accepted trade, a red one for the others) and "1x1".
    const auto statusDisc = [=](RGBA colour) {
        return [=](int x, int y) { return std::hypot(x + 0.5 - 8.0, y + 0.5 - 8.0) <= 7.0 ? colour : clear; };
    };
    std::vector<Sprite> tradeHubSprites = {
        {"tradeNotification", statusDisc(RGBA{240, 170, 30, 255})},
        {"acceptIcon", statusDisc(RGBA{40, 170, 60, 255})},
        {"declineIcon", statusDisc(RGBA{200, 40, 40, 255})},
    };
    for (const Sprite& sprite : defaults)
        if (sprite.name == "1x1")
            tradeHubSprites.push_back(sprite);

    // The demo event's sheet: its currency, a snowflake "FullMap" (six white spokes with
    // side twigs), the rarity badges of its store cells and a "1x1" for the backings.
    std::vector<Sprite> eventSprites = {
        {"FullMap", [=](int x, int y) {
             const double dx = x + 0.5 - 8.0, dy = y + 0.5 - 8.0;
             const double r = std::hypot(dx, dy);
             if (r > 7.5)
                 return clear;
             // The distance to the nearest of the six spokes.
             const double angle = std::atan2(dy, dx);
             const double sector = M_PI / 3.0;
             const double off = std::fabs(std::remainder(angle, sector));
             const bool spoke = r * std::sin(off) < 0.9;
             const bool twig = r > 3.5 && r < 5.5 && r * std::sin(off) < 2.2 && r * std::sin(off) > 1.2 &&
                               std::fabs(r * std::cos(off) - 4.5) < 1.0;
             return spoke || twig || r < 1.5 ? white : clear;
         }},
    };
    for (const Sprite& sprite : gunCardSprites())
        if (sprite.name.size() > 5 && sprite.name.compare(sprite.name.size() - 5, 5, "_card") == 0)
            eventSprites.push_back(sprite);
    for (const Sprite& sprite : defaults)
        if (sprite.name == "1x1")
            eventSprites.push_back(sprite);

    // The clan store's marker of the rarity an upgrade buys.
    std::vector<Sprite> clanStoreSprites = {
        {"upgradeRing", [=](int x, int y) { return disc(x, y, 7.5) && !disc(x, y, 6.0) ? RGBA{120, 230, 140, 255} : clear; }},
    };

    // The clan rewards' sheet: the reward pictures' coin, clan coin and ruby, the tiers' check
    // mark and padlock, and the glow a chosen reward's cell draws behind it.
    std::vector<Sprite> clanRewardsSprites = {
        {"rewardGlow", [=](int x, int y) { return inRoundedRect(x, y, 128, 80, 10) ? RGBA{255, 230, 120, 255} : clear; },
         128, 128, 80},
        {"locked", cardScreenSprites.front().pixel},
    };
    for (const Sprite& sprite : homeSprites)
        if (sprite.name == "coin")
            clanRewardsSprites.push_back(sprite);
    for (const Sprite& sprite : defaults)
        if (sprite.name == "CheckMark" || sprite.name == "ruby" || sprite.name == "clanCoin")
            clanRewardsSprites.push_back(sprite);
    // The how-to-earn rows' rarity and tier badges. Both sheets leave "1x1" to the default
    // package, whose frame the layouts' absolute scales are measured in.
    std::vector<Sprite> howToEarnSprites;
    for (const Sprite& sprite : cardCollectionSprites)
        if (sprite.name.size() > 5 && sprite.name.compare(sprite.name.size() - 5, 5, "_card") == 0)
            howToEarnSprites.push_back(sprite);

    // The store's coin icon and the early-access shield; the card pack popup's coin and the box
    // behind a guaranteed entry (tinted by the layout per rarity).
    Sprite coin = homeSprites.front();
    for (const Sprite& sprite : homeSprites)
        if (sprite.name == "coin")
            coin = sprite;
    std::vector<Sprite> storeSprites = {
        coin,
        {"goldShield", [=](int x, int y) {
             const int half = std::abs(2 * x - (kCell - 1));
             const bool inside = y >= 1 && (y < 9 ? half <= 13 : half <= 13 - 2 * (y - 8));
             return inside ? (half <= 9 && y >= 3 && y < 12 ? RGBA{255, 215, 60, 255} : RGBA{190, 140, 20, 255}) : clear;
         }},
    };
    std::vector<Sprite> storePopupSprites = {
        coin,
        {"cardBox", [=](int x, int y) {
             const bool inside = x >= 3 && x < kCell - 3 && y >= 1 && y < kCell - 1;
             const bool rim = x == 3 || x == kCell - 4 || y == 1 || y == kCell - 2;
             return inside ? (rim ? white : RGBA{200, 200, 200, 255}) : clear;
         }},
    };
    // A faint rounded slot behind an offer's reward.
    const Sprite rewardBox{"rewardBox", [=](int x, int y) { return inRoundedRect(x, y, kCell, kCell, 4) ? RGBA{255, 255, 255, 40} : clear; }};
    storeSprites.push_back(rewardBox);
    for (const Sprite& sprite : defaults) {
        if (sprite.name == "1x1" || sprite.name == "ruby")
            storeSprites.push_back(sprite);
        // The buy buttons take their icons, coin or ruby, from this one sheet.
        if (sprite.name == "1x1" || sprite.name == "ruby")
            storePopupSprites.push_back(sprite);
    }

    std::vector<Sprite> crateSlotSprites;
    for (const Sprite& sprite : defaults)
        if (sprite.name == "1x1" || sprite.name == "star" || sprite.name == "starOutline")
            crateSlotSprites.push_back(sprite);
    // The special offer popup: the badge's gold disc, the green pennant of a card the player lacks,
    // the reward slot, the cards' badges (rarity, the grey "general_card", the tiers) and the fill.
    std::vector<Sprite> offerSprites = {
        rewardBox,
        {"valueCircle", [=](int x, int y) {
             return disc(x, y, 7.5) ? (disc(x, y, 6.0) ? RGBA{250, 205, 60, 255} : RGBA{200, 140, 20, 255}) : clear;
         }},
        {"needFlag", [=](int x, int y) {
             return y >= 3 && y < 13 && x < kCell - std::abs(2 * y - 15) / 2 ? RGBA{40, 190, 80, 255} : clear;
         }},
    };
    for (const Sprite& sprite : defaults)
        if (sprite.name == "1x1" || sprite.name == "ruby")
            offerSprites.push_back(sprite);
    for (const Sprite& sprite : cardCollectionSprites)
        if (sprite.name.size() > 5 && sprite.name.compare(sprite.name.size() - 5, 5, "_card") == 0)
            offerSprites.push_back(sprite);
    // The gold pass's shield: a gold crest with a lighter inlay.
    const std::vector<Sprite> passSprites = {
        {"GoldPassShield", [=](int x, int y) {
             const int half = std::abs(2 * x - (kCell - 1));
             const bool inside = y >= 1 && (y < 9 ? half <= 13 : half <= 13 - 2 * (y - 8));
             return inside ? (half <= 7 && y >= 4 && y < 11 ? RGBA{255, 235, 140, 255} : RGBA{215, 160, 30, 255}) : clear;
         }},
    };

    // The cards-to-collect cells' rarity icons, and a grey one for a rarity the table lacks.
    std::vector<Sprite> cardsToCollectSprites;
    for (const Sprite& sprite : gunCardSprites())
        if (sprite.name.size() > 5 && sprite.name.compare(sprite.name.size() - 5, 5, "_card") == 0)
            cardsToCollectSprites.push_back(sprite);
    cardsToCollectSprites.push_back({"general_card", [=](int x, int y) {
                                         const int sum = x + y;
                                         return sum < 60 ? RGBA{110, 110, 110, 255} : sum < 64 ? white : clear;
                                     }, 64, 64});
    for (const Sprite& sprite : defaults)
        if (sprite.name == "1x1")
            cardsToCollectSprites.push_back(sprite);
    for (const Sprite& sprite : cardsToCollectSprites)
        if (sprite.name == "general_card")
            offerSprites.push_back(sprite);
    std::vector<Sprite> prepSprites = cardsToCollectSprites;
    prepSprites.push_back(rangeSprites.front());

    // The trade confirmation's sheet: the card collection's badges, count disc and flags, the
    // grey badge of a rarity outside the table, and a gold star that marks an award card.
    std::vector<Sprite> confirmTradeSprites = cardCollectionSprites;
    for (const Sprite& sprite : cardsToCollectSprites)
        if (sprite.name == "general_card")
            confirmTradeSprites.push_back(sprite);
    for (const Sprite& sprite : defaults)
        if (sprite.name == "star")
            confirmTradeSprites.push_back(sprite);

    // The top players table's team star, white so the row's team colour tints it, and "1x1".
    std::vector<Sprite> topPlayersSprites;
    for (const Sprite& sprite : defaults)
        if (sprite.name == "1x1")
            topPlayersSprites.push_back(sprite);
    topPlayersSprites.push_back({"desaturatedStar", [](int x, int y) {
                                     return inStar(x, y, 32) ? RGBA{255, 255, 255, 255} : RGBA{0, 0, 0, 0};
                                 }, 32, 32});

    // The gun wall's stone: brown blocks in courses of four with a darker mortar, offset by half
    // a block every other course, so the tiled band reads as a wall while it scrolls.
    const std::vector<Sprite> wallTile = {
        {"FullMap", [](int x, int y) {
             const int course = y / 32;
             const int shifted = x + (course % 2 == 0 ? 0 : 32);
             const bool mortar = y % 32 < 3 || shifted % 64 < 3;
             const unsigned char grain = static_cast<unsigned char>(((x * 7 + y * 13) % 11) * 2);
             return mortar ? RGBA{60, 50, 44, 255}
                           : RGBA{static_cast<unsigned char>(132 + grain), static_cast<unsigned char>(100 + grain), 80, 255};
         }, 128, 128},
    };

    // The sticker details popup's rarity bubbles, one disc per rarity.
    std::vector<Sprite> stickerDetailsSprites;
    {
        const char* names[] = {"CommonBubble", "UncommonBubble", "RareBubble", "EpicBubble", "LegendaryBubble",
                               "MythicalBubble"};
        const RGBA colours[] = {{170, 170, 170, 255}, {80, 190, 80, 255},  {60, 120, 230, 255},
                                {160, 70, 220, 255},  {240, 170, 30, 255}, {230, 60, 60, 255}};
        for (int i = 0; i < 6; ++i) {
            const RGBA colour = colours[i];
            stickerDetailsSprites.push_back({names[i], [=](int x, int y) {
                                                 const int dx = 2 * x - (kCell - 1);
                                                 const int dy = 2 * y - (kCell - 1);
                                                 return dx * dx + dy * dy <= 196 ? colour : clear;
                                             }});
        }
    }

    const std::string defaultID = menu + "+Default";
    const std::string orbID = menu + "+MagicOrbControl";
    const std::string zoomID = menu + "+ZoomWindowControl";
    const std::string sliceID = menu + "+NineSlice";
    const std::string gunCardID = menu + "+GunCardSmall";
    const bool written =
        writeSheetPackage(outDir, defaultID, defaults,
                          "# The widgets' default content, drawn at build time.\nStartupCluster: None\n"
                          "PreLoadSounds: [ButtonTouch.wav]\n",
                          "Default") &&
        writeClick(outDir / (defaultID + "+ButtonTouch.wav")) &&
        writeSheetPackage(outDir, sliceID, slices,
                          "# The widgets' slice sprites, drawn at build time.\nStartupCluster: None\n", "NineSlice") &&
        writeOrbPackage(outDir, orbID) && writeClick(outDir / (orbID + "+OrbTouch.wav")) &&
        writeSheetPackage(outDir, zoomID, zoomSprites,
                          "# The zoom window's crosshair, drawn at build time.\nStartupCluster: None\n", "ZoomWindowControl") &&
        writeSheet(outDir, menu + "+ZPQuickSpinnerScreen", {spinnerSprite()}) &&
        writeSheet(outDir, menu + "+V11_HomeScreen", homeSprites, {1, 2, 4, 8}) &&
        writeSheet(outDir, menu + "+V11_CollectionScreen", collectionSprites, {1, 2, 4}) &&
        writeSheet(outDir, menu + "+ClanStoreScreen", clanStoreSprites, {1, 2, 4}) &&
        writeSheet(outDir, menu + "+EmblemEditorScreen", emblemEditorSprites, {1, 2, 4}) &&
        writeSheet(outDir, menu + "+ClanRewardsScreen", clanRewardsSprites, {1, 2, 4}) &&
        writeSheet(outDir, menu + "+RewardsHowToEarnPopup", howToEarnSprites, {1, 2, 4}) &&
        writeSheet(outDir, menu + "+V8_CardCollectionScreen", cardCollectionSprites, {1, 2, 4}) &&
        writeSheet(outDir, menu + "+V11_CardCollectionScreen", cardCollectionSprites, {1, 2, 4}) &&
        writeSheet(outDir, menu + "+CardsToCollectScreen", cardsToCollectSprites, {1, 2, 4}) &&
        writeSheet(outDir, menu + "+EventBuyItemScreen", cardsToCollectSprites, {1, 2, 4}) &&
        writeSheet(outDir, menu + "+ProbabilitiesPopup", cardsToCollectSprites, {1, 2, 4}) &&
        writeSheet(outDir, menu + "+CrateSlotOpeningScreen", crateSlotSprites, {1, 2, 4}) &&
        writeSheet(outDir, menu + "+StickerDetailsScreen", stickerDetailsSprites, {1, 2, 4}) &&
        writeSheet(outDir, menu + "+AvatarSelectScreen", cardsToCollectSprites, {1, 2, 4}) &&
        writeSheet(outDir, menu + "+TopPlayersScreen", topPlayersSprites, {1, 2, 4}) &&
        writeSheetPackage(outDir, "KaloTileTexture+GunWall", wallTile,
                          "# The gun wall's stone tile, drawn at build time.\nStartupCluster: None\n", "GunWall") &&
        writeSheet(outDir, menu + "+SelectCardsScreen", cardCollectionSprites, {1, 2, 4}) &&
        writeSheet(outDir, menu + "+CollectableCardScreen", cardScreenSprites, {1, 2, 4}) &&
        writeSheet(outDir, menu + "+V8_CollectableCardScreen", cardScreenSprites, {1, 2, 4}) &&
        writeSheet(outDir, menu + "+LoadoutsScreen", loadoutsSprites, {1, 2, 4}) &&
        writeSheet(outDir, menu + "+V3_ContestsListScreen", fillSprites, {1, 2, 4}) &&
        writeSheet(outDir, menu + "+ContestVoteLoadingScreen", fillSprites, {1, 2, 4}) &&
        writeSheet(outDir, menu + "+V3_ContestsLeaderboards", contestSprites, {1, 2, 4}) &&
        writeSheet(outDir, menu + "+V11_ContestsMyEntriesScreen", contestSprites, {1, 2, 4, 8}) &&
        writeSheet(outDir, menu + "+V3_ContestTimeToVoteScreen", fillSprites, {1, 2, 4}) &&
        writeSheet(outDir, menu + "+ContestVotingScreen", votingSprites, {1, 2, 4}) &&
        writeSheet(outDir, menu + "+V3_ChooseTeam", contestSprites, {1, 2, 4}) &&
        writeSheet(outDir, menu + "+CrateSlotJudgingScreen", fillSprites, {1, 2, 4}) &&
        writeSheet(outDir, menu + "+V11_StoreScreen", storeSprites, {1, 2, 4}) &&
        writeSheet(outDir, menu + "+StorePopupCardPack", storePopupSprites, {1, 2, 4}) &&
        writeSheet(outDir, menu + "+SpecialOfferScreen", offerSprites, {1, 2, 4}) &&
        writeSheet(outDir, menu + "+SpecialOfferWithCardsScreen", offerSprites, {1, 2, 4, 8}) &&
        writeSheet(outDir, menu + "+SpecialOfferCardsOnlyScreen", offerSprites, {1, 2, 4}) &&
        writeSheetPackage(outDir, menu + "+PassMenuBar", passSprites,
                          "# The gold pass's shield, drawn at build time.\nStartupCluster: None\n", "PassMenuBar") &&
        writeSheet(outDir, menu + "+CustomColorScreen", customColorSprites, {1, 2, 4}) &&
        writeSheet(outDir, menu + "+V11_ChallengesPopupScreen", challengesSprites, {1, 2, 4}) &&
        writeSheet(outDir, menu + "+GroupCardLockScreen", lockScreenSprites, {1, 2, 4}) &&
        writeSheet(outDir, menu + "+TriviaScreen", triviaSprites, {1, 2, 4}) &&
        writeSheet(outDir, menu + "+ConfirmTradeScreen", confirmTradeSprites, {1, 2, 4}) &&
        writeSheet(outDir, menu + "+TradeNegotiationScreen", confirmTradeSprites, {1, 2, 4}) &&
        writeSheet(outDir, menu + "+TradeCardScreen", tradeHubSprites, {1, 2, 4}) &&
        writeSheet(outDir, menu + "+TargetRangePracticeScreen", rangeSprites, {1, 2, 4}) &&
        writeSheet(outDir, menu + "+TargetRangeScreen", rangeSprites, {1, 2, 4}) &&
        writeSheet(outDir, menu + "+TargetRangeLeaderboards", rangeSprites, {1, 2, 4}) &&
        writeSheet(outDir, menu + "+TargetRangePrepScreen", prepSprites, {1, 2, 4}) &&
        writeSheet(outDir, menu + "+TargetRangeNoRewardsPopup", rangeSprites, {1, 2, 4}) &&
        writeSheet(outDir, menu + "+TargetRangeSelectGunScreen", prepSprites, {1, 2, 4}) &&
        writeSheet(outDir, menu + "+ReticleSelectScreen", rangeSprites, {1, 2, 4}) &&
        writeSheet(outDir, menu + "+MultiplayerFindOpponents", rangeSprites, {1, 2, 4}) &&
        writeSheet(outDir, menu + "+MultiplayerMatchFound", prepSprites, {1, 2, 4}) &&
        writeSheet(outDir, menu + "+MultiplayerResults", prepSprites, {1, 2, 4}) &&
        writeTone(outDir / (menu + "+TargetRangeScreen+ting.wav"), 1760.0, 9.0, 450) &&
        writeTone(outDir / "KaloGun+Default+MagazineOut.wav", 420.0, 40.0, 90) &&
        writeTone(outDir / "KaloGun+Default+MagazineIn.wav", 620.0, 50.0, 80) &&
        writeSheet(outDir, "KaloEvent+DemoEvent", eventSprites, {1, 2, 4}) &&
        writeSheetPackage(outDir, gunCardID, gunCardSprites(),
                          "# The gun card's parts, drawn at build time.\nStartupCluster: None\n", "GunCardSmall") &&
        (argc != 4 || (writeLogoSheets(argv[3], menu) && writeEmblemBack(argv[3])));
    if (!written) {
        std::fprintf(stderr, "make_menu_packages: cannot write into %s\n", outDir.string().c_str());
        return 1;
    }
    return 0;
}
