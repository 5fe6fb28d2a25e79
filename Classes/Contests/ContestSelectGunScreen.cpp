/*
 * Lets the player choose a gun for a contest entry and carries the chosen design through
 * customising, checking, naming and sending. Loading reads the contest's topic and allowed guns
 * into allowedGunRows, and the gun lists hold pointers into those rows. The collection viewer
 * works from the shown lists, which are refreshed from the filtered lists when it asks for its
 * sections. A tap on a collected gun starts a chain of callbacks that carry the design, the
 * contest and the gun key by value and reach the screen through screen(), so the chain does not
 * depend on the lists staying loaded.
 */
#include "Contests/ContestSelectGunScreen.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "Product/KaloOwnedItemsManager.h"
#include "Product/ZPProductUserManager.h"
#include "Collection/KaloCard.h"
#include "Collection/GunPickerSearch.h"
#include "Collection/KaloCardManager.h"
#include "Collection/LoadoutsScreen.h"
#include "Common/KaloConstants.h"
#include "Common/KaloNameRule.h"
#include "Common/KaloRarityHelpers.h"
#include "Contests/ContestStartScreen.h"
#include "Contests/ContestTimeToVoteScreen.h"
#include "Contests/ContestsLinks.h"
#include "Contests/ContestsListScreen.h"
#include "Contests/KaloContest.h"
#include "Foundation/ZPMessages.h"
#include "Items/ZPItem.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Rendering/ZPDynamicTextureDrawer.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "Screens/ZPDoNotAskAgainPopupScreen.h"
#include "Screens/ZPEasyPopupScreen.h"
#include "Screens/ZPInputScreen.h"
#include "Screens/ZPOverlayScreen.h"
#include "Screens/ZPQuickSpinnerScreen.h"
#include "Widgets/NodeCollectionViewer.h"
#include "Widgets/NodeTextLabel.h"
#include "Widgets/NodeWebImage.h"


using nlohmann::json;

namespace contest_select_gun_detail {

// The cell's named nodes; the viewer hands them after the cell's own node, in this order.
const std::vector<std::string> kGunCellNodes = {"GunWebImage", "GunTitle", "Star1",    "Star2",
                                                "Star3",       "Star4",    "CardBack", "CardFrame"};
// Positions in the node vector handed to populateCellWithItem. Slot 0 is the cell's own node, so
// each name sits one past its place in kGunCellNodes: "GunWebImage" is entry 0 there and slot 1
// here. The stars fill slots 3 to 6, which is why CardBack resumes at 7. Reordering the names
// means changing these values too.
enum GunCellNode : std::size_t { WebImage = 1, Title, Star1, CardBack = 7, CardFrame = 8 };

const json kWhiteButtons = json::array({json::array({1, 1, 1, 1}), json::array({1, 1, 1, 1})});

// Sorts only the pointers; the rows in allowedGunRows stay where they are. Guns with equal names
// keep the order in which the rows came.
void sortByName(ContestSelectGunScreen::GunList& guns)
{
    std::stable_sort(guns.begin(), guns.end(),
                     [](const ZPRow* a, const ZPRow* b) { return (*a)["name"] < (*b)["name"]; });
}

// The medal count of the player's card of the gun; 0 without a card or a readable count.
int medalsOfGun(const std::string& gunKey)
{
    const ZPRow card = ZPZephrinObjectManager::sharedManager()->getPackageForType(KaloTables::KaloOwnedCards, gunKey);
    if (!card.exists)
        return 0;
    // std::stoi throws on an empty or non-numeric field and on a number too large for int, and all
    // of these end as 0. Leading digits are enough for it, so "3x" would read as 3.
    try {
        return std::stoi(card["medal"]);
    } catch (const std::exception&) {
        return 0;
    }
}

// Skips a null node but does not check the index, so the caller must have checked the vector's
// size first, as populateCellWithItem does.
void setColour(const NodeVector& nodes, std::size_t index, float r, float g, float b, float a)
{
    if (nodes[index])
        nodes[index]->setColor(zcore::Vec4(r, g, b, a));
}

const char* const kWho = "ContestSelectGunScreen";

void hideCustomize()
{
    const ContestsLinks& links = contestsLinks();
    if (contestsLinkReady(static_cast<bool>(links.hideCustomize), kWho, "hiding the customisation screen"))
        links.hideCustomize();
}

void removeSpinner()
{
    ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
}

// Takes away the spinner that was added just before the send, then shows the failure text. Unlike
// finishAfterSend it neither hides the customisation screen nor moves on to voting.
void showSendFailure(const std::string& text)
{
    removeSpinner();
    ZPEasyPopupScreen::screen()->showPopupScreenWithTitle("PROBLEMS SUBMITTING DESIGN", text, {"OK"}, [](int) {});
}

// The common ending of both ways of sending, with and without a loadout slot.
void finishAfterSend()
{
    removeSpinner();
    hideCustomize();
    ContestTimeToVoteScreen::showWithVotesRemaining(-1);
}

}  // namespace contest_select_gun_detail

ContestSelectGunScreen::ContestSelectGunScreen()
{
    // One above the 15 of ContestStartScreen, the screen that opens this one and that its back
    // button returns to.
    screenLayer = 16.0f;
    passesTouchesThrough = false;
    unloadOnStop = true;
    cameraTransform = std::make_shared<ZPOpenGLTransformation>(zcore::Rect(0, 0, 0, 1500), 0.0f, 0.0f, false, false);
    baseResourceInfo = new ZPBaseResourceInfo("KaloMenu+ContestSelectGunScreen");
}

ContestSelectGunScreen::~ContestSelectGunScreen() = default;

ContestSelectGunScreen* ContestSelectGunScreen::screen()
{
    return sharedScreen<ContestSelectGunScreen>("ContestSelectGunScreen");
}

ContestSelectGunScreen* ContestSelectGunScreen::showScreenForContestKey(const std::string& contestKey,
                                                                        ZPScreen* callingScreen)
{
    ContestSelectGunScreen* select = screen();
    // Has to be set before the screen is added: buildGunLists reads the key while loading, and
    // changing it later does not rebuild the lists.
    select->contestKey = contestKey;
    select->addByReplacing(callingScreen, ZPTransitionType::SlideLeftReplace);
    return select;
}

void ContestSelectGunScreen::didLoadAll()
{
    ZPScreen::didLoadAll();
    // The same screen object serves every contest, so a filter left on at the last unload would
    // otherwise make the first tap on the search button clear instead of ask.
    isSearching = false;
    // Comes before the delegate is set, so the viewer finds finished lists whenever it starts
    // asking.
    buildGunLists();
    collectionViewer = std::dynamic_pointer_cast<NodeCollectionViewer>(nodeNamed("CollectionController", true, nullptr));
    // The aliasing constructor shares the screen's own reference count while pointing at its
    // delegate base. Wrapping the raw pointer in a new shared_ptr would create a second owner and
    // delete the screen twice.
    if (collectionViewer)
        collectionViewer->setDelegate(std::shared_ptr<NodeCollectionViewerDelegate>(shared_from_this(), this));
}

void ContestSelectGunScreen::buildGunLists()
{
    const auto title = std::dynamic_pointer_cast<NodeTextLabel>(nodeNamed("TitleText", true, nullptr));
    const auto subtitle = std::dynamic_pointer_cast<NodeTextLabel>(nodeNamed("SubtitleText", true, nullptr));
    // Blanked first, so a contest without a topic does not keep the previous title.
    for (const auto& label : {title, subtitle})
        if (label)
            label->setText("");
    const KaloContest contest(contestKey);
    const ZPRow topic = getContestTopicRow(contest);
    if (!topic.exists) {
        // No topic: no guns, rather than those of the contest shown before.
        allowedGunRows.clear();
        collectedGuns.clear();
        uncollectedGuns.clear();
    } else {
        if (title)
            title->setText(topic["title"]);
        if (subtitle)
            subtitle->setText("Choose Your Weapon");
        // Replacing the rows leaves every pointer in the six gun lists dangling until they are
        // refilled below, so nothing may read the lists in between.
        allowedGunRows = getGunLimitRowsForContest(contest, false);
        collectedGuns.clear();
        uncollectedGuns.clear();
        KaloOwnedItemsManager* owned = KaloOwnedItemsManager::sharedManager();
        // The loop variable must be a reference, because its address is kept; a copy would leave
        // pointers to a dead object. With five allowed guns of which two are owned, two pointers
        // go to the collected list and three to the other.
        for (const ZPRow& row : allowedGunRows)
            (owned->isItemOwned(KaloTables::KaloGun, row["key"]) ? collectedGuns : uncollectedGuns).push_back(&row);
        contest_select_gun_detail::sortByName(collectedGuns);
        contest_select_gun_detail::sortByName(uncollectedGuns);
    }
    // Start unfiltered. Assigning the filtered and shown lists here also removes their last
    // pointers into the old rows.
    shownCollectedGuns = filteredCollectedGuns = collectedGuns;
    shownUncollectedGuns = filteredUncollectedGuns = uncollectedGuns;
}

// Only the viewer is released; the rows and lists stay until the next load. From here on
// nameSearch() passes a null viewer.
void ContestSelectGunScreen::unloadAll()
{
    ZPScreen::unloadAll();
    collectionViewer.reset();
}

bool ContestSelectGunScreen::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase>,
                                                const NodeActivityData&)
{
    // One button serves both purposes: it clears a running filter, or asks for a name when there
    // is none. The callback goes through screen() instead of capturing this.
    if (activity == "searchButtonTapped") {
        if (isSearching)
            nameSearch().clear();
        else
            gun_picker_search::askForName([](const std::string& text) { screen()->searchForGun(text); });
        return true;
    }
    // No key is passed back, since the start screen still holds the one it was shown with.
    if (activity == "backButtonTapped") {
        ContestStartScreen::screen()->addByReplacing(this, ZPTransitionType::SlideRightReplace);
        return true;
    }
    return false;
}

// Swaps the magnifier for the cross while a filter is on. If either node is missing both are left
// alone, so the two icons never end up half switched.
void ContestSelectGunScreen::showFilterIcons(bool filtered)
{
    const std::shared_ptr<NodeBase> search = nodeNamed("SearchIcon", false, nullptr);
    const std::shared_ptr<NodeBase> cross = nodeNamed("XIcon", false, nullptr);
    if (!search || !cross)
        return;
    search->setRenderEnabled(!filtered);
    cross->setRenderEnabled(filtered);
}

// Built anew for each use, so it gets the viewer of the current load. Its callback captures this,
// so the result must not outlive the screen.
GunPickerSearch<const ZPRow*> ContestSelectGunScreen::nameSearch()
{
    return {collectedGuns, uncollectedGuns, filteredCollectedGuns, filteredUncollectedGuns, isSearching,
            [this](bool filtered) { showFilterIcons(filtered); }, collectionViewer.get(),
            [](const ZPRow* gun) { return (*gun)["name"]; }};
}

void ContestSelectGunScreen::searchForGun(std::string text)
{
    nameSearch().searchFor(std::move(text));
}

void ContestSelectGunScreen::getCollectionDetails(std::vector<NodeCollectionSection>& sections, NodeNameLists& cellTypes,
                                                  NodeNameLists&, NodeCollectionViewer*)
{
    // Cells and taps index the shown lists, which change only here and on a rebuild. If a search
    // cuts twelve guns to three, index 7 still means the gun on display until the viewer asks for
    // its sections again.
    shownCollectedGuns = filteredCollectedGuns;
    shownUncollectedGuns = filteredUncollectedGuns;
    // The name must match the first field of both sections below, and the order of the node names
    // fixes the slots of GunCellNode.
    cellTypes["Guns"] = contest_select_gun_detail::kGunCellNodes;
    sections.clear();
    sections.push_back({"Guns", "COLLECTED GUNS", static_cast<int>(shownCollectedGuns.size())});
    sections.push_back({"Guns", "UNCOLLECTED GUNS", static_cast<int>(shownUncollectedGuns.size())});
}

void ContestSelectGunScreen::populateCellWithItem(int, int section, int index, std::string, NodeVector& nodes,
                                                  NodeCollectionViewer*)
{
    using namespace contest_select_gun_detail;
    // Anything short of the cell and its eight nodes has nothing to fill.
    if (nodes.size() < kGunCellNodes.size() + 1) {
        ZPAlertMessage("Unable to find cells");
        return;
    }
    // Follows from the order in which getCollectionDetails adds the sections.
    const bool collected = section == 0;
    const GunList& shown = collected ? shownCollectedGuns : shownUncollectedGuns;
    if (index < 0 || static_cast<std::size_t>(index) >= shown.size()) {
        ZPAlertMessage(collected ? "Out of index owned item" : "Out of index unowned item");
        return;
    }
    const ZPRow& gun = *shown[static_cast<std::size_t>(index)];
    if (const auto title = std::dynamic_pointer_cast<NodeTextLabel>(nodes[Title]))
        title->setText(gun["name"]);
    if (const auto image = std::dynamic_pointer_cast<NodeWebImage>(nodes[WebImage]))
        image->swapToFactoryPreview(KaloTables::KaloGun, gun["key"]);
    // Each colour is set for both kinds of gun, so a cell filled earlier with a collected gun does
    // not keep its look. An uncollected gun gets a half transparent picture, an invisible card
    // back and a darker frame.
    setColour(nodes, WebImage, 1, 1, 1, collected ? 1.0f : 0.5f);
    setColour(nodes, CardBack, 1, 1, 1, collected ? 1.0f : 0.0f);
    const float frame = collected ? 0.6f : 0.2f;
    setColour(nodes, CardFrame, frame, frame, frame, 1);
    const int medals = collected ? medalsOfGun(gun["key"]) : 0;
    // With two medals, slots 3 and 4 get the gold star and slots 5 and 6 the inlay; with none, all
    // four are inlays. Counts above four look like four. An uncollected gun shows no stars at all.
    for (int n = 1; n <= 4; ++n) {
        const std::shared_ptr<NodeBase>& star = nodes[Star1 + static_cast<std::size_t>(n - 1)];
        if (!star)
            continue;
        star->setRenderEnabled(collected);
        if (collected)
            star->setSprite(n <= medals ? "goldStar" : "goldStarInlay");
    }
}

void ContestSelectGunScreen::itemWasTapped(int, int section, int index, NodeCollectionViewer*)
{
    // Uncollected guns ignore taps. The index is checked against the shown list, the same one the
    // cells were filled from.
    if (section != 0 || index < 0 || static_cast<std::size_t>(index) >= shownCollectedGuns.size())
        return;
    startContestWithGunKey((*shownCollectedGuns[static_cast<std::size_t>(index)])["key"]);
}

void ContestSelectGunScreen::startContestWithGunKey(std::string gunKey)
{
    const ZPRow gun = ZPZephrinObjectManager::sharedManager()->getPackageForType(KaloTables::KaloGun, gunKey);
    // A gun whose row is not coloured ends the attempt without a message.
    if (!gun.isColored())
        return;
    KaloCardManager* cards = KaloCardManager::sharedManager();
    // Looked up before createCardRow, so it can be null for a gun whose row is only made on the
    // next line; the fallback covers that.
    const std::shared_ptr<KaloCard> card = cards->getCardForKey(gunKey);
    cards->createCardRow(gunKey);
    // Without a card the plain item of the gun is the same item.
    std::shared_ptr<ZPItem> design =
        card ? card->getFactoryItem() : std::make_shared<ZPItem>(KaloTables::KaloGun, gunKey);
    // Fixes the contest at the moment of the tap, so a later change of contestKey does not
    // redirect this entry.
    auto contest = std::make_shared<KaloContest>(contestKey);
    runBlockAfterFade([design, contest, gunKey] {
        // The link is tested before hide(), so the gun screen stays up when there is no
        // customisation screen to go to.
        const ContestsLinks& links = contestsLinks();
        if (!contestsLinkReady(static_cast<bool>(links.startCustomize), contest_select_gun_detail::kWho,
                               "the customisation screen"))
            return;
        screen()->hide();
        links.startCustomize(
            design, "SUBMIT", contest,
            [contest, gunKey](std::shared_ptr<ZPItem> edited) {
                if (!edited)
                    return;
                ZPProductUserManager* user = ZPProductUserManager::sharedManager();
                // The entry is stamped with the player's id and name before the checks, so every
                // design that gets sent carries them.
                edited->textI = user->getUserID();
                edited->textU = user->name;
                screen()->submitContestIfValid(edited, contest, gunKey);
            },
            [](std::shared_ptr<ZPItem>) {
                ZPEasyPopupScreen::screen()->showPopupScreenWithTitle(
                    "EXIT CONTEST?", "Do you really want to leave this Contest?", {"No", "Yes"},
                    contest_select_gun_detail::kWhiteButtons, {"x", "checkmark"},
                    contest_select_gun_detail::kWhiteButtons, [](int button) {
                        // Buttons count from 0 in the order of the labels, so 1 is "Yes"; anything
                        // else leaves the customisation screen open.
                        if (button != 1)
                            return;
                        contest_select_gun_detail::hideCustomize();
                        ContestsListScreen::screen()->show();
                    });
            });
    });
}

void ContestSelectGunScreen::submitContestIfValid(std::shared_ptr<ZPItem> item, std::shared_ptr<KaloContest> contest,
                                                  std::string gunKey)
{
    if (!item || !contest)
        return;
    if (item->isFactoryLoadout()) {
        ZPFadingTextPopup::showText("You cannot submit a stock gun to a contest!");
        return;
    }
    const ZPItem::StickerCountMap counts = item->getStickerCount();
    const int rarity = getHighestStickerRarity(std::unordered_map<std::string, int>(counts.begin(), counts.end()), false);
    std::string key, title, message;
    // Only these two rarities fill in the texts. For others the three strings stay empty, and
    // showPopup is still called with them, because the naming step hangs on its callback.
    if (rarity == 4) {
        key = "SaveLegendary";
        title = "Use Your Legendary Sticker?";
        message = "You have applied a new Legendary sticker. Are you sure you are ready to save?";
    } else if (rarity == 2) {
        key = "SaveRare";
        title = "Use Your Rare Sticker";
        message = "You have applied a new Rare sticker. Are you sure you are ready to save?";
    }
    ZPDoNotAskAgainPopupScreen::showPopup(key, title, message, "Cancel", "OK", [item, contest, gunKey](bool proceed) {
        if (!proceed)
            return;
        ZPInputScreen::showPopup(
            "Name this Contest Entry", {"Your Design Name"}, {"CANCEL", "SUBMIT ENTRY"}, false,
            [item, contest, gunKey](int button, std::vector<std::string> values) {
                if (button != 1)
                    return true;
                // A missing value counts as an empty name and goes through the same check as a
                // typed one.
                const std::string name = values.empty() ? std::string() : values.front();
                // validateName returns the reason for refusing, and an empty string means
                // accepted. The name is written into the item only after that.
                const std::string refusal = validateName(name);
                if (!refusal.empty()) {
                    ZPEasyPopupScreen::screen()->showErrorWithMessage(refusal);
                    return true;
                }
                item->itemName = name;
                screen()->submitNamedContest(item, contest, gunKey);
                return true;
            },
            -1);
    });
}

void ContestSelectGunScreen::submitNamedContest(std::shared_ptr<ZPItem> item, std::shared_ptr<KaloContest> contest,
                                                std::string gunKey)
{
    using namespace contest_select_gun_detail;
    if (!item || !contest)
        return;
    const ZPRow gun = ZPZephrinObjectManager::sharedManager()->getPackageForType(KaloTables::KaloGun, gunKey);
    std::string message = "Would you like to also save this design to your " + gun["name"] + " Loadouts?";
    if (!item->getStickerCount().empty())
        message += " You have used a sticker and will not be able to re-save it later";
    // Done before the question, so it happens whichever button is pressed.
    ContestsListScreen::screen()->forceFullUnload();
    const auto onFailed = [](const json&, const std::string& text) { showSendFailure(text); };
    ZPEasyPopupScreen::screen()->showPopupScreenWithTitle(
        "SAVE YOUR DESIGN?", message, {"NOT NOW", "YES"}, kWhiteButtons, {"x", "checkmark"}, kWhiteButtons,
        [item, contest, gunKey, onFailed](int button) {
            if (button == 0) {
                ZPQuickSpinnerScreen::addQuickSpinnerScreen();
                // Slot -1 means no loadout; the other branch uses the same value for "no slot
                // chosen".
                setDesignForContest(*contest, item, -1, [](const json&) { finishAfterSend(); }, onFailed);
                return;
            }
            if (button != 1)
                return;
            LoadoutsScreen::screen()->showToSaveItem(gunKey, item, true, [item, contest, gunKey, onFailed](json) {
                // The callback's argument is not used; the chosen slot is read from the loadout
                // screen. With -1 nothing is sent, so after "YES" the entry goes out only once a
                // slot is picked.
                const int slot = LoadoutsScreen::screen()->loadoutIndex;
                if (slot == -1)
                    return;
                ZPQuickSpinnerScreen::addQuickSpinnerScreen();
                setDesignForContest(
                    *contest, item, slot,
                    [gunKey](const json&) {
                        // The drawn textures are dropped before the notification, so a screen that
                        // redraws in answer to it does not reuse the old picture of the gun.
                        ZPDynamicTextureDrawer::sharedManager()->flushAll();
                        json data = {{"gun", gunKey}};
                        ZPScreen::sendScreenNotification(LoadoutsScreen::kPreviewChanged, data);
                        finishAfterSend();
                    },
                    onFailed);
            });
        });
}
