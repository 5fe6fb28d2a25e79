#include "Collection/CharmDetailsScreen.h"

#include <GLES2/gl2.h>

#include "Actions/ZPActionController.h"
#include "Common/KaloConstants.h"
#include "Common/KaloRowNumbers.h"
#include "Foundation/ZPMessages.h"
#include "Items/NodeMount.h"
#include "Items/ZPItem.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "ObjectStore/ZPPackageDependency.h"
#include "ObjectStore/ZPPackageDependencyInstaller.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Rendering/ZPOpenGLManager.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/ZPNodeController.h"
#include "SceneGraph/ZPNodeFactory.h"
#include "SceneGraph/ZPTouchController.h"
#include "Screens/ZPQuickSpinnerScreen.h"
#include "Widgets/NodeTextLabel.h"

using nlohmann::json;

namespace charm_details_detail {
const char* const kScreenName = "CharmDetailsScreen";
const char* const kAttachment = "KaloAttachment";

bool refuse(const std::string& message)
{
    ZPShowMessage(message, "Error");
    return false;
}
}  // namespace charm_details_detail

CharmDetailsScreen::CharmDetailsScreen()
    : charmTransform(std::make_shared<ZPOpenGLTransformation>(zcore::Rect(0, 0, 410, 0), 0.0f, 0.0f, false, false))
{
    cameraTransform = std::make_shared<ZPOpenGLTransformation>(zcore::Rect(0, 0, 0, 1500), 0.0f, 0.0f, false, false);
    baseResourceInfo = new ZPBaseResourceInfo(kLayout);
    screenLayer = 60.0f;
    passesTouchesThrough = false;
    unloadOnStop = true;
}

CharmDetailsScreen::~CharmDetailsScreen() = default;

CharmDetailsScreen* CharmDetailsScreen::screen()
{
    return sharedScreen<CharmDetailsScreen>(charm_details_detail::kScreenName);
}

void CharmDetailsScreen::showScreenForCharmCardKey(const std::string& key)
{
    CharmDetailsScreen* shown = screen();
    shown->cardKey = key;
    // A refusal has shown its message; no spinner was started.
    if (!shown->loadCardData())
        return;
    shown->item = std::make_shared<ZPItem>(charm_details_detail::kAttachment, shown->itemKey);
    const float ppm = shown->item->getPPMWithViewportSize(ZPOpenGLManager::sharedManager()->getScreenSize());
    std::vector<ZPPackageDependency> dependencies = shown->item->getDependenciesAtPPM(ppm);
    ZPQuickSpinnerScreen::addQuickSpinnerScreen();
    ZPPackageDependencyInstaller::verifyOrInstallDependencyList(
        dependencies, true, false,
        [](const json&) {
            ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
            CharmDetailsScreen::screen()->showWithTransition(ZPTransitionType::LayDown);
        },
        [](const json&, const std::string& error) {
            ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
            ZPShowMessage(error, "ERROR");
        });
}

bool CharmDetailsScreen::loadCardData()
{
    using namespace charm_details_detail;
    ZPZephrinObjectManager* store = ZPZephrinObjectManager::sharedManager();
    const ZPRow card = store->getPackageForType("KaloCollectableCards", cardKey);
    if (!card.exists)
        return refuse("Unable to find card");
    if (card["itemType"] != kAttachment)
        return refuse("Card specified is not a charm card");
    // A rarity that holds no number is refused as one outside the table would be.
    int32_t cardRarity = -1;
    if (!readLeadingInt(card["rarity"], cardRarity) || cardRarity < 0 ||
        cardRarity >= static_cast<int32_t>(KaloRarity::RarityNames.size()))
        return refuse("Invalid Rarity in Charm Card");
    const ZPRow attachment = store->getPackageForType(kAttachment, card["itemKey"]);
    if (!attachment.exists)
        return refuse("Unable to find attachment");
    itemKey = card["itemKey"];
    rarity = cardRarity;
    charmName = attachment["name"];
    return true;
}

bool CharmDetailsScreen::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase>, const NodeActivityData&)
{
    if (activity == "charmTapped") {
        pokeCharm();
        return true;
    }
    if (activity == "backButtonTapped") {
        hideWithTransition(ZPTransitionType::PickUp);
        return true;
    }
    return false;
}

void CharmDetailsScreen::didLoadAll()
{
    ZPScreen::didLoadAll();
    if (!nodeNamed("MainContainer", true, nullptr))
        return;
    setupLabels();
    setupCharm();
}

void CharmDetailsScreen::setupLabels()
{
    setTextNode("Charm_Label", charmName, true);
    if (rarity < 0 || rarity >= static_cast<int>(KaloRarity::RarityNames.size()))
        return;
    const std::size_t index = static_cast<std::size_t>(rarity);
    if (std::shared_ptr<NodeTextLabel> label = setTextNode("Rarity_Label", KaloRarity::RarityNames[index] + " Charm", true))
        label->setColor(KaloRarity::RarityColors[index]);
}

void CharmDetailsScreen::setupCharm()
{
    charmController = ZPNodeController::createNodeController();
    if (!charmController || !charmTransform)
        return;
    charmController->setTransform(charmTransform);
    charmController->setScreen(weak_from_this());
    ZPOpenGLManager::sharedManager()->setStartThreadState();
    const json mountDescription = templateNamed("AttachMount");
    std::shared_ptr<NodeMount> mount =
        ZPNodeFactory::createAndLoad<NodeMount>("MountPoint", charmController->getRootNode(), mountDescription);
    if (item && mount)
        item->generateInNodeController(charmController, mount, true, "");
}

void CharmDetailsScreen::pokeCharm()
{
    pokeTimer = 0.0f;
    if (!charmController)
        return;
    static const json poke = json::parse(R"({"ActionType": "Poke", "Nodes": ["#FireRecoil"]})");
    if (std::shared_ptr<ZPActionController> actions = charmController->getActionController())
        actions->runAction(poke, std::weak_ptr<NodeBase>(charmController->getRootNode()), "", 0.0f, false);
}

void CharmDetailsScreen::unloadAll()
{
    ZPScreen::unloadAll();
    if (!charmController)
        return;
    if (std::shared_ptr<ZPTouchController> touches = charmController->getTouchController())
        touches->removeAllTouchableObjects();
    charmController.reset();
}

void CharmDetailsScreen::advanceByTime(float seconds)
{
    ZPScreen::advanceByTime(seconds);
    pokeTimer += seconds;
    if (pokeTimer > kPokeInterval)
        pokeCharm();
    if (charmController)
        charmController->advanceByTime(seconds);
    if (charmTransform)
        charmTransform->advanceTime(seconds);
}

void CharmDetailsScreen::render()
{
    if (!loadLazily())
        return;
    const int light = ZPOpenGLManager::sharedManager()->getUniformLocation("light2Intensity");
    if (light >= 0)
        glUniform1f(light, 0.0f);
    setPreDrawState();
    loadProjection();
    drawScreen();
    if (charmTransform)
        charmTransform->applyOpenGLTransformation();
    if (charmController)
        charmController->render();
    setPostDrawState();
}
