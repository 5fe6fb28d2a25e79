/*
 * Gives season screen tests their data and their means of looking at the result. Season and player
 * rows are written straight into the object store and the gold pass times into the user manager; a
 * test then shows a screen and reads its nodes, texts and progress bars. The rows are keyed by the
 * manager's current month, so they are meant to be in place before the screen that reads them is
 * shown. The pass times sit in a shared manager and are cleared after each test.
 */
#pragma once

// The season pass screens over their bundled layouts on the headless surface, against the
// loopback game server the card screens' scene starts (a new player registered there). Season
// rows are written into the real store as the server's replies would merge them.

#include "../Cards/CardScreensKit.h"

#include <cmath>
#include <string>
#include <vector>

#include "Product/ZPProductUserManager.h"
#include "Networking/ZPSynchedTimeManager.h"
#include "Screens/ZPOverlayScreen.h"
#include "Season/KaloSeasonPassManager.h"
#include "Widgets/NodeProgressIndicator.h"
#include "Widgets/NodeTextLabel.h"

namespace season_screens_kit {

using json = nlohmann::json;

// The helpers that write rows use ASSERT, which works only in functions returning void, so they
// cannot hand back a result.
class SeasonScreensScene : public card_screens_kit::CardScreensScene {
protected:
    void TearDown() override
    {
        // The user manager is a shared object that can outlast a test, so both times go back to 0
        // before the base class takes the scene down.
        ZPProductUserManager::sharedManager()->seasonPassUntil = 0;
        ZPProductUserManager::sharedManager()->seasonPassPerksUntil = 0;
        CardScreensScene::TearDown();
    }

    static KaloSeasonPassManager* manager() { return KaloSeasonPassManager::sharedManager(); }
    static int month() { return manager()->getCurrentMonth(); }
    static double nowSeconds() { return ZPSynchedTimeManager::sharedManager()->getServerTimeInSeconds(); }

    // Level thresholds 100, 200, ... 3000.
    static json points()
    {
        json thresholds = json::array();
        for (int level = 1; level <= 30; ++level)
            thresholds.push_back(level * 100);
        return thresholds;
    }
    // The month's season row: coins on even gold levels, rubies on odd, a crate at gold 4 and
    // coins on the free track; changes may replace single rewards.
    static void putSeason(const json& goldChanges = json::object(), const json& freeChanges = json::object())
    {
        // Both change objects are keyed by the zero-based reward index as text: {"4": ...}
        // replaces gold[4]. Gold keys must lie in 0 to 29 and free keys in 0 to 14.
        json gold = json::array();
        // For example, index 0 holds 100 coins, index 1 holds 11 rubies and index 2 holds 102
        // coins.
        for (int i = 0; i < 30; ++i)
            gold.push_back(i % 2 == 0 ? json{{"GoldCoins", 100 + i}} : json{{"Rubies", 10 + i}});
        gold[4] = {{"PreviewImageKey", "StickerPackLegendary"}};
        json standard = json::array();
        for (int i = 0; i < 15; ++i)
            standard.push_back(json{{"GoldCoins", 50 + i}});
        // Applied after the defaults, the crate at index 4 included, so a caller's change wins.
        for (auto it = goldChanges.begin(); it != goldChanges.end(); ++it)
            gold[static_cast<size_t>(std::stoi(it.key()))] = it.value();
        for (auto it = freeChanges.begin(); it != freeChanges.end(); ++it)
            standard[static_cast<size_t>(std::stoi(it.key()))] = it.value();
        // The rewards are dumped to text because the row holds them as a JSON string inside its
        // own JSON.
        const json row = {{"key", "Season" + std::to_string(month())},
                          {"name", "Season"},
                          {"dateModified", 1},
                          {"isActive", "1"},
                          {"productTarget", "128"},
                          {"rewards", json{{"Points", points()}, {"Gold", gold}, {"Standard", standard}}.dump()}};
        ASSERT_TRUE(store()->setRowValue(row, "KaloSeasons"));
    }
    // The player's row of the month with the points, the pass flag and the claimed marks.
    static void putStatus(int seasonPoints, bool ownsPass, std::vector<int> claimedGold = {},
                          std::vector<int> claimedFree = {}, int forMonth = -1)
    {
        // All marks start at 0, meaning unclaimed. The lists name zero-based indexes, so
        // claimedGold {2} marks the third gold reward.
        json gold = json::array(), standard = json::array();
        for (int i = 0; i < 30; ++i)
            gold.push_back(0);
        for (int i = 0; i < 15; ++i)
            standard.push_back(0);
        for (int i : claimedGold)
            gold[static_cast<size_t>(i)] = 1;
        for (int i : claimedFree)
            standard[static_cast<size_t>(i)] = 1;
        // A negative forMonth selects the current month. The year and the modification time are
        // the present ones, the time cut to a whole second and given in milliseconds, so the row
        // does not look like one left from an earlier season.
        const json row = {{"key", std::to_string(forMonth < 0 ? month() : forMonth)},
                          {"name", "status"},
                          {"dateModified", std::floor(nowSeconds()) * 1000.0},
                          {"isActive", "1"},
                          {"productTarget", "128"},
                          {"year", std::to_string(KaloSeasonPassManager::getCurrentYear())},
                          {"points", std::to_string(seasonPoints)},
                          {"ownSeasonPass", ownsPass ? "1" : "0"},
                          {"rewards", json{{"Gold", gold}, {"Standard", standard}}.dump()},
                          {"tasks", "{}"}};
        ASSERT_TRUE(store()->setRowValue(row, "KaloUserSeasonStatus"));
    }
    static void giveGoldPass(bool perks)
    {
        ZPProductUserManager* user = ZPProductUserManager::sharedManager();
        // The user manager keeps these times in milliseconds, hence the factor 1000 on the sum in
        // seconds. The pass ends in ten days and the perks in twenty; without perks their time is
        // 0.
        user->seasonPassUntil = (nowSeconds() + 86400.0 * 10) * 1000.0;
        user->seasonPassPerksUntil = perks ? (nowSeconds() + 86400.0 * 20) * 1000.0 : 0.0;
    }

    static std::shared_ptr<NodeBase> find(ZPScreen* screen, const std::string& name)
    {
        return screen->nodeNamed(name, false, nullptr);
    }
    static std::shared_ptr<NodeBase> under(const std::shared_ptr<NodeBase>& node, const std::string& name)
    {
        // A null node gives null, so lookups can be chained without a check after each step.
        return node ? node->getFirstDescendantMatching("", "", "", name, "", "") : nullptr;
    }
    static std::string text(const std::shared_ptr<NodeBase>& node)
    {
        auto label = std::dynamic_pointer_cast<NodeTextLabel>(node);
        return label ? label->getText() : "<none>";
    }
    static float bar(ZPScreen* screen, const std::string& name)
    {
        auto indicator = std::dynamic_pointer_cast<NodeProgressIndicator>(find(screen, name));
        // A missing bar reads as -1, so it cannot be mistaken for an empty one.
        return indicator ? indicator->getProgressPercent() : -1.0f;
    }
    static std::string fadingText()
    {
        return ZPFadingTextPopup::node ? ZPFadingTextPopup::node->getText() : std::string();
    }
    static bool activity(ZPScreen* screen, const std::string& name, const json& data)
    {
        // Calls the screen's handler directly with a null node, so no touch has to be played; the
        // result is the handler's own.
        return screen->handleNodeActivity(name, nullptr, NodeActivityData::ofJSON(data));
    }
    // Shows a screen from an empty stack and lets its transition end.
    void showAlone(ZPScreen* screen)
    {
        screen->showWithTransition(ZPTransitionType::None);
        settle();
    }
};

}  // namespace season_screens_kit
