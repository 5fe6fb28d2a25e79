/*
 * Offers to block the trader whose offer was declined, with a question between the tap and the
 * request. showForUser() stores the ID and shows the popup; a block tap opens the question, and
 * only its BLOCK button sends the server command. Success closes the popup, while failure shows
 * the error and leaves it open.
 */
#include "Trading/DeclinedOfferPopupScreen.h"

#include <nlohmann/json.hpp>

#include "Product/KaloServerCommand.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "Screens/ZPEasyPopupScreen.h"
#include "Screens/ZPQuickSpinnerScreen.h"

DeclinedOfferPopupScreen::DeclinedOfferPopupScreen()
{
    baseResourceInfo = new ZPBaseResourceInfo(kLayout);
    screenLayer = 27.0f;
    passesTouchesThrough = false;
    unloadOnStop = true;
    cameraTransform = std::make_shared<ZPOpenGLTransformation>(zcore::Rect(0, 0, 0, 1500), 0.0f, 0.0f, false, false);
}

DeclinedOfferPopupScreen::~DeclinedOfferPopupScreen() = default;

DeclinedOfferPopupScreen* DeclinedOfferPopupScreen::screen()
{
    return sharedScreen<DeclinedOfferPopupScreen>("DeclinedOfferPopupScreen");
}

void DeclinedOfferPopupScreen::showForUser(std::string userID)
{
    DeclinedOfferPopupScreen* shared = screen();
    // The block request reads this field when BLOCK is pressed, not when the question opens, so it
    // must name the right trader until then.
    shared->otherUserID = std::move(userID);
    shared->showWithTransition(ZPTransitionType::LayDown);
}

void DeclinedOfferPopupScreen::didLoadAll() { ZPScreen::didLoadAll(); }

bool DeclinedOfferPopupScreen::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                                                  const NodeActivityData& data)
{
    if (activity == "backButtonTapped") {
        hideWithTransition(ZPTransitionType::PickUp);
        return true;
    }
    if (activity == "blockTapped") {
        ZPEasyPopupScreen::screen()->showPopupScreenWithTitle(
            "ARE YOU SURE", "Blocking this user will keep you from messaging or trading in the future.",
            {"CANCEL", "BLOCK"}, [this](int button) {
                // Button 1 is BLOCK, the second of the list; CANCEL or any other value sends
                // nothing.
                if (button != 1)
                    return;
                // Each ending removes this spinner itself, so a new way out of the request must do
                // so too.
                ZPQuickSpinnerScreen::addQuickSpinnerScreen();
                KaloServerCommand::setUserBlock(
                    otherUserID, true,
                    [this](const nlohmann::json&) {
                        // The captured this must still be valid when the reply arrives, which
                        // holds because the shared screen is kept for the process.
                        ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
                        hideWithTransition(ZPTransitionType::PickUp);
                    },
                    [](const nlohmann::json&, const std::string& error) {
                        ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
                        ZPShowMessage(error, "ERROR");
                    });
            });
        return true;
    }
    return ZPScreen::handleNodeActivity(std::move(activity), std::move(node), data);
}
