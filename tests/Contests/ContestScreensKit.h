#pragma once

// The contest screens over their bundled layouts on the headless surface, with the real screen
// manager and transitions, the game's own command queue and row sync against the loopback game
// server the fixture starts (a new player registered there), the recording host services and
// the virtual clock: the card screens' scene with the contests' own helpers.

#include "../Cards/CardScreensKit.h"

#include <string>

#include <nlohmann/json.hpp>

#include "Items/ZPItem.h"
#include "Widgets/CarouselItem.h"

namespace contest_screens_kit {

using json = nlohmann::json;

// The first winner of the content's "Desert Camo" contest.
inline const std::string kAuthor = "D3516E0000000000000000000000C001";
inline const std::string kContest = "1765152000";

// The card screens' scene: the same surface, queue, server and player.
class ContestScreensScene : public card_screens_kit::CardScreensScene {
protected:
    // An entry of the author's design in the contest.
    static std::shared_ptr<CarouselItem> entry(const std::string& name, const std::string& author = kAuthor,
                                               const std::string& skin = "")
    {
        json design = json{{"T", "KaloGun"}, {"K", "DemoPistol"}, {"N", name}, {"U", "Ash"}, {"M", json::array()}};
        if (!skin.empty())
            design["S"] = json::parse(skin);
        auto item = std::make_shared<CarouselItem>(std::make_shared<ZPItem>(design, nullptr), "FullScreenCarousel",
                                                   json{{"BottomTitle1", {{"Text", name}}}, {"Favorite", {{"Favorited", false}}}});
        item->userID = author;
        item->contestStartDate = kContest;
        return item;
    }
    // Runs the game's periodic row sync to its end.
    bool sync()
    {
        ZPProductCommandQueue::sharedManager()->periodicSync();
        return zptest::waitUntilQueueIdle();
    }
    // The reply of one command sent through the game's queue; null when it failed.
    json answerOf(const std::string& name, json parameters)
    {
        json reply;
        ZPProductCommandQueue::sharedManager()->addCommand(ZPServerCommandObject::createServerCommand(
            name, std::move(parameters), [&reply](const json& answer) { reply = answer; }, nullptr));
        EXPECT_TRUE(zptest::waitUntilQueueIdle());
        return reply;
    }
};

}  // namespace contest_screens_kit
