#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

class KaloContest;
class ZPItem;

// One ballot: four entries of one contest that the server handed out for the player to rank.
// Built and checked from the "GetBallot" reply; a ballot with valid false is never handed on.
// Never changes after construction; shared between the vote loading and voting screens.
// Main thread only.
class KaloBallot {
public:
    using Success = std::function<void(std::shared_ptr<KaloBallot>)>;
    using Failure = std::function<void(const nlohmann::json& data, const std::string& message)>;

    explicit KaloBallot(const nlohmann::json& serverData);

    // Asks for a ballot behind one quick-spinner request of its own, removed before exactly one
    // of the callbacks runs. An empty or corrupt reply shows nothing itself; a failed command
    // shows "Ballot not available" first.
    static void getBallotWithSuccess(Success success, Failure failure);

    // Sends the ranking with the entries exactly as they came; no spinner, no message.
    void vote(const std::vector<int>& votes, std::function<void(const nlohmann::json&)> success,
              Failure failure) const;

    bool valid = true;
    nlohmann::json entries;
    std::shared_ptr<KaloContest> contest;
    std::vector<std::shared_ptr<ZPItem>> designs;
    std::vector<std::string> userHandles;
    std::vector<std::string> users;

private:
    // The checks in order; the alert of the first that fails, null when all pass.
    const char* readServerData(const nlohmann::json& serverData);
};
