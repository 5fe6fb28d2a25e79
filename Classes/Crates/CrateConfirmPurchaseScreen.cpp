/*
 * Holds one purchase question at a time in the shared screen and turns the player's tap into a
 * call of the stored answer. confirmPurchase writes the members and then shows the popup,
 * didLoadAll fills the layout from them, and handleNodeActivity sends yes or no through
 * answerAfterHide. A later confirmPurchase replaces the question and answer of the one before.
 */
#include "Crates/CrateConfirmPurchaseScreen.h"

#include <nlohmann/json.hpp>

#include "Common/KaloConstants.h"
#include "Foundation/ZPMessages.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "SceneGraph/ZPNodeFactory.h"
#include "Widgets/NodeButton.h"
#include "Widgets/NodeWebImage.h"

using nlohmann::json;

CrateConfirmPurchaseScreen::CrateConfirmPurchaseScreen()
{
    cameraTransform = std::make_shared<ZPOpenGLTransformation>(zcore::Rect(0, 0, 0, 1500), 0.0f, 0.0f, false, false);
    baseResourceInfo = new ZPBaseResourceInfo("KaloMenu+CrateConfirmPurchasePopup");
    screenLayer = 57.0f;
    passesTouchesThrough = false;
    // Each showing therefore loads again and runs didLoadAll, which is where a new crate, text and
    // price reach the nodes.
    unloadOnStop = true;
}

CrateConfirmPurchaseScreen* CrateConfirmPurchaseScreen::screen()
{
    return sharedScreen<CrateConfirmPurchaseScreen>("CrateConfirmPurchaseScreen");
}

void CrateConfirmPurchaseScreen::confirmPurchase(const std::string& crateKey, const std::string& confirmText,
                                                 int price, bool skip, Answer answer)
{
    // The skip path returns before the shared screen is touched, so a question already stored
    // there keeps its values.
    if (skip) {
        if (answer)
            answer(true);
        return;
    }
    // The members must be set before the show, because didLoadAll reads the key, text and price.
    CrateConfirmPurchaseScreen* shown = screen();
    shown->crateKey = crateKey;
    shown->confirmText = confirmText;
    shown->price = price;
    shown->answer = std::move(answer);
    shown->showWithTransition(ZPTransitionType::LayDown);
}

void CrateConfirmPurchaseScreen::didLoadAll()
{
    ZPScreen::didLoadAll();
    // For an unknown key the popup hides itself and leaves the nodes unfilled; the answer is not
    // called on this path.
    if (!ZPZephrinObjectManager::sharedManager()->getPackageForType(KaloTables::KaloCrate, crateKey).exists) {
        ZPLogMessage("CrateConfirmPurchaseScreen didLoadAll: no crate " + crateKey);
        ZPShowMessage("Crate Not Found?", "ERROR");
        hide();
        return;
    }
    if (const auto button = std::dynamic_pointer_cast<NodeButton>(nodeNamed("BuyCrateButton", false, nullptr)))
        button->setText(std::to_string(price));
    setTextNode("ConfirmLabel", confirmText, true);
    if (const std::shared_ptr<NodeBase> mount = nodeNamed("CrateMount", false, nullptr)) {
        json description = json::object();
        // A key "Gold" would give the item name "KaloCrate+Gold".
        description["ItemPreview"] = "KaloCrate+" + crateKey;
        description["UseItemSize"] = true;
        description["Transformation"]["Scale"] = json::array({"100BY85%RPS", "100BY85%RPS", 1});
        description["Transformation"]["Position"] = json::array({0, "52%PT", 0});
        ZPNodeFactory::createAndLoad<NodeWebImage>("crate", mount, description);
    }
}

void CrateConfirmPurchaseScreen::answerAfterHide(bool buy)
{
    // Hiding comes before the answer: the answer may show this same shared screen again, and a
    // later hide would then close the new question.
    hideWithTransition(ZPTransitionType::PickUp);
    // A copy: the answer may start another confirmation, which replaces the member.
    const Answer call = answer;
    if (call)
        call(buy);
}

bool CrateConfirmPurchaseScreen::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase>,
                                                    const NodeActivityData&)
{
    if (activity == "buyButtonTapped")
        answerAfterHide(true);
    else if (activity == "backButtonTapped")
        answerAfterHide(false);
    else
        return false;
    return true;
}
