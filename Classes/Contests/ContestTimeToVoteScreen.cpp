/*
 * Prompts for more votes and, when the button is tapped, fetches a ballot and hands it to the vote
 * loading screen. The count lives on the shared screen object: it is stored before the screen
 * shows, printed once the layout has loaded, and read again by the voting screen after a vote. The
 * ballot request answers through one of two callbacks, and both take down the spinner and hide
 * this screen.
 */
#include "Contests/ContestTimeToVoteScreen.h"

#include <nlohmann/json.hpp>

#include "Product/ZPProductConfigManager.h"
#include "Contests/ContestVoteLoadingScreen.h"
#include "Contests/KaloBallot.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "Screens/ZPEasyPopupScreen.h"
#include "Screens/ZPQuickSpinnerScreen.h"

ContestTimeToVoteScreen::ContestTimeToVoteScreen()
{
    cameraTransform = std::make_shared<ZPOpenGLTransformation>(zcore::Rect(0, 0, 0, 1500), 0.0f, 0.0f, false, false);
    baseResourceInfo = new ZPBaseResourceInfo("KaloMenu+V3_ContestTimeToVoteScreen");
    screenLayer = 19.0f;
    passesTouchesThrough = false;
    unloadOnStop = true;
}

ContestTimeToVoteScreen::~ContestTimeToVoteScreen() = default;

ContestTimeToVoteScreen* ContestTimeToVoteScreen::screen()
{
    return sharedScreen<ContestTimeToVoteScreen>("ContestTimeToVoteScreen");
}

void ContestTimeToVoteScreen::showWithVotesRemaining(int count)
{
    if (count < 0)
        count = ZPProductConfigManager::sharedManager()->getVotesAfterEntry();
    ContestTimeToVoteScreen* shared = screen();
    // Stored before show() so that didLoadAll finds the new count when it writes the label. A
    // count of 0 is kept as it is; only a negative one is replaced.
    shared->votesRemaining = count;
    shared->show();
}

void ContestTimeToVoteScreen::didLoadAll()
{
    ZPScreen::didLoadAll();
    setTextNode("ContestsRemaining", "Votes Remaining: " + std::to_string(votesRemaining), true);
}

bool ContestTimeToVoteScreen::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase>,
                                                 const NodeActivityData&)
{
    // Activities other than the vote button's are reported as unhandled.
    if (activity != "voteNowButtonTapped")
        return false;
    ZPQuickSpinnerScreen::addQuickSpinnerScreen();
    // The callbacks look the screen up again through screen() and capture nothing, so they hold no
    // pointer to this object while the request runs.
    KaloBallot::getBallotWithSuccess(
        [](std::shared_ptr<KaloBallot> ballot) {
            ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
            screen()->hide();
            ContestVoteLoadingScreen::showWithBallot(std::move(ballot));
        },
        [](const nlohmann::json&, const std::string& message) {
            ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
            ZPEasyPopupScreen::screen()->showPopupScreenWithTitle("Contests", message, {"OK"}, [](int) {});
            screen()->hide();
        });
    return true;
}
