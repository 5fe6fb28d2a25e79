#pragma once

#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

class KaloBallot;
class KaloContest;
class KaloEarnedCrateDataParser;
class ZPItem;
class ZPScreen;

// What the contest hub, list and ballot screens ask of screens other areas build (the contest
// start, voting and judging screens; the customisation; profiles, top players, the chat service). The areas' set-up
// fills them at start-up; a slot left empty logs one line and does nothing.
struct ContestsLinks {
    // Stores the contest and slides the start screen in from the right.
    std::function<void(const std::string& contestKey)> showContestStart;
    // Hands the ballot to the voting screen (made on first use).
    std::function<void(const std::shared_ptr<KaloBallot>& ballot)> setVotingBallot;
    std::function<ZPScreen*()> votingScreen;
    // Shows the entered design of a slot waiting for judging, with LayDown.
    std::function<void(const std::shared_ptr<KaloEarnedCrateDataParser>& slot)> showJudgingSlot;
    // "me" for the player's own profile.
    std::function<void(const std::string& userID)> pushUser;
    std::function<void(const std::string& title, const std::string& starsKey, const nlohmann::json& players)>
        showTopPlayers;
    // Opens the chat service's contest channel after making sure of a team and a user name.
    std::function<void()> openContestChannel;
    // The shooters' and the collectors' rankings: each loads from the server and opens over
    // the caller.
    std::function<void()> showTopSkill;
    std::function<void()> showTopPoints;
    // Opens the design in the customisation screen with acceptText for the contest; each callback
    // gets the design back.
    using DesignCallback = std::function<void(std::shared_ptr<ZPItem>)>;
    std::function<void(std::shared_ptr<ZPItem> design, const std::string& acceptText,
                       std::shared_ptr<KaloContest> contest, DesignCallback onAccept, DesignCallback onCancel)>
        startCustomize;
    std::function<void()> hideCustomize;
};

ContestsLinks& contestsLinks();

// Logs "<who>: no link is installed for <what>; nothing happens." once per call (only a process
// that installed nothing, as a unit test's, has empty slots); true when the slot is filled.
bool contestsLinkReady(bool filled, const std::string& who, const std::string& what);
