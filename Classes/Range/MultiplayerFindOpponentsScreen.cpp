/*
 * Queues the player for a match, polls for an answer and passes the reply that names a server to
 * TargetRangeScreen. The links set by install copy the lobby's choice into the shared screen and
 * show it; didLoadAll then sends the search, and advanceByTime polls once the server has accepted
 * it. Poll and cancel replies share the matchFound latch, so only one of them can start the match.
 */
#include "Range/MultiplayerFindOpponentsScreen.h"

#include "Product/KaloServerCommand.h"
#include "Foundation/ZPMessages.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "Range/MultiplayerResultsScreen.h"
#include "Range/TargetRangePrepScreen.h"
#include "Range/TargetRangeScreen.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "Screens/ZPEasyPopupScreen.h"
#include "Screens/ZPOverlayScreen.h"
#include "Screens/ZPQuickSpinnerScreen.h"

namespace find_opponents_detail {
const char* const kScreenName = "MultiplayerFindOpponentsScreen";
}

MultiplayerFindOpponentsScreen::MultiplayerFindOpponentsScreen()
{
    baseResourceInfo = new ZPBaseResourceInfo(kLayoutName);
    screenLayer = 50.1f;
    passesTouchesThrough = false;
    unloadOnStop = true;
    cameraTransform = std::make_shared<ZPOpenGLTransformation>(zcore::Rect(0, 0, 0, 1500), 0.0f, 0.0f, false, false);
}

MultiplayerFindOpponentsScreen::~MultiplayerFindOpponentsScreen() = default;

MultiplayerFindOpponentsScreen* MultiplayerFindOpponentsScreen::screen()
{
    return sharedScreen<MultiplayerFindOpponentsScreen>(find_opponents_detail::kScreenName);
}

void MultiplayerFindOpponentsScreen::install()
{
    TargetRangePrepLinks& lobby = TargetRangePrepScreen::links();
    lobby.setResultsEventMode = [](bool eventMode) { MultiplayerResultsScreen::screen()->eventMode = eventMode; };
    // The choice has to be stored before the screen is shown, because didLoadAll sends these
    // fields. Without a screen to replace, the finder is laid on top instead.
    lobby.replaceWithMatchSearch = [](const TargetRangeMatchSearch& search, ZPScreen* from) {
        MultiplayerFindOpponentsScreen* finder = screen();
        finder->card = search.card;
        finder->reticle = search.reticle;
        finder->range = search.range;
        finder->matchType = search.matchType;
        if (from)
            finder->addByReplacing(from, ZPTransitionType::SlideLeftReplace);
        else
            finder->showWithTransition(ZPTransitionType::LayDown);
    };
}

bool MultiplayerFindOpponentsScreen::replyHasMatch(const nlohmann::json& reply)
{
    if (!reply.is_object())
        return false;
    const auto ip = reply.find("ip");
    // A dotted IPv4 address has at least 7 characters, so an empty or short text means the search
    // is still running.
    return ip != reply.end() && ip->is_string() && ip->get<std::string>().size() > 6;
}

void MultiplayerFindOpponentsScreen::didLoadAll()
{
    ZPScreen::didLoadAll();
    // The screen object is reused, so the flags of the previous search have to be cleared before a
    // new one starts. searching turns true only in the success callback, which keeps polls from
    // going out before the player is queued.
    searching = false;
    matchFound = false;
    cancelling = false;
    KaloServerCommand::startRangeSearch(
        card, reticle, range, debug, matchType, [this](const nlohmann::json&) { searching = true; },
        [](const nlohmann::json&, const std::string& message) {
            ZPEasyPopupScreen::screen()->showPopupScreenWithTitle(
                "ERROR MATCHMAKING", message, {"OK"},
                [](int) { screen()->hideWithTransition(ZPTransitionType::PickUp); });
        });
}

void MultiplayerFindOpponentsScreen::advanceByTime(float dt)
{
    ZPScreen::advanceByTime(dt);
    if (!searching || matchFound)
        return;
    pollElapsed += dt;
    // The timer restarts from 0 instead of keeping the excess, so a frame of 5 seconds sends one
    // poll and not two.
    if (pollElapsed > pollInterval && !cancelling) {
        pollElapsed = 0.0f;
        sendPoll();
    }
}

void MultiplayerFindOpponentsScreen::sendPoll()
{
    KaloServerCommand::getRangeStatus(
        [this](const nlohmann::json& reply) {
            // Polls overlap: once one reply carried the match, a later one must not start it again.
            if (matchFound)
                return;
            statusReply = reply;
            if (replyHasMatch(reply))
                takeMatch(reply);
        },
        [this](const nlohmann::json&, const std::string& message) {
            // A failed poll only shows its message. searching stays set, so the next interval
            // tries again.
            runBlockNextFrame([message] { ZPFadingTextPopup::showText(message); });
        });
}

void MultiplayerFindOpponentsScreen::takeMatch(const nlohmann::json& reply)
{
    // The latch is set at once, while the match starts on the next frame, outside the reply
    // callback. The lambda copies reply because the reference may be gone by then.
    matchFound = true;
    runBlockNextFrame([reply] { TargetRangeScreen::startMatch(reply); });
}

bool MultiplayerFindOpponentsScreen::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase>,
                                                        const NodeActivityData&)
{
    if (activity != "backButtonTapped")
        return false;
    // This stops new polls, but one already under way may still bring a match and start it.
    cancelling = true;
    ZPQuickSpinnerScreen::addQuickSpinnerScreen();
    KaloServerCommand::stopRangeSearch(
        [this](const nlohmann::json& reply) {
            ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
            if (reply.is_string() && reply.get<std::string>() == "Cancelled") {
                hideWithTransition(ZPTransitionType::PickUp);
                return;
            }
            if (!reply.is_object()) {
                ZPShowMessage("ERROR",
                              "Illegal response from the server. You may have to wait 3 minutes to try and join another match");
                hideWithTransition(ZPTransitionType::PickUp);
                return;
            }
            // The cancel request can cross with a match: a poll may have started it already, or
            // this reply may name the server itself, and then the match is played.
            if (matchFound)
                return;
            statusReply = reply;
            if (replyHasMatch(reply))
                takeMatch(reply);
        },
        [this](const nlohmann::json&, const std::string& message) {
            // Both callbacks remove the spinner first, so it does not outlast this screen.
            ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
            ZPShowMessage(message, "ERROR");
            hideWithTransition(ZPTransitionType::PickUp);
        });
    return true;
}
