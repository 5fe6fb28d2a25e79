/*
 * Runs the gun card's paint, sticker and share buttons, each starting from the gun's active
 * loadout design. Painting passes the design to the customise hub; its save callback compares
 * sticker counts, may ask a question, sends the design to the server and hides the hub only on
 * success. The sticker and share flows put up a status screen, wait a frame, have a preview
 * picture generated and take the status down on every way out. Work outside this area goes through
 * GunCardScreen::links(), whose slots may be empty and are tested before they are called. The
 * deferred blocks capture values and reach the screen through its static accessor, not through a
 * stored pointer.
 */
#include "Collection/GunCardDesignFlows.h"

#include <nlohmann/json.hpp>

#include "Product/KaloServerCommand.h"
#include "Collection/GunCardScreen.h"
#include "Collection/KaloCard.h"
#include "Collection/KaloCardManager.h"
#include "Collection/KaloCatalogueRows.h"
#include "Collection/QuickSpinnerHold.h"
#include "Common/KaloConstants.h"
#include "Common/KaloRarityHelpers.h"
#include "Foundation/ZPMessages.h"
#include "Items/ZPItem.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Platform/ZPPlatform.h"
#include "Rendering/ZPDynamicTextureDrawer.h"
#include "Screens/ZPDoNotAskAgainPopupScreen.h"
#include "Screens/ZPEasyPopupScreen.h"
#include "Screens/ZPOverlayScreen.h"
#include "Screens/ZPQuickSpinnerScreen.h"
#include "Skinning/ZPPreviewManager.h"

using nlohmann::json;

namespace gun_card_design_detail {

constexpr int kRare = 2;
constexpr int kLegendary = 4;

void seamMissing(const std::string& what)
{
    ZPLogMessage("GunCardScreen: no link is installed for " + what + "; nothing happens.");
}

// A result that is not a string gives an empty path; calling get<std::string>() on it would throw.
std::string pathOf(const json& result)
{
    return result.is_string() ? result.get<std::string>() : std::string();
}

// The design's item key names the gun on the server.
void saveDesign(const std::shared_ptr<KaloCard>& card, const std::shared_ptr<ZPItem>& edited)
{
    // Both callbacks hold the spinner and release it first, so it goes away whether the server
    // accepts the design or not.
    const std::shared_ptr<QuickSpinnerHold> spinner = QuickSpinnerHold::add();
    // Read now and passed by value, so the command names the loadout that was active when the
    // player saved.
    const int loadout = card->getActiveLoadout();
    const std::string text = edited->flattenAndCompress(true, nullptr).dump();
    std::string collectable;
    // Without a registered hook the collectable argument is sent as an empty string, and the save
    // still goes ahead.
    if (const auto cards = KaloCollectableCardsForGun::registeredHook())
        collectable = cards->getCardsWithOwnedRowForGun(edited->itemKey);
    KaloServerCommand::setCardLoadout2(
        edited->itemKey, loadout, text, collectable,
        [spinner, card, edited](const json&) {
            spinner->release();
            GunCardScreen::screen()->runBlockAfterFade([card, edited] {
                GunCardLinks& links = GunCardScreen::links();
                if (links.triggerOffer)
                    links.triggerOffer("GunCustomized");
                else
                    seamMissing("the special offer trigger \"GunCustomized\"");
                // Pictures made before the save show the old design, so they are deleted for this
                // item and loadout key and the texture drawer is flushed before the hub is hidden
                // and the card comes into view.
                ZPPreviewManager::sharedManager()->deletePreviewsForItem(edited, card->getActiveLoadoutKey());
                ZPDynamicTextureDrawer::sharedManager()->flushAll();
                if (links.hideCustomize)
                    links.hideCustomize(ZPTransitionType::None);
                else
                    seamMissing("hiding the customise hub");
            });
        },
        // The hub stays open, so the player can try again or cancel.
        [spinner](const json&, const std::string& error) {
            spinner->release();
            ZPShowMessage(error, "Error");
        });
}

void askThenSave(const std::shared_ptr<KaloCard>& card, const ZPItem::StickerCountMap& before,
                 const std::shared_ptr<ZPItem>& edited)
{
    // A null item from the hub ends the flow without a question and without a server call.
    if (!edited)
        return;
    // The edited counts minus those taken before the hub opened, so stickers that were there all
    // along cancel out. The false pass over the difference supplies the highest added rarity and
    // the true pass the highest removed one.
    const ZPItem::StickerCountMap difference = ZPItem::subtractStickerCount(edited->getStickerCount(), before);
    const gun_card_design::SaveQuestion question = gun_card_design::saveQuestionFor(
        getHighestStickerRarity(difference, false), getHighestStickerRarity(difference, true));
    // Saving happens only through this callback. The key identifies the question for the stored
    // answer, so each of the four questions is remembered separately.
    ZPDoNotAskAgainPopupScreen::showPopup(question.key, question.title, question.message, "Cancel", "OK",
                                          [card, edited](bool proceed) {
                                              if (proceed)
                                                  saveDesign(card, edited);
                                          });
}

// The edited item is ignored because nothing has been sent to the server yet; discarding only
// means hiding the hub. Button 1 is "OK" in the list {"CANCEL", "OK"}, and any other result keeps
// the hub open.
void askToDiscard(const std::shared_ptr<ZPItem>&)
{
    ZPEasyPopupScreen::screen()->showPopupScreenWithTitle(
        "DISCARD CHANGES?", "Are you sure you want to discard the changes you've made so far?", {"CANCEL", "OK"},
        [](int button) {
            if (button != 1)
                return;
            if (GunCardScreen::links().hideCustomize)
                GunCardScreen::links().hideCustomize(ZPTransitionType::Fade);
            else
                seamMissing("hiding the customise hub");
        });
}

// Null when the gun has no card, which callers must check before they ask for a preview.
std::shared_ptr<ZPItem> activeDesignOf(const std::string& gunKey)
{
    const std::shared_ptr<KaloCard> card = KaloCardManager::sharedManager()->getCardForKey(gunKey);
    return card ? card->getActiveLoadoutItem() : nullptr;
}

}  // namespace gun_card_design_detail

namespace gun_card_design {

SaveQuestion saveQuestionFor(int highestAdded, int highestRemoved)
{
    using namespace gun_card_design_detail;
    SaveQuestion question;
    // Ranks are compared for equality, not as a threshold, so 3 or 5 leaves the question empty.
    // The removal test comes second and overwrites the first: added 4 with removed 2 ends as
    // "RemoveRare", while added 4 with removed 0 stays "SaveLegendary".
    if (highestAdded == kLegendary)
        question = {"SaveLegendary", "Use Your Legendary Sticker?",
                    "You have applied a new Legendary sticker. Are you sure you are ready to save?"};
    else if (highestAdded == kRare)
        question = {"SaveRare", "Use Your Rare Sticker",
                    "You have applied a new Rare sticker. Are you sure you are ready to save?"};
    // The removal title says what happened; the key stays, so stored answers still apply.
    if (highestRemoved == kLegendary)
        question = {"RemoveLegendary", "Remove a Legendary Sticker?",
                    "You have removed a Legendary sticker. You will not get it back. Are you sure you want to save?"};
    else if (highestRemoved == kRare)
        question = {"RemoveRare", "Remove a Rare Sticker?",
                    "You have removed a Rare sticker. You will not get it back. Are you sure you are ready to save?"};
    return question;
}

// The sign carries the outcome for stickerButtonTapped: a positive value is a side length, 0 leads
// to the popup about the system version, and a negative value to the short platform notice. The
// version counts only on "apple".
int stickerPictureSize(const std::string& platform, int osMajorVersion)
{
    if (platform == "mac")
        return 2000;
    if (platform == "apple")
        return osMajorVersion > 9 ? 618 : 0;
    return -1;
}

StickerLabels stickerLabelsForGun(const std::string& gunKey)
{
    const ZPRow gun = ZPZephrinObjectManager::sharedManager()->getPackageForType(KaloTables::KaloGun, gunKey);
    // The defaults stand unless a column provides something better. A gunType of "Rifle" gives
    // "Rifles", but a null or empty one keeps "Other", so the label never becomes a lone "s".
    StickerLabels labels{"Other", ""};
    if (!gun.exists)
        return labels;
    // An absent column reads as SQL NULL, which is no type or name.
    std::string text;
    if (KaloCatalogueRows::columnText(gun, "gunType", text) && !text.empty())
        labels.type = text + "s";
    if (KaloCatalogueRows::columnText(gun, "name", text))
        labels.name = text;
    return labels;
}

} // namespace gun_card_design

void GunCardScreen::paintButtonTapped()
{
    using namespace gun_card_design_detail;
    const std::shared_ptr<KaloCard> card = KaloCardManager::sharedManager()->getCardForKey(gunKey);
    if (!card)
        return;
    // Tested before the fade is scheduled, so the player gets an answer at once instead of a fade
    // that leads nowhere.
    if (!links().startCustomizeWithItem) {
        seamMissing("the customise hub");
        ZPFadingTextPopup::showText("not available");
        return;
    }
    const std::shared_ptr<ZPItem> design = card->getActiveLoadoutItem();
    // The hub is handed this same design object, so the counts have to be taken before editing
    // starts; askThenSave would otherwise have no earlier state to compare with.
    const ZPItem::StickerCountMap before = design->getStickerCount();
    runBlockAfterFade([card, design, before] {
        // The block runs later, when the slot may have changed, and calling an empty std::function
        // throws.
        if (!links().startCustomizeWithItem)
            return;
        links().startCustomizeWithItem(
            design, "SAVE", [card, before](std::shared_ptr<ZPItem> edited) { askThenSave(card, before, edited); },
            askToDiscard);
    });
}

void GunCardScreen::stickerButtonTapped()
{
    using namespace gun_card_design_detail;
    const std::string platform = ZPPlatform::getPlatformString();
    const int size = gun_card_design::stickerPictureSize(platform, ZPPlatform::getOSMajorVersion());
    if (size == 0) {
        ZPEasyPopupScreen::screen()->showPopupScreenWithTitle(
            "NOT SUPPORTED", "Stickers are only supported in iOS 10 and above.", {"OK"}, [](int) {});
        return;
    }
    if (size < 0) {
        ZPFadingTextPopup::showText("This feature is only available on iOS");
        return;
    }
    const std::shared_ptr<ZPItem> design = activeDesignOf(gunKey);
    // Checked before the status screen goes up, so this early return has nothing to take down.
    if (!design)
        return;
    const gun_card_design::StickerLabels labels = gun_card_design::stickerLabelsForGun(gunKey);
    ZPQuickStatusScreen::addQuickStatusScreenWithTitle("Creating Sticker");
    // Waiting a frame lets the status screen appear before picture generation begins.
    runBlockNextFrame([design, labels, platform, size] {
        const float side = static_cast<float>(size);
        ZPPreviewManager::sharedManager()->generateSocialPreviewForItem(
            design, zcore::Size(side, side), false,
            [labels, platform](const json& result) {
                ZPQuickStatusScreen::removeQuickStatusScreen();
                const std::string path = pathOf(result);
                // Only "mac" and "apple" have a positive size, so this branch is the mac one. It
                // shows the path of the picture and does not use the sticker store.
                if (platform != "apple") {
                    ZPEasyPopupScreen::screen()->showPopupScreenWithTitle("STICKERS ADDED!", path, {"OK", "HELP"},
                                                                          [](int) {});
                    return;
                }
                // Without the sticker store nothing was added, so nothing may say so.
                if (!GunCardScreen::links().addUserSticker) {
                    seamMissing("the user sticker store");
                    ZPFadingTextPopup::showText("not available");
                    return;
                }
                // The store reports failure by returning false, and the success popup is reached
                // only after true.
                if (!GunCardScreen::links().addUserSticker(path, labels.name, labels.type)) {
                    ZPEasyPopupScreen::screen()->showPopupScreenWithTitle(
                        gun_card_design::kStickerNotAddedTitle, gun_card_design::kStickerNotAddedMessage, {"OK"},
                        [](int) {});
                    return;
                }
                ZPEasyPopupScreen::screen()->showPopupScreenWithTitle(
                    "STICKERS ADDED!", "In Messages, open the Kalovex stickers app to send ont to your friends",
                    {"OK", "HELP"}, [](int button) {
                        // Button 1 is "HELP"; "OK" just closes the popup.
                        if (button == 1)
                            ZPPlatform::openURL(gun_card_design::kStickerHelpURL);
                    });
            },
            [](const json&, const std::string&) { ZPQuickStatusScreen::removeQuickStatusScreen(); });
    });
}

void GunCardScreen::shareButtonTapped()
{
    using namespace gun_card_design_detail;
    ZPQuickStatusScreen::addQuickStatusScreenWithTitle("Loading");
    // Copied so that the block keeps the gun that was tapped, whatever gunKey holds a frame later.
    const std::string key = gunKey;
    runBlockNextFrame([key] {
        const std::shared_ptr<ZPItem> design = activeDesignOf(key);
        // The status screen is already up at this point, so it has to be removed before returning.
        if (!design) {
            ZPQuickStatusScreen::removeQuickStatusScreen();
            ZPLogMessage("GunCardScreen: " + key + " has no gun card; there is no design to share.");
            return;
        }
        ZPPreviewManager::sharedManager()->generateSocialPreviewForItem(
            design, zcore::Size(1024.0f, 768.0f), true,
            [](const json& result) {
                ZPPlatform::socialShareMessage(gun_card_design::kShareText, pathOf(result), "");
                ZPQuickStatusScreen::removeQuickStatusScreen();
            },
            [](const json&, const std::string&) { ZPQuickStatusScreen::removeQuickStatusScreen(); });
    });
}
