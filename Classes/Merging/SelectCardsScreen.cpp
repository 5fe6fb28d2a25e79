/*
 * Runs the card selection screen: a request configures the shared screen, loading builds the card
 * list, and taps move copies between the available counts and the selected cards. Without an
 * instruction text it only browses, and a tap opens the card instead. A new list is first built
 * into pendingState and becomes displayedState when the viewer asks for its contents, so cell
 * indices are always resolved against the list on show. In group mode each group has its own
 * quantity and may demand that its cards share a property. Next, back and cancel end in the
 * caller's onFinished.
 */
#include "Merging/SelectCardsScreen.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "Actions/ZPActionController.h"
#include "Product/KaloServerCommand.h"
#include "Product/ZPProductUserManager.h"
#include "Cards/CardRowValues.h"
#include "Cards/CollectableCardScreen.h"
#include "Cards/CardGridControls.h"
#include "Cards/KaloCollectableCardManager.h"
#include "Common/KaloStyleHelper.h"
#include "Foundation/ZPMath.h"
#include "Foundation/ZPMessages.h"
#include "Merging/SelectCardsFilterPopup.h"
#include "Networking/ZPSynchedTimeManager.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "SceneGraph/ZPNodeController.h"
#include "Screens/ZPEasyPopupScreen.h"
#include "Screens/ZPOverlayScreen.h"
#include "Screens/ZPQuickSpinnerScreen.h"
#include "Widgets/NodeButton.h"
#include "Widgets/NodeCollectionViewer.h"
#include "Widgets/NodeTextLabel.h"
#include "Widgets/NodeWebImage.h"

using nlohmann::json;

namespace select_cards_screen_detail {
const char* const kScreenName = "SelectCardsScreen";
const char* const kViewerName = "CollectionViewer";
const char* const kCardType = "KaloCollectableCards";
const char* const kOwnedType = "KaloOwnedCollectableCards";
// Horizontal offset that moves a quantity circle out of view; an offset of 0 brings it back.
constexpr float kOutOfSight = -10000.0f;
// The number of slot nodes in the layout, and so also the most different card types a selection
// can hold.
constexpr int kSlots = 6;
// populateCellWithItem addresses these nodes by number, one higher than their place in this list:
// "NeedFlag" stands at index 3 here and is read as node 4. Reordering the names shifts the numbers
// used there.
const std::vector<std::string> kCellNodes = {"CardWebImage", "CardOwnedCount", "CircleInner",        "NeedFlag",
                                             "TheyNeedFlag", "OutOfPrintFlag", "GlobalCountGetting", "GlobalTopLabel"};

void alert(const std::string& text)
{
    ZPLogMessage(std::string(kScreenName) + ": " + text);
    ZPAlertMessage(text);
}

using CardGridControls::cardsFound;
using CardGridControls::cellNode;
using CardGridControls::setText;
// Named apart from ZPScreen::show, which the screen's members would find first.
inline void showNode(const std::shared_ptr<NodeBase>& node, bool visible)
{
    CardGridControls::setVisible(node, visible);
}

int countOf(const std::unordered_map<std::string, int>& counts, const std::string& key)
{
    // find leaves the map unchanged; a card without an entry counts as zero copies.
    const auto found = counts.find(key);
    return found == counts.end() ? 0 : found->second;
}
}  // namespace select_cards_screen_detail

SelectCardsScreen::SelectCardsScreen()
{
    awardsLast = true;
    searchesSetNames = true;
    alertSource = select_cards_screen_detail::kScreenName;
    cameraTransform = std::make_shared<ZPOpenGLTransformation>(zcore::Rect(0, 0, 0, 1500), 0.0f, 0.0f, false, false);
    baseResourceInfo = new ZPBaseResourceInfo("KaloMenu+SelectCardsScreen");
    screenLayer = 51.0f;
    coversScreensBelow = true;
    passesTouchesThrough = false;
    unloadOnStop = true;
    forgetOnReset = true;
}

SelectCardsScreen::~SelectCardsScreen() = default;

SelectCardsScreen* SelectCardsScreen::screen()
{
    return sharedScreen<SelectCardsScreen>(select_cards_screen_detail::kScreenName);
}

// ---- opening ----

void SelectCardsScreen::showScreenForSelection(const SelectCardsRequest& request)
{
    // The screen is shared between openings, so the settings below are overwritten or cleared for
    // each request. They have to be complete before the screen is shown, because didLoadAll builds
    // the list and the slots from them.
    SelectCardsScreen* s = screen();
    s->loadGroupEndPrints();
    s->availableCounts.clear();
    s->lockedCards.clear();
    // Starts from the settings the filter popup holds at this moment. The same record is kept as
    // openingFilter, which updateFilterText passes on with the current state.
    s->pendingState.filter = SelectCardsFilterPopup::screen()->getFilterSettings();
    s->openingFilter = s->pendingState.filter;
    s->groupMode = false;
    if (request.availableCounts)
        s->availableCounts = *request.availableCounts;
    if (request.lockedCards)
        s->lockedCards = *request.lockedCards;
    // Tells "no counts given" from "given, but empty". In the second case each available card gets
    // a need flag; in the first none does.
    s->hasOtherCounts = request.otherCounts.has_value();
    s->otherCounts = request.otherCounts.value_or(std::unordered_map<std::string, int>());
    s->groupMatchValues.clear();
    if (request.groupOwnedCardCount) {
        const std::vector<GroupOwnedCardCount>& groups = *request.groupOwnedCardCount;
        // Each group needs its own match entry, though that entry may be empty for a group without
        // a rule. On a mismatch the request ends here and the screen is not shown.
        if (!request.groupMatch || request.groupMatch->size() != groups.size()) {
            select_cards_screen_detail::alert("You must provide a group match if you provide groupOwnedCardCount");
            return;
        }
        s->groupMode = true;
        s->groupMatch = *request.groupMatch;
        s->groupOwnedCardCount = groups;
        // In group mode the cards on offer are the union of the groups' cards, which replaces the
        // counts passed in the request.
        s->availableCounts.clear();
        s->selectedPerGroup.clear();
        int total = 0;
        for (const GroupOwnedCardCount& group : groups) {
            // selectedPerGroup and groupMatchValues run parallel to the groups, with no card
            // picked and no property fixed yet.
            s->selectedPerGroup.push_back(0);
            s->groupMatchValues.emplace_back();
            // A card two groups list keeps the first group's count.
            for (const auto& [card, count] : group.cardCounts)
                s->availableCounts.emplace(card, count);
            total += group.quantity;
        }
        // A group selection must be filled exactly: groups of 2 and 3 cards make both the minimum
        // and the maximum 5.
        s->minCards = total;
        s->maxCards = total;
    } else {
        s->groupMatch.clear();
        s->groupOwnedCardCount.clear();
        s->selectedPerGroup.clear();
        s->minCards = request.minCards;
        s->maxCards = request.maxCards;
    }
    s->showCheckmark = request.showCheckmark;
    s->onFinished = request.onFinished;
    s->initialSortType = request.sortType;
    s->skipRewardLockCheck = request.skipRewardLockCheck;
    // Emptied so that refreshSelectedSlots loads each used slot's picture again instead of taking
    // it for already shown.
    s->selectedSlots.clear();
    s->selectedCards = request.preselected.value_or(std::vector<std::string>());
    if (request.otherUser) {
        // Besides the header, ownCards decides whether the player's locks are checked, which need
        // flag a cell shows and what the sort picker is told.
        s->ownCards = false;
        s->otherUserName = request.otherUser->name;
        s->otherUserAvatar = request.otherUser->avatar;
    } else {
        ZPProductUserManager* user = ZPProductUserManager::sharedManager();
        s->ownCards = true;
        s->otherUserName = user->name;
        s->otherUserAvatar = user->avatar;
    }
    s->instructionText = request.instructionText;
    s->cancelText = request.cancelText;
    s->backText = request.backText;
    s->nextText = request.nextText;
    s->screenLayer = 51.0f;
    // The screen stays configured but hidden, for the caller to show it itself.
    if (!request.showNow)
        return;
    if (s->isScreenActive()) {
        // Hidden and shown again, so it loads with the new configuration.
        s->hide();
        s->show();
    } else {
        s->showWithTransition(ZPTransitionType::LayDown);
    }
}

// ---- loading ----

void SelectCardsScreen::didLoadAll()
{
    using namespace select_cards_screen_detail;
    ZPScreen::didLoadAll();
    passesTouchesThrough = false;
    // Goes before build, which works on the card rows read here.
    loadCardData();
    showOtherUserHeader();
    // Without an instruction text there is nothing to select, so the slots, the buttons and the
    // instruction bar are left as the layout has them.
    if (!instructionText.empty())
        setUpSelectionNodes();
    // Both states are filled before the viewer gets its delegate, so its first request finds a
    // finished list.
    pendingState = build(initialSortType, smallCellCluster, pendingState.filter, "");
    displayedState = pendingState;
    collectionViewer = typedNodeNamed<NodeCollectionViewer>(kViewerName, kScreenName, true);
    if (collectionViewer)
        collectionViewer->setDelegate(std::shared_ptr<NodeCollectionViewerDelegate>(shared_from_this(), this));
    if (!showCheckmark)
        showNode(nodeNamed("Checkmark", true, nullptr), false);
}

void SelectCardsScreen::unloadAll()
{
    ZPScreen::unloadAll();
    collectionViewer.reset();
}

void SelectCardsScreen::advanceByTime(float seconds)
{
    ZPScreen::advanceByTime(seconds);
}

void SelectCardsScreen::loadCardData()
{
    // Emptied at each load, so dates and counts of an earlier showing do not linger.
    datesCollected.clear();
    globalCounts.clear();
    loadCardRows();
}

void SelectCardsScreen::showOtherUserHeader()
{
    using namespace select_cards_screen_detail;
    if (auto avatar = typedNodeNamed<NodeWebImage>("Avatar", kScreenName, true))
        avatar->swapToImage("KaloCollectableAvatars", otherUserAvatar);
    setText(nodeNamed("UsernameLabel", true, nullptr), otherUserName);
}

void SelectCardsScreen::setUpSelectionNodes()
{
    using namespace select_cards_screen_detail;
    // With maxCards 4 this hides containers 6 and 5. With 6 or more it hides none, and further
    // copies show up as a quantity on their slot.
    for (int n = kSlots; n > std::min<int>(maxCards, kSlots); --n)
        showNode(nodeNamed("Card" + std::to_string(n) + "Container", true, nullptr), false);
    // Carried-over picks take their copies again; one no longer available is dropped.
    for (size_t i = selectedCards.size(); i-- > 0;) {
        // The walk goes from the back, so an erase does not move the picks still to be visited. If
        // a card was picked twice and only one copy is left, the later pick takes it and the
        // earlier one is dropped.
        const auto available = availableCounts.find(selectedCards[i]);
        if (available != availableCounts.end() && available->second > 0) {
            --available->second;
        } else {
            alert("Tried to queue an unowned Card");
            selectedCards.erase(selectedCards.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    // Group counters and fixed match values follow the carried-over picks.
    for (const std::string& card : selectedCards)
        updateGroupSelection(card, 1, nullptr);
    // Comes after the picks have been checked, so a dropped card never reaches a slot.
    refreshSelectedSlots();
    if (static_cast<int>(selectedCards.size()) >= minCards)
        styleNextButton(0);
    const std::pair<const char*, const std::string*> buttons[] = {
        {"CancelButton", &cancelText}, {"BackButton", &backText}, {"NextButton", &nextText}};
    for (const auto& [name, text] : buttons) {
        std::shared_ptr<NodeBase> button = nodeNamed(name, true, nullptr);
        if (!button)
            continue;
        // An empty text means the caller does not want that button, and it is taken out of its
        // parent.
        if (text->empty()) {
            if (std::shared_ptr<NodeBase> parent = button->getParent().lock())
                parent->detachChild(*button);
        } else {
            setText(button, *text);
        }
    }
    std::shared_ptr<NodeBase> bottomLabel = nodeNamed("BottomBarLabel", true, nullptr);
    setText(bottomLabel, instructionText);
    if (bottomLabel && nodeController)
        if (std::shared_ptr<ZPActionController> actions = nodeController->getActionController())
            actions->runAction(json("ShowInstructions"), bottomLabel, std::string(), 0.0f, false);
}

// Style 0 is used once the minimum is reached, style 2 when a removal takes the selection below
// it.
void SelectCardsScreen::styleNextButton(int style)
{
    if (auto next = typedNodeNamed<NodeButton>("NextButton", select_cards_screen_detail::kScreenName, false))
        setButtonStyle(next, style);
}

void SelectCardsScreen::restartTransition()
{
    if (collectionViewer)
        collectionViewer->startTransition();
}

CardCollectionState SelectCardsScreen::build(CardCollectionScreenSortType sortType, const std::string& cellCluster,
                                             const FilterSettings& filter, const std::string& searchText)
{
    // Must come first: the builder orders the cards by values that this call loads for the chosen
    // sort.
    loadForSort(sortType);
    return buildCardCollection(sortType, cellCluster, filter, searchText);
}

bool SelectCardsScreen::countsAsOwned(const std::string& key, int) const
{
    // Ownership is judged by the other side's counts and not by the copies on offer here. In group
    // mode each card counts as owned.
    return groupMode || select_cards_screen_detail::countOf(otherCounts, key) >= 1;
}

// ---- the viewer's delegate ----

void SelectCardsScreen::getCollectionDetails(std::vector<NodeCollectionSection>& viewerSections,
                                             NodeNameLists& cellNodeNames, NodeNameLists&, NodeCollectionViewer*)
{
    using namespace select_cards_screen_detail;
    // The one place, after loading, where a new list takes effect. populateCellWithItem and
    // itemWasTapped look indices up in displayedState, so taking the list over any earlier would
    // make the cells on screen point at other cards.
    displayedState = pendingState;
    cellNodeNames[largeCellCluster] = kCellNodes;
    cellNodeNames[smallCellCluster] = kCellNodes;
    // The cell type is written into a copy of the sections, which lets toggleCardSize change the
    // size without building the list again.
    viewerSections = displayedState.sections;
    for (NodeCollectionSection& section : viewerSections)
        section.cellType = displayedState.cellType;
}

void SelectCardsScreen::populateCellWithItem(int flatIndex, int, int, std::string, NodeVector& nodes,
                                             NodeCollectionViewer*)
{
    using namespace select_cards_screen_detail;
    const std::string* card = CardGridControls::cardAt(displayedState, flatIndex);
    if (!card)
        return;
    const std::string& key = *card;
    const auto [picture, countLabel, circle] = CardGridControls::showCardPicture(nodes, key);
    std::shared_ptr<NodeBase> needFlag = cellNode(nodes, 4);
    std::shared_ptr<NodeBase> theyNeedFlag = cellNode(nodes, 5);
    std::shared_ptr<NodeBase> outOfPrintFlag = cellNode(nodes, 6);
    setText(cellNode(nodes, 7), ZPMath::numberTo5Digits(KaloCollectableCardManager::getGlobalCardCount(key)));
    // Cells are reused for other cards, so both flags start hidden and the fitting one is shown
    // again below.
    showNode(needFlag, false);
    showNode(theyNeedFlag, false);
    const auto printed = cardOutOfPrint.find(key);
    if (printed != cardOutOfPrint.end())
        showNode(outOfPrintFlag, printed->second);
    const bool room = groupHasRoom(key);
    const bool match = matchesGroupRule(key);
    const int available = countOf(availableCounts, key);
    if (available >= 1 && room && match) {
        CardGridControls::setPictureAvailable(picture, true);
        showNode(countLabel, true);
        setText(countLabel, std::to_string(available));
        showNode(circle, true);
        // The other side holds no copy. If the player is looking at their own cards, the other
        // side needs this one; if at the other side's cards, the player does.
        if (hasOtherCounts && countOf(otherCounts, key) < 1)
            showNode(ownCards ? theyNeedFlag : needFlag, true);
        return;
    }
    // Three copies in a group that is already full give an unavailable picture with the count 3. A
    // card with no copies left that its group does not block shows no count at all.
    CardGridControls::setPictureAvailable(picture, false);
    // No copy left: no count; blocked by its group: the count stays readable.
    const bool blocked = !(room && match);
    showNode(countLabel, blocked);
    showNode(circle, blocked);
    if (blocked)
        setText(countLabel, std::to_string(available));
}

void SelectCardsScreen::itemWasTapped(int flatIndex, int, int, NodeCollectionViewer*)
{
    using namespace select_cards_screen_detail;
    const std::string* shown = CardGridControls::cardAt(displayedState, flatIndex);
    if (!shown)
        return;
    // A copy: the actions below may rebuild the list.
    const std::string card = *shown;
    // The lock comes before everything else, so even in browse mode a tap on a locked card asks
    // about unlocking instead of opening the card.
    if (isLockedOwnedCard(card)) {
        promptForCardUnlock(card);
        return;
    }
    const auto available = availableCounts.find(card);
    // The time lock guards only the last copy. Of two copies the first can be picked, which lowers
    // the count to 1, and the next tap brings the warning.
    if (available != availableCounts.end() && available->second == 1 && checkAndWarnOfTimeLock(card))
        return;
    if (instructionText.empty()) {
        CollectableCardScreen::showScreenForCardKey(card);
        return;
    }
    // The checks go from the whole selection to the single card, and the first that fails gives
    // the message. Nothing is changed until all of them have passed.
    if (static_cast<int>(selectedCards.size()) >= maxCards) {
        ZPFadingTextPopup::showText("You already have " + std::to_string(maxCards) +
                                    " cards selected. Tap them to remove one");
        return;
    }
    if (available == availableCounts.end() || available->second < 1) {
        ZPFadingTextPopup::showText("You have no more of these cards");
        return;
    }
    if (!groupHasRoom(card)) {
        ZPFadingTextPopup::showText("You already have selected all the cards needed for this type");
        return;
    }
    if (!matchesGroupRule(card)) {
        ZPFadingTextPopup::showText("Your cards must match for this merge type. See description");
        return;
    }
    // Concerns only a card that has no slot yet: with six slots in use, another copy of a card
    // already shown is still accepted.
    if (uniqueTypesIfAdded(card) > kSlots) {
        ZPFadingTextPopup::showText("You can select " + std::to_string(maxCards) +
                                    " cards, but only 6 unique card types can be chosen");
        return;
    }
    // Lowered before the cell is reloaded, so the cell shows the count that remains.
    --available->second;
    if (collectionViewer) {
        updateGroupSelection(card, 1, collectionViewer.get());
        collectionViewer->reloadItem(flatIndex);
    }
    selectedCards.push_back(card);
    refreshSelectedSlots();
    // Equality is enough because picks are added one at a time; the button changes at the pick
    // that reaches the minimum.
    if (static_cast<int>(selectedCards.size()) == minCards)
        styleNextButton(0);
}

// ---- selection ----

void SelectCardsScreen::removeSelectedSlot(size_t slotIndex)
{
    // A tap on an unused slot, for example the fourth when three cards are chosen, does nothing.
    if (slotIndex >= selectedSlots.size())
        return;
    const std::string card = selectedSlots[slotIndex].first;
    // The copy goes back and the group counter falls before the cell is reloaded, so the cell is
    // drawn from the new state.
    ++availableCounts[card];
    updateGroupSelection(card, -1, collectionViewer.get());
    // A filter or search may have taken the card out of the list since it was picked; then there
    // is no cell to reload.
    const auto shown = std::find(displayedState.cardKeys.begin(), displayedState.cardKeys.end(), card);
    if (shown != displayedState.cardKeys.end() && collectionViewer)
        collectionViewer->reloadItem(static_cast<int>(shown - displayedState.cardKeys.begin()));
    const auto last = std::find(selectedCards.rbegin(), selectedCards.rend(), card);
    // Removes the latest pick of the card: A, B, A becomes A, B. std::next followed by base()
    // turns the reverse iterator into a forward one to the same element.
    if (last != selectedCards.rend())
        selectedCards.erase(std::next(last).base());
    refreshSelectedSlots();
    // Only the removal that crosses the minimum changes the button; with a minimum of 3, that is
    // the step from 3 cards to 2.
    if (static_cast<int>(selectedCards.size()) == minCards - 1)
        styleNextButton(2);
}

void SelectCardsScreen::refreshSelectedSlots()
{
    using namespace select_cards_screen_detail;
    // Repeated picks are folded into one slot with a count, so A, B, A fills two slots and shows
    // "2x" on one of them.
    const std::vector<std::pair<std::string, int>> pairs = countCardKeys(selectedCards);
    for (int n = 1; n <= kSlots; ++n) {
        const std::string number = std::to_string(n);
        auto image = typedNodeNamed<NodeWebImage>("SelectedCard" + number, kScreenName, false);
        std::shared_ptr<NodeBase> label = nodeNamed("Card" + number + "QuantityText", false, nullptr);
        std::shared_ptr<NodeBase> circle = nodeNamed("QuantityCircle" + number, false, nullptr);
        if (!image || !label || !circle) {
            alert("Failed to find selected card node set");
            continue;
        }
        const size_t index = static_cast<size_t>(n - 1);
        if (index < pairs.size()) {
            const auto& [key, count] = pairs[index];
            image->setRenderEnabled(true);
            // The picture is swapped only when the slot now holds a different card. This compares
            // with the slots of the previous call.
            if (index >= selectedSlots.size() || selectedSlots[index].first != key)
                image->swapToImage(kCardType, key);
            if (count > 1) {
                circle->getTransformation().offset.x = 0.0f;
                setText(label, std::to_string(count) + "x");
            } else {
                circle->getTransformation().offset.x = kOutOfSight;
            }
        } else {
            image->setRenderEnabled(false);
            circle->getTransformation().offset.x = kOutOfSight;
        }
    }
    // Has to stay last: replaced any earlier, the comparison above would find no difference and
    // the slots would keep their old pictures.
    selectedSlots = pairs;
}

int SelectCardsScreen::groupOf(const std::string& card) const
{
    // The first group that lists the card wins, the same rule that decides which group's count the
    // card gets when the screen is opened.
    for (size_t g = 0; g < groupOwnedCardCount.size(); ++g)
        if (groupOwnedCardCount[g].cardCounts.count(card))
            return static_cast<int>(g);
    return -1;
}

bool SelectCardsScreen::groupHasRoom(const std::string& card) const
{
    // Without groups there is no limit per group; only maxCards and the number of slots apply.
    if (groupOwnedCardCount.empty())
        return true;
    const int g = groupOf(card);
    if (g < 0) {
        select_cards_screen_detail::alert("Not in any group? Should not be possible");
        return false;
    }
    return selectedPerGroup[static_cast<size_t>(g)] < groupOwnedCardCount[static_cast<size_t>(g)].quantity;
}

bool SelectCardsScreen::matchesGroupRule(const std::string& card) const
{
    if (groupOwnedCardCount.empty())
        return true;
    if (groupMatch.size() != groupOwnedCardCount.size() || groupMatchValues.size() != groupOwnedCardCount.size()) {
        select_cards_screen_detail::alert("Miss match array size. This should be impossible");
        return false;
    }
    const int g = groupOf(card);
    if (g < 0) {
        select_cards_screen_detail::alert("Not in any group? Should not be possible");
        return false;
    }
    const std::string& column = groupMatch[static_cast<size_t>(g)];
    const std::string& fixed = groupMatchValues[static_cast<size_t>(g)];
    // An empty column means the group has no rule, and an empty fixed value means nothing has been
    // picked from it yet. Either way any card of the group fits. After that a card must have the
    // same property as the first pick.
    return column.empty() || fixed.empty() || cardProperty(card, column) == fixed;
}

int SelectCardsScreen::uniqueTypesIfAdded(const std::string& card) const
{
    const bool listed = std::any_of(selectedSlots.begin(), selectedSlots.end(),
                                    [&card](const std::pair<std::string, int>& slot) { return slot.first == card; });
    // The number of slots after adding the card: with five in use, a new type gives 6, which is
    // still allowed, and a type already shown gives 5.
    return static_cast<int>(selectedSlots.size()) + (listed ? 0 : 1);
}

void SelectCardsScreen::updateGroupSelection(const std::string& card, int delta, NodeCollectionViewer* viewer)
{
    if (groupOwnedCardCount.empty())
        return;
    const size_t groups = groupOwnedCardCount.size();
    if (groupMatch.size() != groups || groupMatchValues.size() != groups || selectedPerGroup.size() != groups) {
        select_cards_screen_detail::alert("Miss match array size. This should be impossible");
        return;
    }
    const int found = groupOf(card);
    if (found < 0) {
        select_cards_screen_detail::alert("Not in any group? Should not be possible");
        return;
    }
    const size_t g = static_cast<size_t>(found);
    // Changed first, because the tests below ask for the number of picks after the change.
    selectedPerGroup[g] += delta;
    bool changed = false;
    if (!groupMatch[g].empty()) {
        // The first pick fixes the value that later cards of the group must share.
        if (groupMatchValues[g].empty()) {
            groupMatchValues[g] = cardProperty(card, groupMatch[g]);
            changed = true;
        }
        // When the last pick of the group is removed, the value is released and the group accepts
        // any of its cards again.
        if (!groupMatchValues[g].empty() && selectedPerGroup[g] == 0) {
            groupMatchValues[g].clear();
            changed = true;
        }
    }
    const int quantity = groupOwnedCardCount[g].quantity;
    // Other cells change their look only when the group becomes full, stops being full, or its
    // fixed value changes. With a quantity of 3, picking the third card or removing one of three
    // reloads the group's cells; going from 1 to 2 does not, unless the value changed.
    const bool reload =
        (delta < 0 && selectedPerGroup[g] == quantity - 1) || (delta > 0 && selectedPerGroup[g] == quantity) || changed;
    // Carried-over picks are counted with a null viewer while the screen loads, before there are
    // cells to reload.
    if (!reload || !viewer)
        return;
    // The indices are collected first, so activeCells is not being walked while reloadItem works
    // on the cells.
    std::vector<int> indices;
    for (const auto& [index, cell] : viewer->activeCells)
        if (index >= 0 && static_cast<size_t>(index) < displayedState.cardKeys.size() &&
            groupOwnedCardCount[g].cardCounts.count(displayedState.cardKeys[static_cast<size_t>(index)]))
            indices.push_back(index);
    for (int index : indices)
        viewer->reloadItem(index);
}

std::string SelectCardsScreen::cardProperty(const std::string& card, const std::string& column) const
{
    ZPZephrinObjectManager* store = ZPZephrinObjectManager::sharedManager();
    const ZPRow row = store->getPackageForType(select_cards_screen_detail::kCardType, card);
    if (!row.exists) {
        select_cards_screen_detail::alert("Unable to find card to check properties?");
        return "";
    }
    // Match rules say "ID" where the card row has the column "key"; a rule on "ID" therefore asks
    // for copies of one and the same card.
    const std::string name = column == "ID" ? "key" : column;
    if (row.has(name))
        return row[name];
    // Columns the card row lacks are looked up in the gun row that the card's itemKey points to. A
    // card without such a row yields an empty text, which does not equal a fixed value.
    const ZPRow gun = store->getPackageForType("KaloGun", row["itemKey"]);
    if (!gun.exists)
        return "";
    if (gun.has(name))
        return gun[name];
    select_cards_screen_detail::alert("Unable to find property " + name + " in card and gun rows");
    return "";
}

void SelectCardsScreen::finishSelection()
{
    if (!onFinished)
        return;
    // Without groups the caller gets the cards in the order they were picked.
    if (groupOwnedCardCount.empty()) {
        onFinished(CardCollectionScreenButton::Next, selectedCards);
        return;
    }
    // With groups the caller gets the cards group by group. For groups of 2 and 1 cards, the picks
    // X, A, B, where X belongs to the second group, are passed on as A, B, X. Each pick used is
    // erased from the working copy, so one copy cannot fill two places.
    std::vector<std::string> working = selectedCards;
    std::vector<std::string> ordered;
    for (const GroupOwnedCardCount& group : groupOwnedCardCount) {
        for (int turn = 0; turn < group.quantity; ++turn) {
            const auto pick = std::find_if(working.begin(), working.end(), [&group](const std::string& card) {
                return group.cardCounts.count(card) > 0;
            });
            if (pick == working.end())
                continue;
            ordered.push_back(*pick);
            working.erase(pick);
        }
    }
    if (ordered.size() != selectedCards.size())
        select_cards_screen_detail::alert("MAJOR ERROR: Cards are not being sorted correctly into groups");
    onFinished(CardCollectionScreenButton::Next, ordered);
}

// ---- locks ----

bool SelectCardsScreen::isLockedOwnedCard(const std::string& card) const
{
    // The lock flag belongs to the player's own row and says nothing about another user's card of
    // the same key.
    if (!ownCards)
        return false;
    const ZPRow row =
        ZPZephrinObjectManager::sharedManager()->getPackageForType(select_cards_screen_detail::kOwnedType, card);
    return row.exists && row["locked"] == "1";
}

void SelectCardsScreen::promptForCardUnlock(const std::string& card)
{
    // Unlocking does not select the card. The row is read again at each tap, so the player taps
    // once more when the flag is off. The handlers capture no pointer to this screen and can run
    // after it has closed.
    ZPEasyPopupScreen::screen()->showPopupScreenWithTitle(
        "CARD LOCKED", "You locked this card to prevent trading. Do you want to unlock it?", {"CANCEL", "UNLOCK"},
        [card](int button) {
            if (button != 1)
                return;
            ZPQuickSpinnerScreen::addQuickSpinnerScreen();
            KaloServerCommand::setCollectableCardFlags(
                card, false,
                [](const json&) {
                    // The spinner is removed in both handlers, since exactly one of them has to
                    // end the wait that began with the request.
                    ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
                    ZPFadingTextPopup::showText("Card is unlocked and can now be traded");
                },
                [](const json&, const std::string& message) {
                    ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
                    ZPShowMessage(message, "Error");
                });
        });
}

bool SelectCardsScreen::checkAndWarnOfTimeLock(const std::string& card)
{
    // True means the player has been warned and the tap must stop. Another user's cards, and
    // requests that skip the reward lock, are never held back here.
    if (!ownCards || skipRewardLockCheck)
        return false;
    const ZPRow row =
        ZPZephrinObjectManager::sharedManager()->getPackageForType(select_cards_screen_detail::kOwnedType, card);
    if (!row.exists)
        return false;
    double lockTime = 0.0;
    // A lock time that is not a number is no lock.
    if (!CardRowValues::parseNumber(row["lockTime"], lockTime))
        return false;
    const double lockSeconds = lockTime / 1000.0;
    // A lock time of 90000 is 90 seconds: at 89 the card is held, at 90 it is free. Written as a
    // negated comparison, so a value that is not comparable counts as no lock.
    if (!(ZPSynchedTimeManager::sharedManager()->getServerTimeInSeconds() < lockSeconds))
        return false;
    ZPEasyPopupScreen::screen()->showPopupScreenWithTitle(
        "LOCKED FROM CLAIMING REWARD",
        "Because this card was used to claim an award and it is your only one, it is locked until the claiming "
        "period is over. This will be about " +
            ZPSynchedTimeManager::getDeltaDaysRoundedUp(lockSeconds),
        {"OK"}, [](int) {});
    return true;
}

// ---- activities ----

bool SelectCardsScreen::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase>,
                                           const NodeActivityData& data)
{
    using namespace select_cards_screen_detail;
    if (activity == "nextButtonTapped") {
        // The minimum applies only when selecting; in browse mode the next button goes straight
        // on.
        if (!instructionText.empty() && static_cast<int>(selectedCards.size()) < minCards)
            ZPFadingTextPopup::showText("You have not selected enough cards");
        else
            finishSelection();
    } else if (activity == "backButtonTapped" || activity == "cancelButtonTapped") {
        const CardCollectionScreenButton button =
            activity == "backButtonTapped" ? CardCollectionScreenButton::Back : CardCollectionScreenButton::Cancel;
        // With a callback the caller decides what happens to the screen, and gets an empty list
        // because nothing was confirmed. Without one the screen closes itself.
        if (onFinished)
            onFinished(button, {});
        else
            hideWithTransition(ZPTransitionType::PickUp);
    } else if (activity == "CardTouch") {
        const json* slot = data.getJSON();
        // Slots are numbered from 1 in the layout and from 0 in selectedSlots. Data that is
        // missing, not an integer or below 1 is ignored.
        if (slot && slot->is_number_integer() && slot->get<int>() >= 1)
            removeSelectedSlot(static_cast<size_t>(slot->get<int>() - 1));
    } else if (activity == "sortTouched") {
        sortTouched();
    } else if (activity == "cardSizeTouched") {
        toggleCardSize();
    } else if (activity == "searchButtonTapped") {
        searchTouched();
    } else if (activity == "filterTouched") {
        filterTouched();
    } else {
        return false;
    }
    return true;
}

// ---- collection controls ----

void SelectCardsScreen::sortTouched()
{
    // Only the player's own cards have collection dates.
    CardGridControls::showSortPicker(ownCards, [this](const std::string& text) { sortOptionChosen(text); });
}

void SelectCardsScreen::sortOptionChosen(const std::string& optionText)
{
    CardGridControls::takeSortOption(*this, optionText, [this](CardCollectionScreenSortType sortType) {
        // The cell type comes from pendingState, so a size change the viewer has not taken over
        // yet is kept. Filter and search text come from the list on show.
        pendingState = build(sortType, pendingState.cellType, displayedState.filter, displayedState.searchText);
        restartTransition();
    });
}

void SelectCardsScreen::searchTouched()
{
    // The button works both ways: while a search is active it clears the search, otherwise it asks
    // for a text.
    if (!displayedState.searchText.empty()) {
        pendingState = build(displayedState.sortType, displayedState.cellType, displayedState.filter, "");
        updateFilterText();
        CardGridControls::showSearchFaces(*this, false);
        restartTransition();
        return;
    }
    CardGridControls::askForSearch(true, [this](const std::string& text) { searchFor(text); });
}

void SelectCardsScreen::searchFor(const std::string& text)
{
    // Matched against the cached keys and names; the text never reaches a query.
    CardCollectionState result = build(displayedState.sortType, displayedState.cellType, displayedState.filter, text);
    // The result is held in a local until it is known to contain cards, so a search without
    // matches leaves the current list and its texts as they are.
    if (result.cardKeys.empty()) {
        CardGridControls::showNoCardsFound(text);
        return;
    }
    pendingState = std::move(result);
    updateFilterText();
    restartTransition();
    CardGridControls::showSearchFaces(*this, true);
}

void SelectCardsScreen::filterTouched()
{
    // The popup stays open while its changes arrive, so filterChanged can run many times for one
    // opening.
    SelectCardsFilterPopup::showPopup([this](FilterSettings newFilter) { filterChanged(newFilter); },
                                      select_cards_screen_detail::cardsFound(displayedState), CardFilterMode::None);
}

void SelectCardsScreen::filterChanged(const FilterSettings& newFilter)
{
    // A filter change returns to the opening sort and small cards.
    pendingState = build(initialSortType, smallCellCluster, newFilter, displayedState.searchText);
    updateFilterText();
    // Reports the size of the new pending list, because displayedState still holds the old one.
    // Unlike a search, an empty result is accepted here, and the popup then offers its reset when
    // the player goes back.
    SelectCardsFilterPopup::screen()->setCardsFound(select_cards_screen_detail::cardsFound(pendingState));
    restartTransition();
}

void SelectCardsScreen::toggleCardSize()
{
    using namespace select_cards_screen_detail;
    // Only the cell type of pendingState is at stake; getCollectionDetails copies it into the
    // sections after the transition starts.
    if (!CardGridControls::switchCardSize(*this, pendingState, smallCellCluster, largeCellCluster)) {
        alert("Failed to find CollectionScreen menu nodes");
        return;
    }
    // The list is not rebuilt: the new cells reach the viewer at its next commit.
    if (!nodeController || !nodeController->getRootNode()) {
        alert("Failed to find root node");
        return;
    }
    restartTransition();
}

void SelectCardsScreen::updateFilterText()
{
    // Reads pendingState, so the text already matches the list that is about to appear.
    if (!CardGridControls::showFilterText(*this, pendingState, openingFilter))
        select_cards_screen_detail::alert("Failed to find text nodes");
}
