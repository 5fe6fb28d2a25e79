/*
 * Looks up a charm card and its attachment in the object store, then shows the charm's name,
 * rarity and node tree on a screen of its own. showScreenForCharmCardKey stores the key, loads the
 * card data and creates the item before the packages are installed; didLoadAll reads those fields
 * later to fill the labels and build the charm. While the screen runs, advanceByTime drives the
 * poke timer, the charm's controller and its transformation, and render draws the charm. All calls
 * work on one shared screen, so a new opening overwrites the fields of the last one.
 */
#include "Collection/CharmDetailsScreen.h"

#include "Common/KaloCharmPreview.h"
#include "Common/KaloConstants.h"
#include "Common/KaloRowNumbers.h"
#include "Foundation/ZPMessages.h"
#include "Items/ZPItem.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "SceneGraph/ZPNodeController.h"
#include "Widgets/NodeTextLabel.h"

using nlohmann::json;

namespace charm_details_detail {
const char* const kScreenName = "CharmDetailsScreen";
const char* const kAttachment = "KaloAttachment";

// Always returns false, so a failed check can show its message and leave loadCardData in one
// statement.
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
    // Uses the itemKey that loadCardData has just stored. The item must be set before the screen
    // loads, because setupCharm hands it to the preview builder.
    shown->item = std::make_shared<ZPItem>(charm_details_detail::kAttachment, shown->itemKey);
    // The callback captures nothing and fetches the shared screen again, so it shows whatever card
    // the fields hold when the installation ends.
    KaloCharmPreview::installPackages(*shown->item, [] {
        CharmDetailsScreen::screen()->showWithTransition(ZPTransitionType::LayDown);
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
    // These fields are written only after every check has passed, so a refused card leaves the
    // previous item key, rarity and name in place. cardKey has already changed by then.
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
    // Guards the two table lookups below, since rarity is a public field. Out of range, the name
    // is still set and the rarity label is left alone.
    if (rarity < 0 || rarity >= static_cast<int>(KaloRarity::RarityNames.size()))
        return;
    const std::size_t index = static_cast<std::size_t>(rarity);
    if (std::shared_ptr<NodeTextLabel> label = setTextNode("Rarity_Label", KaloRarity::RarityNames[index] + " Charm", true))
        label->setColor(KaloRarity::RarityColors[index]);
}

void CharmDetailsScreen::setupCharm()
{
    charmController = KaloCharmPreview::build(weak_from_this(), charmTransform, templateNamed("AttachMount"), item);
}

void CharmDetailsScreen::pokeCharm()
{
    // Each poke restarts the interval, so a tap puts off the next automatic poke by the full 3.5
    // s.
    pokeTimer = 0.0f;
    KaloCharmPreview::poke(charmController);
}

void CharmDetailsScreen::unloadAll()
{
    ZPScreen::unloadAll();
    KaloCharmPreview::release(charmController);
}

void CharmDetailsScreen::advanceByTime(float seconds)
{
    ZPScreen::advanceByTime(seconds);
    // The timer starts at 2.75, so the first automatic poke comes once slightly more than 0.75 s
    // has been added. A single long frame gives one poke, not several, because pokeCharm sets the
    // timer back to zero.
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
    KaloCharmPreview::renderOver(*this, charmTransform, charmController);
}
