/*
 * Runs the screen that shows one gun with its card, specifications and action buttons.
 * showScreenForGunKey stores the key in gunKey, which the later steps read: loadAll picks the
 * layout from it, and didLoadAll then adds the card, the specifications and the rarity icon. Taps
 * arrive by name in handleNodeActivity and go to one handler each. Several handlers reach other
 * features through the slots in links(), which are tested before they are called, so an empty slot
 * leads to a log line.
 */
#include "Collection/GunCardScreen.h"

#include "Product/KaloOwnedItemsManager.h"
#include "Product/KaloServerCommand.h"
#include "Collection/GunCardNodes.h"
#include "Collection/GunDetailsColumn.h"
#include "Collection/KaloCard.h"
#include "Collection/KaloCardManager.h"
#include "Collection/KaloOwnedCardRarity.h"
#include "Collection/LoadoutsScreen.h"
#include "Common/KaloConstants.h"
#include "Common/KaloLinks.h"
#include "Foundation/ZPMessages.h"
#include "Guns/GunFiringScreen.h"
#include "Product/KaloPlayerTimers.h"
#include "Items/ZPItem.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "ObjectStore/ZPPackageDependency.h"
#include "ObjectStore/ZPPackageDependencyInstaller.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Platform/ZPPlatform.h"
#include "Platform/ZPProductPlatformBase.h"
#include "Rendering/ZPOpenGLManager.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "SceneGraph/NodeBase.h"
#include "Screens/ZPQuickSpinnerScreen.h"
#include "Screens/ZPTutorialManager.h"
#include "Widgets/NodeScrollContainer.h"

using nlohmann::json;

namespace gun_card_screen_detail {
const char* const kScreenName = "GunCardScreen";
const char* const kPreviewChanged = "PreviewChanged";

ZPRow rowOf(const std::string& type, const std::string& key)
{
    return ZPZephrinObjectManager::sharedManager()->getPackageForType(type, key);
}

void linkMissing(const std::string& what)
{
    ZPLogMessage("GunCardScreen: no link is installed for " + what + "; nothing happens.");
}
}  // namespace gun_card_screen_detail

GunCardScreen::GunCardScreen()
{
    cameraTransform = std::make_shared<ZPOpenGLTransformation>(zcore::Rect(0, 0, 0, 1500), 0.0f, 0.0f, false, false);
    // Allocated with new because loadAll deletes it and puts another in its place. This first
    // layout is only a starting value, as the gun is not known yet.
    baseResourceInfo = new ZPBaseResourceInfo(kLayout);
    unloadOnStop = true;
    unloadWhenCovered = true;
    passesTouchesThrough = false;
    screenLayer = 13.0f;
    // gotScreenNotification compares against the same constant, so a name added here also needs a
    // branch there.
    notificationsWhileLoaded = {gun_card_screen_detail::kPreviewChanged};
}

GunCardScreen::~GunCardScreen() = default;

GunCardScreen* GunCardScreen::screen()
{
    return sharedScreen<GunCardScreen>(gun_card_screen_detail::kScreenName);
}

GunCardLinks& GunCardScreen::links()
{
    // One set of slots for the whole process, made on the first call; code that fills a slot and
    // the handlers that read it share this object.
    static GunCardLinks slots;
    return slots;
}

GunCardScreen* GunCardScreen::showScreenForGunKey(const std::string& key, bool show)
{
    GunCardScreen* shown = screen();
    // Set before the screen is shown, because loading reads the key to choose the layout and build
    // the card.
    shown->gunKey = key;
    if (ZPProductPlatformBase* product = ZPProductPlatformBase::sharedManagerIfInstalled())
        product->logCrashlytics("Start Gun Screen With Gun: " + key);
    // With show false the key is still stored and the card row below still made; the caller gets
    // the screen back without a transition.
    if (show)
        shown->showWithTransition(ZPTransitionType::LayDown);
    const ZPRow gunRow = gun_card_screen_detail::rowOf(KaloTables::KaloGun, key);
    const ZPRow cardRow = gun_card_screen_detail::rowOf(KaloTables::KaloOwnedCards, key);
    const bool owned = KaloOwnedItemsManager::sharedManager()->isItemOwned(KaloTables::KaloGun, key);
    // Only an owned gun from the released catalogue gets a row, and only when it has none, so an
    // existing row is left alone.
    if (!cardRow.exists && gunRow.exists && owned)
        KaloCardManager::sharedManager()->createCardRow(key);
    return shown;
}

std::string GunCardScreen::layoutForGunKey(const std::string& key)
{
    // Anything without a usable catalogue row takes this layout, so an unknown key gets it as well
    // as an announced gun.
    if (!gun_card_screen_detail::rowOf(KaloTables::KaloGun, key).exists)
        return kLayoutUnreleased;
    return ZPPlatform::canCreateStickers() ? kLayout : kLayoutStickerless;
}

bool GunCardScreen::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> /*node*/,
                                       const NodeActivityData& /*data*/)
{
    if (activity == "infoButtonTapped")
        infoButtonTapped();
    else if (activity == "fireButtonTapped")
        fireButtonTapped();
    else if (activity == "closeButtonTapped")
        closeButtonTapped();
    else if (activity == "rangeButtonTapped")
        rangeButtonTapped();
    else if (activity == "requestButtonTapped")
        requestButtonTapped();
    else if (activity == "seeCardsButtonTapped")
        seeCardsButtonTapped();
    else if (activity == "paintButtonTapped")
        paintButtonTapped();
    else if (activity == "stickerButtonTapped") {
        // The sticker flow starts, yet the tap is reported as not handled.
        stickerButtonTapped();
        return false;
    } else if (activity == "loadoutsButtonTapped")
        loadoutsButtonTapped();
    else if (activity == "wikiButtonTapped")
        wikiButtonTapped();
    else if (activity == "shareButtonTapped")
        shareButtonTapped();
    else
        return false;
    // Reached after a handler has run; a name that matches no branch has already returned false.
    return true;
}

void GunCardScreen::start()
{
    ZPTutorialManager::sharedManager()->reachedTrigger("GunCardScreenOpened");
    ZPScreen::start();
}

void GunCardScreen::loadAll()
{
    // The layout is chosen anew at each load, since gunKey may have changed since the last one.
    // The swap has to come before the base class loads, or the old layout would be used.
    delete baseResourceInfo;
    baseResourceInfo = new ZPBaseResourceInfo(layoutForGunKey(gunKey));
    ZPScreen::loadAll();
}

void GunCardScreen::didLoadAll()
{
    // The base class goes first because the steps below look up nodes of the loaded layout by
    // name.
    ZPScreen::didLoadAll();
    // Without a key the bare layout stays up, with no card or specifications.
    if (gunKey.empty()) {
        ZPAlertMessage("You must set a card key to use the GunCardScreen. Use convenience constructor");
        return;
    }
    addLargeCard();
    addSpecifications();
    updateRarityIcon();
}

void GunCardScreen::unloadAll()
{
    ZPScreen::unloadAll();
    // scrollBox is an owning pointer, so the box would outlive the unload if it were not detached
    // and released here. It is null when the layout had no box or an earlier unload cleared it.
    if (scrollBox) {
        scrollBox->setParent(std::weak_ptr<NodeBase>());
        scrollBox.reset();
    }
}

void GunCardScreen::gotScreenNotification(const std::string& notificationName, json& /*data*/)
{
    // Drops the whole tree instead of refreshing the one picture; the next load builds the card
    // again with the design that is active by then.
    if (notificationName == gun_card_screen_detail::kPreviewChanged)
        unloadAll();
}

void GunCardScreen::addLargeCard()
{
    // Kept in the member so that unloadAll can detach it. Without this box no card is made, not
    // even an announced gun's, which hangs under "CardCenter".
    scrollBox = nodeNamed("ScrollBox", true, nullptr);
    if (!scrollBox)
        return;
    std::shared_ptr<NodeBase> card;
    const ZPRow gunRow = gun_card_screen_detail::rowOf(KaloTables::KaloGun, gunKey);
    if (gunRow.exists) {
        // The 1 asks for the player's active design and true for the medal stars; an announced gun
        // below gets neither.
        card = createGunCardForKey(gunKey, "LargeCard", 1, true, gunRow["name"], "",
                                   json{{"X", "36.0%PL"}, {"Y", "44%PT"}}, scrollBox);
    } else {
        // An announced card sits at the origin of "CardCenter" instead of at a percentage position
        // in the scroll box. A key found in neither table leaves card null.
        const ZPRow announced = gun_card_screen_detail::rowOf(KaloTables::KaloUnreleasedGun, gunKey);
        std::shared_ptr<NodeBase> center = announced.exists ? nodeNamed("CardCenter", true, nullptr) : nullptr;
        if (center)
            card = createGunCardForKey(gunKey, "LargeCard", 0, false, announced["name"], "", json::array({0, 0, 0}),
                                       center);
    }
    if (!card)
        return;
    std::shared_ptr<NodeBase> diamondBox = nodeNamed("DiamondBox", true, nullptr);
    std::shared_ptr<NodeBase> diamond = nodeNamed("Diamond", true, nullptr);
    // Taken out only once a card exists, so the diamond stays visible when none could be made.
    if (diamondBox && diamond)
        diamondBox->setParent(std::weak_ptr<NodeBase>());
}

void GunCardScreen::addSpecifications()
{
    // The released row wins when a gun is in both tables; with a row in neither, the section is
    // left out.
    ZPRow row = gun_card_screen_detail::rowOf(KaloTables::KaloGun, gunKey);
    if (!row.exists)
        row = gun_card_screen_detail::rowOf(KaloTables::KaloUnreleasedGun, gunKey);
    if (!row.exists)
        return;
    // Looked up again by name, so the section does not depend on addLargeCard having set the
    // member.
    if (std::shared_ptr<NodeBase> box = nodeNamed("ScrollBox", true, nullptr))
        addGunSpecSection(row, box);
}

void GunCardScreen::updateRarityIcon()
{
    const int rarity = KaloOwnedCardRarity::getOwnedRarityForGun(gunKey);
    std::shared_ptr<NodeBase> icon = nodeNamed("CardRarityIcon", true, nullptr);
    // The rarity is used as an index into the sprite list, so a value of 2 takes the third sprite.
    // A value below 0 or past the end keeps the icon's present sprite.
    if (icon && rarity >= 0 && rarity < static_cast<int>(KaloRarity::RarityCardSprites.size()))
        icon->setSprite(KaloRarity::RarityCardSprites[static_cast<std::size_t>(rarity)]);
}

void GunCardScreen::infoButtonTapped()
{
    // Gives the box a push of 40 along y and leaves the movement to the container. A node of
    // another type, or none, makes the tap do nothing.
    if (auto box = std::dynamic_pointer_cast<NodeScrollContainer>(nodeNamed("ScrollBox", true, nullptr)))
        box->velocity = zcore::Vec2(0.0f, 40.0f);
}

void GunCardScreen::fireButtonTapped()
{
    const ZPRow gunRow = gun_card_screen_detail::rowOf(KaloTables::KaloGun, gunKey);
    if (!gunRow.isColored()) {
        hide();
        return;
    }
    std::shared_ptr<KaloCard> card = KaloCardManager::sharedManager()->getCardForKey(gunKey);
    if (!card)
        return;
    std::shared_ptr<ZPItem> item = card->getActiveLoadoutItem();
    if (!item)
        return;
    // The density depends on the screen size, and the list of files to install is then asked for
    // at that density.
    const float ppm = item->getPPMWithViewportSize(ZPOpenGLManager::sharedManager()->getScreenSize());
    std::vector<ZPPackageDependency> dependencies = item->getDependenciesAtPPM(ppm);
    // Copied because the install may end after the screen has moved on to another gun; the
    // callback uses this copy and does not touch the screen object.
    const std::string key = gunKey;
    ZPPackageDependencyInstaller::verifyOrInstallDependencyList(
        dependencies, true, true, [key](const json&) { GunFiringScreen::showScreenForItem(key); },
        [](const json&, const std::string& error) {
            ZPShowMessage("Please check your internet connection. Error: " + error, "Download Failed");
        });
}

void GunCardScreen::closeButtonTapped()
{
    // The transition is started before the tutorial trigger is reported.
    hideWithTransition(ZPTransitionType::PickUp);
    ZPTutorialManager::sharedManager()->reachedTrigger("BackedOutOfCard");
}

void GunCardScreen::rangeButtonTapped()
{
    GunCardLinks& slots = links();
    // A card held at count 0 (traded or merged away) is refused by the match search.
    const std::string cardKey = KaloOwnedCardRarity::getHighestOwnedCardForGun(gunKey);
    // An empty key leaves the lobby's active card as it was. A missing slot here is only logged
    // and the tap goes on, unlike the lobby slots further down. The card is set before the
    // remaining uses are checked, so it applies on both paths.
    if (!cardKey.empty()) {
        if (slots.setRangeActiveCard)
            slots.setRangeActiveCard(cardKey);
        else
            gun_card_screen_detail::linkMissing("the range lobby's active card");
    }
    if (KaloPlayerTimers::remainingRangeUses() == 0) {
        if (slots.replaceWithRangeNoRewards)
            slots.replaceWithRangeNoRewards(this);
        else
            gun_card_screen_detail::linkMissing("the range's no-rewards screen");
        return;
    }
    // All three slots are checked before the first is called, so event mode is not switched off
    // when the lobby could not be opened afterwards.
    if (!slots.setRangeEventMode || !slots.downloadAllRanges || !slots.replaceWithRangeLobby) {
        gun_card_screen_detail::linkMissing("the range lobby");
        return;
    }
    slots.setRangeEventMode(false);
    // The lobby replaces this screen only after the download succeeds; on failure the player stays
    // here. The callback uses this, so the screen object has to exist until then.
    slots.downloadAllRanges([this] { links().replaceWithRangeLobby(this); }, [] {});
}

void GunCardScreen::requestButtonTapped()
{
    // The task advances when the button is tapped, whatever the server answers.
    if (links().progressActionTask)
        links().progressActionTask("Request");
    else
        gun_card_screen_detail::linkMissing("the season pass task \"Request\"");
    // Added before the request goes out, so that either callback finds a spinner to remove. Both
    // have to remove it, or it would stay up after a failed request.
    ZPQuickSpinnerScreen::addQuickSpinnerScreen();
    KaloServerCommand::requestGun(
        gunKey, [](const json&) { ZPQuickSpinnerScreen::removeQuickSpinnerScreen(); },
        [](const json&, const std::string&) { ZPQuickSpinnerScreen::removeQuickSpinnerScreen(); });
}

void GunCardScreen::seeCardsButtonTapped()
{
    if (links().showCardsToCollect)
        links().showCardsToCollect(gunKey);
    else
        gun_card_screen_detail::linkMissing("the cards to collect");
}

void GunCardScreen::loadoutsButtonTapped()
{
    LoadoutsScreen::screen()->showToSelectLoadout(gunKey);
}

void GunCardScreen::wikiButtonTapped()
{
    // Progress is counted before the link is looked at, so a gun without a wiki page still
    // advances the task.
    if (links().progressActionTask)
        links().progressActionTask("Wiki");
    else
        gun_card_screen_detail::linkMissing("the season pass task \"Wiki\"");
    // Only the released catalogue is read, so for an announced gun the tap ends here.
    const ZPRow gunRow = gun_card_screen_detail::rowOf(KaloTables::KaloGun, gunKey);
    if (!gunRow.exists)
        return;
    const std::string& url = gunRow["wiki"];
    if (url.empty())
        return;
    // The address comes from catalogue data, so its kind is checked before it is handed on to be
    // opened.
    if (!isWebOrMailLink(url)) {
        ZPLogMessage("GunCardScreen: the wiki link of " + gunKey + " is not a web or mail link; not opened.");
        return;
    }
    KaloLinks::openForPlayer(url);
}
