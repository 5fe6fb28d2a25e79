/*
 * Lets the player choose an avatar, a banner and a two-part title, previews each choice at once
 * and sends all four values to the server on leaving. didLoadAll reads the current choices and
 * sorts every item into an owned group and rarity groups, which the three collection viewers then
 * ask for through the delegate methods. A tab tap only records the wanted tab in selectedTab and
 * restarts the viewers. The first viewer to ask for its sections moves the containers and sets
 * shownTab, which cells and taps go by. Section 0 holds the owned items, and only those can be
 * chosen.
 */
#include "Profile/AvatarSelectScreen.h"

#include <charconv>
#include <exception>
#include <unordered_set>
#include <utility>

#include <nlohmann/json.hpp>

#include "Actions/ZPActionController.h"
#include "Product/KaloServerCommand.h"
#include "Product/ZPProductUserManager.h"
#include "Common/KaloConstants.h"
#include "Foundation/ZPMessages.h"
#include "Foundation/ZPString.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "SceneGraph/ZPNodeController.h"
#include "Screens/ZPOverlayScreen.h"
#include "Screens/ZPQuickSpinnerScreen.h"
#include "Widgets/NodeCollectionViewer.h"
#include "Widgets/NodeTextLabel.h"
#include "Widgets/NodeWebImage.h"

using nlohmann::json;

namespace avatar_select_detail {

// These table names serve three purposes: the table to read, the prefix of the keys in
// "KaloOwnedItems", and the image type handed to swapToImage.
const char* const kAvatars = "KaloCollectableAvatars";
const char* const kBanners = "KaloProfileBanner";
const char* const kTitles = "KaloProfileTitle";
const char* const kMainViewer = "CollectionViewer";
const char* const kLeftViewer = "LeftTitleCollectionViewer";
const char* const kRightViewer = "RightTitleCollectionViewer";
const char* const kWrapper = "TitleSelectWrapper";
// Serves both as the caption and as a made-up key in the title lists. It belongs to no item row,
// so it has to be caught before a row is looked up or a choice is stored.
const char* const kNone = "NONE";
const char* const kOwned = "OWNED";
// Out of view: the wrapper and the main viewer trade places at the titles tab.
constexpr float kAway = 10000.0f;

const zcore::Vec4 kSelectedCaption(0.69f, 0.137f, 0.137f, 1.0f);
const zcore::Vec4 kOtherCaption(0.35f, 0.35f, 0.35f, 1.0f);
const zcore::Vec4 kCollected(1.0f, 1.0f, 1.0f, 1.0f);
const zcore::Vec4 kUncollected(1.0f, 1.0f, 1.0f, 0.4f);

// The leading decimal number of a rarity text; false when it starts with none.
bool leadingNumber(const std::string& text, int& value)
{
    // "4 stars" gives 4. from_chars skips no blanks and takes no plus sign, so " 4" and "+4" fail,
    // as does a number too large for int. "-1" does parse, which is why the caller checks the
    // range.
    const char* begin = text.data();
    const char* end = begin + text.size();
    const auto result = std::from_chars(begin, end, value);
    return result.ec == std::errc() && result.ptr != begin;
}

void setOffsetX(const std::shared_ptr<NodeBase>& node, float x)
{
    if (node)
        node->getTransformation().offset.x = x;
}

std::string sectionTitle(const ProfileItemGroup& group)
{
    // Tested before the table lookup, because the owned group has no rarity to index RarityNames
    // with.
    if (group.rarity == ProfileItemGroup::kCollected)
        return kOwned;
    std::string name = KaloRarity::RarityNames[static_cast<size_t>(group.rarity)];
    // populateTitleCellWithItem finds the rarity again by comparing this upper-case text, so the
    // two must be formed in the same way.
    ZPString::toUppercase(name);
    return name;
}

void addSections(const std::vector<ProfileItemGroup>& groups, const std::string& cellType,
                 std::vector<NodeCollectionSection>& sections)
{
    // One section per group in the same order, so a section number from a viewer is also the index
    // into the group list.
    for (const ProfileItemGroup& group : groups) {
        NodeCollectionSection section;
        section.cellType = cellType;
        section.title = sectionTitle(group);
        section.itemCount = static_cast<int>(group.keys.size());
        sections.push_back(section);
    }
}

// Gives a viewer that has nothing to show on the current tab one untitled section, with the item
// count left at its default.
void addEmptySection(const std::string& cellType, std::vector<NodeCollectionSection>& sections)
{
    NodeCollectionSection section;
    section.cellType = cellType;
    sections.push_back(section);
}

}  // namespace avatar_select_detail

AvatarSelectScreen::AvatarSelectScreen()
{
    baseResourceInfo = new ZPBaseResourceInfo(kLayoutName);
    screenLayer = 28.5f;
    passesTouchesThrough = false;
    unloadOnStop = true;
}

AvatarSelectScreen::~AvatarSelectScreen() = default;

AvatarSelectScreen* AvatarSelectScreen::screen() { return sharedScreen<AvatarSelectScreen>("AvatarSelectScreen"); }

void AvatarSelectScreen::showScreen() { screen()->showWithTransition(ZPTransitionType::LayDown); }

void AvatarSelectScreen::buildProfileItemGroups(const std::string& table, const std::string& whereClause,
                                                std::vector<ProfileItemGroup>& groups)
{
    // Rebuilds the list from scratch: the owned group comes first and is there even when empty,
    // then the rarities from 5 down to 0 without the empty ones. With unowned items of rarity 5
    // and 2 only, the sections are 0 owned, 1 rarity 5, 2 rarity 2, so a section number is not a
    // rarity.
    groups.clear();
    ZPZephrinObjectManager* store = ZPZephrinObjectManager::sharedManager();
    // Only the columns the lists need: the banner rows are wide.
    static const std::vector<std::string> columns{"key", "isActive", "productTarget", "isFree", "rarity"};
    const std::vector<ZPRow> rows = store->getColumnsForTypeWhere(table, columns, whereClause);
    // The table's owned rows in one read ("<table>+" up to "<table>,"), not one per item.
    std::unordered_set<std::string> ownedKeys;
    // The comma directly follows the plus sign in ASCII, so the half-open range takes in exactly
    // the keys that begin with the table name and a plus. The keys can be moved out because the
    // result rows are temporary.
    for (ZPRow& owned :
         store->getColumnsForTypeWhere("KaloOwnedItems", {"key"}, "key >= ? AND key < ?", {table + "+", table + ","}))
        ownedKeys.insert(std::move(owned["key"]));
    ProfileItemGroup collected;
    std::vector<ProfileItemGroup> byRarity(6);
    for (const ZPRow& row : rows) {
        if (!row.isUsable())
            continue;
        const std::string& key = row["key"];
        // An item is owned when it is free for everyone or when its prefixed key, such as
        // "KaloProfileBanner+" and the item key, is among the owned rows.
        const bool owned = (row.has("isFree") && row["isFree"] == "1") || ownedKeys.count(table + "+" + key) != 0;
        if (owned) {
            collected.keys.push_back(key);
            continue;
        }
        // Reached by unowned items only. One whose rarity is missing, unreadable or outside 0 to 5
        // is listed nowhere, while an owned item is listed whatever its rarity says.
        int rarity = -1;
        if (row.has("rarity") && avatar_select_detail::leadingNumber(row["rarity"], rarity) && rarity >= 0 && rarity <= 5)
            byRarity[static_cast<size_t>(rarity)].keys.push_back(key);
    }
    // Added without a check for emptiness: didLoadAll calls front() on the list, and the viewers'
    // code takes section 0 to be the owned items.
    groups.push_back(std::move(collected));
    for (int rarity = 5; rarity >= 0; --rarity) {
        ProfileItemGroup& group = byRarity[static_cast<size_t>(rarity)];
        if (group.keys.empty())
            continue;
        group.rarity = rarity;
        groups.push_back(std::move(group));
    }
}

// false tells the caller that the activity is not one of this screen's own.
bool AvatarSelectScreen::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase>, const NodeActivityData&)
{
    if (activity == "avatarTabTapped")
        selectTab(kAvatarTab);
    else if (activity == "bannerTabTapped")
        selectTab(kBannerTab);
    else if (activity == "titleTabTapped")
        selectTab(kTitleTab);
    else if (activity == "backButtonTapped")
        leave();
    else
        return false;
    return true;
}

void AvatarSelectScreen::didLoadAll()
{
    using namespace avatar_select_detail;
    // Both tabs start equal, so the first request for sections moves no container. That matches
    // the layout set up below, with the title wrapper out of view.
    selectedTab = kAvatarTab;
    shownTab = kAvatarTab;
    profileChanged = false;
    avatarGroups.clear();
    bannerGroups.clear();
    leftTitleGroups.clear();
    rightTitleGroups.clear();

    const ZPProductUserManager* user = ZPProductUserManager::sharedManager();
    // The setters fill the chosen values as well as the preview. leave() sends all four, so a
    // value not loaded here would go out empty even though the player never touched it.
    setAvatar(user->avatar);
    setBanner(user->banner);
    setLeftTitle(user->leftTitle);
    setRightTitle(user->rightTitle);
    setTextNode("UsernameLabel", user->name, false);

    buildProfileItemGroups(kAvatars, "", avatarGroups);
    buildProfileItemGroups(kBanners, "", bannerGroups);
    buildProfileItemGroups(kTitles, kLeftTitleClause, leftTitleGroups);
    buildProfileItemGroups(kTitles, kRightTitleClause, rightTitleGroups);
    // The collected group always exists, so "NONE" is the first title on both sides.
    rightTitleGroups.front().keys.insert(rightTitleGroups.front().keys.begin(), kNone);
    leftTitleGroups.front().keys.insert(leftTitleGroups.front().keys.begin(), kNone);

    // Shares the screen's existing ownership while pointing at its delegate base. A separate
    // shared_ptr made from this would be a second owner and delete the screen twice. The groups
    // are built before the viewers get the delegate because its methods read them.
    const std::shared_ptr<NodeCollectionViewerDelegate> self(shared_from_this(), this);
    for (const char* name : {kMainViewer, kLeftViewer, kRightViewer})
        if (auto viewer = std::dynamic_pointer_cast<NodeCollectionViewer>(nodeNamed(name, false, nullptr)))
            viewer->setDelegate(self);
    setOffsetX(nodeNamed(kWrapper, false, nullptr), kAway);
    ZPScreen::didLoadAll();
}

void AvatarSelectScreen::selectTab(int tab)
{
    // Tapping the tab that is already selected restarts nothing.
    if (selectedTab == tab)
        return;
    // Set before the two calls below: the captions are coloured by it, and getCollectionDetails
    // compares it with shownTab when the viewers ask again.
    selectedTab = tab;
    colourTabCaptions();
    restartTransitions();
    // The titles come in at the switch itself (getCollectionDetails); leaving for the avatars
    // or the banners turns them out, even from the other of the two.
    if (tab != kTitleTab)
        runBackgroundAction("TitleSelectRotateOut");
}

void AvatarSelectScreen::colourTabCaptions()
{
    using namespace avatar_select_detail;
    const std::pair<const char*, int> captions[] = {
        {"AvatarTab_Text", kAvatarTab}, {"BannerTab_Text", kBannerTab}, {"TitleTab_Text", kTitleTab}};
    for (const auto& [name, tab] : captions)
        if (std::shared_ptr<NodeBase> caption = nodeNamed(name, false, nullptr))
            caption->setColor(tab == selectedTab ? kSelectedCaption : kOtherCaption);
}

void AvatarSelectScreen::restartTransitions()
{
    using namespace avatar_select_detail;
    // All three restart on every change of tab, because the sections of each depend on the tab: a
    // viewer that loses its turn has to fall back to its empty section.
    for (const char* name : {kMainViewer, kLeftViewer, kRightViewer})
        if (auto viewer = std::dynamic_pointer_cast<NodeCollectionViewer>(nodeNamed(name, false, nullptr)))
            viewer->startTransition();
}

void AvatarSelectScreen::runBackgroundAction(const char* action)
{
    // Without a controller the animation is left out, but the change of tab still goes through.
    if (!nodeController)
        return;
    if (const std::shared_ptr<ZPActionController> actions = nodeController->getActionController())
        actions->runAction(json(action), nodeNamed("Background", false, nullptr), "", 0.0f, false);
}

// Returns null when the viewer has no list on that tab, such as the main viewer at the titles or a
// title viewer at the banners; callers then do nothing. The pointer leads into the screen's own
// lists, whose contents didLoadAll replaces.
const std::vector<ProfileItemGroup>* AvatarSelectScreen::groupsFor(const std::string& viewerName, int tab) const
{
    using namespace avatar_select_detail;
    if (viewerName == kMainViewer)
        return tab == kAvatarTab ? &avatarGroups : tab == kBannerTab ? &bannerGroups : nullptr;
    if (tab != kTitleTab)
        return nullptr;
    if (viewerName == kLeftViewer)
        return &leftTitleGroups;
    if (viewerName == kRightViewer)
        return &rightTitleGroups;
    return nullptr;
}

void AvatarSelectScreen::getCollectionDetails(std::vector<NodeCollectionSection>& sections,
                                              NodeNameLists& cellNodeNames, NodeNameLists& titleNodeNames,
                                              NodeCollectionViewer* viewer)
{
    using namespace avatar_select_detail;
    if (!viewer)
        return;
    // True for the first viewer that asks after a change of tab. It moves the containers for all
    // three, and the others then find the tabs equal. From avatars to titles the main viewer goes
    // to 10000 and the wrapper to 0, and on the way back they swap. Between avatars and banners
    // neither moves.
    if (selectedTab != shownTab) {
        std::shared_ptr<NodeBase> wrapper = nodeNamed(kWrapper, false, nullptr);
        std::shared_ptr<NodeBase> main = nodeNamed(kMainViewer, false, nullptr);
        // Returns before shownTab is updated, so the next request tries the switch again.
        if (!wrapper || !main) {
            report("Conainter missing");
            return;
        }
        if (selectedTab == kTitleTab) {
            setOffsetX(main, kAway);
            setOffsetX(wrapper, 0.0f);
            runBackgroundAction("TitleSelectRotateIn");
        } else if (shownTab == kTitleTab) {
            setOffsetX(main, 0.0f);
            setOffsetX(wrapper, kAway);
        }
        // From here on cells and taps are resolved against the new tab; until then they still
        // belong to the lists of the old one.
        shownTab = selectedTab;
    }
    const std::string name = viewer->getName();
    // populateTitleCellWithItem finds these two at positions 1 and 2 of its nodes, so their order
    // matters. A cell's single named node is likewise at position 1.
    const std::vector<std::string> titleNodes = {"TitleCellLabel", "TitleCellRarityIcon"};
    if (name == kMainViewer) {
        if (selectedTab == kAvatarTab) {
            cellNodeNames["Small"] = {"SelectAvatar"};
            titleNodeNames["Small"] = titleNodes;
            addSections(avatarGroups, "Small", sections);
        } else if (selectedTab == kBannerTab) {
            cellNodeNames["Banners"] = {"SelectBanner"};
            titleNodeNames["Banners"] = titleNodes;
            addSections(bannerGroups, "Banners", sections);
        } else {
            cellNodeNames["Small"] = {"SelectAvatar"};
            addEmptySection("Small", sections);
        }
    } else if (name == kLeftViewer || name == kRightViewer) {
        cellNodeNames["Title"] = {"TitleText"};
        titleNodeNames["Title"] = titleNodes;
        if (selectedTab == kTitleTab)
            addSections(name == kLeftViewer ? leftTitleGroups : rightTitleGroups, "Title", sections);
        else
            addEmptySection("Title", sections);
    }
}

void AvatarSelectScreen::populateCellWithItem(int, int section, int indexInSection, std::string, NodeVector& nodes,
                                              NodeCollectionViewer* viewer)
{
    using namespace avatar_select_detail;
    if (!viewer)
        return;
    const std::string name = viewer->getName();
    // Uses shownTab and not selectedTab, because between a tab tap and the switch the cells on
    // screen still show the old lists.
    const std::vector<ProfileItemGroup>* groups = groupsFor(name, shownTab);
    if (!groups)
        return;
    // The signs are tested before the casts, and the section before its keys are indexed, so a
    // position that no longer fits the lists is reported instead of read out of range.
    if (section < 0 || static_cast<size_t>(section) >= groups->size() || indexInSection < 0 ||
        static_cast<size_t>(indexInSection) >= (*groups)[static_cast<size_t>(section)].keys.size() || nodes.size() < 2 ||
        !nodes[1]) {
        report("Error when populating items");
        return;
    }
    const std::string& key = (*groups)[static_cast<size_t>(section)].keys[static_cast<size_t>(indexInSection)];
    const std::shared_ptr<NodeBase>& child = nodes[1];
    // Owned items are drawn at full strength, all others at 0.4 alpha.
    const zcore::Vec4 colour = section == 0 ? kCollected : kUncollected;
    if (name == kMainViewer) {
        if (auto image = std::dynamic_pointer_cast<NodeWebImage>(child))
            image->swapToImage(shownTab == kAvatarTab ? kAvatars : kBanners, key);
        child->setColor(colour);
        return;
    }
    auto label = std::dynamic_pointer_cast<NodeTextLabel>(child);
    if (!label) {
        report("Error when populating items");
        return;
    }
    // Has to come before the row lookup, as no title row stands behind this entry.
    if (key == kNone) {
        label->setText(kNone);
        label->setColor(kCollected);
        return;
    }
    const ZPRow row = ZPZephrinObjectManager::sharedManager()->getPackageForType(kTitles, key);
    if (row.exists)
        label->setText(row["name"]);
    label->setColor(colour);
}

void AvatarSelectScreen::populateTitleCellWithItem(int, std::string, std::string title, NodeVector& nodes,
                                                   NodeCollectionViewer*)
{
    if (nodes.size() < 3)
        return;
    if (auto label = std::dynamic_pointer_cast<NodeTextLabel>(nodes[1]))
        label->setText(title);
    const std::shared_ptr<NodeBase>& icon = nodes[2];
    if (!icon)
        return;
    // Section titles arrive as plain text, so the rarity is found again by comparing names. The
    // title of the owned group is meant to match none and falls through to the line that hides the
    // icon.
    for (size_t rarity = 0; rarity < KaloRarity::RarityNames.size(); ++rarity) {
        std::string name = KaloRarity::RarityNames[rarity];
        ZPString::toUppercase(name);
        if (name == title) {
            icon->setSprite(KaloRarity::RarityCardSprites[rarity]);
            icon->setRenderEnabled(true);
            return;
        }
    }
    // Hidden explicitly, and shown explicitly on a match, so the result does not depend on what
    // the icon node showed before.
    icon->setRenderEnabled(false);
}

void AvatarSelectScreen::itemWasTapped(int, int section, int indexInSection, NodeCollectionViewer* viewer)
{
    using namespace avatar_select_detail;
    profileChanged = true;
    if (!viewer)
        return;
    const std::string name = viewer->getName();
    const std::vector<ProfileItemGroup>* groups = groupsFor(name, shownTab);
    if (!groups)
        return;
    // Other sections hold uncollected items: the player gets a short notice and the choice stays
    // as it was.
    if (section != 0) {
        const char* what = name != kMainViewer ? "Title" : shownTab == kAvatarTab ? "Avatar" : "Banner";
        ZPFadingTextPopup::showText(std::string("You have not collected this ") + what);
        return;
    }
    // Only the owned group is left here, so the index is checked against the first list alone.
    if (groups->empty() || indexInSection < 0 || static_cast<size_t>(indexInSection) >= groups->front().keys.size()) {
        report("Exception while processing touch");
        return;
    }
    // May be the "NONE" entry in a title list; the title setters turn that into an empty key.
    const std::string& key = groups->front().keys[static_cast<size_t>(indexInSection)];
    if (name == kLeftViewer)
        setLeftTitle(key);
    else if (name == kRightViewer)
        setRightTitle(key);
    else if (shownTab == kAvatarTab)
        setAvatar(key);
    else
        setBanner(key);
}

void AvatarSelectScreen::setAvatar(const std::string& key)
{
    // Changes the local choice and the preview picture only. The server hears of it in leave().
    chosenAvatar = key;
    if (auto image = std::dynamic_pointer_cast<NodeWebImage>(nodeNamed("Avatar", false, nullptr)))
        image->swapToImage(avatar_select_detail::kAvatars, key);
}

void AvatarSelectScreen::setBanner(const std::string& key)
{
    chosenBanner = key;
    if (auto image = std::dynamic_pointer_cast<NodeWebImage>(nodeNamed("Banner", false, nullptr)))
        image->swapToImage(avatar_select_detail::kBanners, key);
}

void AvatarSelectScreen::setLeftTitle(const std::string& key)
{
    // An empty key means no title on this side, both for the preview and for the server, so the
    // made-up "NONE" key never leaves the screen.
    chosenLeftTitle = key == avatar_select_detail::kNone ? std::string() : key;
    updatePlayerTitle();
}

void AvatarSelectScreen::setRightTitle(const std::string& key)
{
    chosenRightTitle = key == avatar_select_detail::kNone ? std::string() : key;
    updatePlayerTitle();
}

void AvatarSelectScreen::updatePlayerTitle()
{
    ZPZephrinObjectManager* store = ZPZephrinObjectManager::sharedManager();
    // Joins the two names: "Card" and "Master" give "Card Master", and a right title alone gives
    // "Master". A side that is empty, or whose row is not found, adds nothing.
    std::string text;
    if (!chosenLeftTitle.empty()) {
        const ZPRow left = store->getPackageForType(avatar_select_detail::kTitles, chosenLeftTitle);
        if (left.exists)
            text = left["name"] + " ";
    }
    if (!chosenRightTitle.empty()) {
        const ZPRow right = store->getPackageForType(avatar_select_detail::kTitles, chosenRightTitle);
        if (right.exists)
            text += right["name"];
    }
    setTextNode("PlayerTitle", text, false);
}

void AvatarSelectScreen::leave()
{
    // Without a tap on an item since the screen was loaded there is nothing to save, so it closes
    // without a request.
    if (!profileChanged) {
        hideWithTransition(ZPTransitionType::PickUp);
        return;
    }
    ZPQuickSpinnerScreen::addQuickSpinnerScreen();
    // The instance is registered for the process, so the callbacks may hold it.
    AvatarSelectScreen* self = this;
    // The screen stays up under the spinner until the reply comes. A failure shows its message and
    // closes the screen too, so the choices are not kept for another try: the next load starts
    // again from the user record.
    KaloServerCommand::setProfile(
        chosenAvatar, chosenBanner, chosenLeftTitle, chosenRightTitle,
        [self](const json&) {
            ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
            self->hideWithTransition(ZPTransitionType::PickUp);
        },
        [self](const json&, const std::string& failure) {
            ZPShowMessage(failure, "Error");
            ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
            self->hideWithTransition(ZPTransitionType::PickUp);
        });
}
