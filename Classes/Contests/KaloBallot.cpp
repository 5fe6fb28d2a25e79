/*
 * Fetches a ballot from the server, checks it and sends the player's ranking back. The constructor
 * runs all the checks and records the outcome in valid, which getBallotWithSuccess tests before
 * handing the ballot on. The raw entries are kept beside the decoded designs, handles and users,
 * because vote returns them in the form they came.
 */
#include "Contests/KaloBallot.h"

#include "Product/KaloServerCommand.h"
#include "Contests/KaloContest.h"
#include "Foundation/ZPJSON.h"
#include "Foundation/ZPMessages.h"
#include "Items/ZPItem.h"
#include "Screens/ZPEasyPopupScreen.h"
#include "Screens/ZPQuickSpinnerScreen.h"

using nlohmann::json;

namespace kalo_ballot_detail {

bool holdsText(const json& object, const char* key)
{
    const auto found = object.find(key);
    return found != object.end() && found->is_string();
}

}  // namespace kalo_ballot_detail

// A failed check does not throw: it logs, alerts and clears valid. Fields read before the failure
// stay filled, so test valid before using them.
KaloBallot::KaloBallot(const json& serverData)
{
    if (const char* alert = readServerData(serverData)) {
        ZPLogMessage(alert);
        ZPAlertMessage(alert);
        valid = false;
    }
}

// Returns string literals, so the pointer stays valid after the call. The object test comes first
// because the lookups after it need an object.
const char* KaloBallot::readServerData(const json& serverData)
{
    using kalo_ballot_detail::holdsText;
    // A present but non-text "contest" is as unusable as a missing one.
    if (!serverData.is_object() || !serverData.contains("entries") || !holdsText(serverData, "contest"))
        return "Ballot attempted to initialize with bad Serverdata";
    entries = serverData["entries"];
    contest = std::make_shared<KaloContest>(serverData["contest"].get<std::string>());
    if (!contest->getContestRow().exists)
        return "Non existant contest came down on ballot key";
    // Entries may come as a list or as a keyed object, but there must be exactly four.
    if (!(entries.is_array() || entries.is_object()) || entries.size() != 4)
        return "Incorrect entry count on ballot";
    // Objects iterate in key order.
    for (const json& entry : entries) {
        if (!entry.is_object() || !holdsText(entry, "Body"))
            return "Body not present in entry?";
        // "Body" is JSON text inside the JSON reply, so it needs a second parse; a discarded value
        // means that text did not parse.
        const json body = ZPJSON::parseOutside(entry["Body"].get<std::string>());
        if (body.is_discarded())
            return "Failed to inflate body for entry";
        if (!body.is_object() || !body.contains("design"))
            return "Failed to find design in inflate body for entry";
        auto design = std::make_shared<ZPItem>(body["design"], nullptr);
        // An empty item key is how a design that could not be built shows itself, since the
        // pointer is never null.
        if (design->itemKey.empty())
            return "Faied to create ZPItem from contest design";
        if (!holdsText(body, "userHandle"))
            return "Faied to create user name from contest design";
        if (!holdsText(body, "user"))
            return "Faied to create user void* from contest design";
        // Added only after every check on the entry has passed, so index i in users, userHandles
        // and designs means the same entry.
        users.push_back(body["user"].get<std::string>());
        userHandles.push_back(body["userHandle"].get<std::string>());
        designs.push_back(std::move(design));
    }
    return nullptr;
}

void KaloBallot::getBallotWithSuccess(Success success, Failure failure)
{
    ZPQuickSpinnerScreen::addQuickSpinnerScreen();
    KaloServerCommand::getBallot(
        [success, failure](const json& data) {
            ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
            // Tested before a ballot is built: null, {} and [] mean there is nothing to judge, and
            // the constructor would treat them as bad data and raise an alert.
            if (data.is_null() || ((data.is_object() || data.is_array()) && data.empty())) {
                failure(json(), "No contests are available to judge right now.");
                return;
            }
            auto ballot = std::make_shared<KaloBallot>(data);
            if (ballot->valid)
                success(std::move(ballot));
            else
                failure(json(), "A corrupt response was received from the server. Try again soon.");
        },
        [failure](const json& data, const std::string& message) {
            ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
            ZPEasyPopupScreen::screen()->showPopupScreenWithTitle("Ballot not available", message, {"OK"}, [](int) {});
            failure(data, message);
        });
}

void KaloBallot::vote(const std::vector<int>& votes, std::function<void(const json&)> success, Failure failure) const
{
    // The votes travel as a plain JSON array, so {2, 0, 3, 1} is sent as [2,0,3,1]. The contest
    // pointer is null only if the first check failed, and the key is then empty.
    KaloServerCommand::vote(entries, json(votes), contest ? contest->contestKey : std::string(), success, failure);
}
