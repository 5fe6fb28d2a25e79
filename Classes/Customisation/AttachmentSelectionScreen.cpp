/*
 * Offers the attachments that fit one gun and hands the chosen one back to whoever opened the
 * picker. Loading builds two JSON lists from the store, standard attachments and charms, both
 * keyed by attachment type. The collection viewer then pulls one list at a time as sections, fills
 * its cells from them and reports taps by section and index. A tap is checked against ownership
 * and card rarity, an external pick has its packages installed, and the result goes to the
 * receiver just before the screen hides. Backing out takes the same closing path with null
 * details.
 */
#include "Customisation/AttachmentSelectionScreen.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <unordered_set>

#include "Product/KaloOwnedItemsManager.h"
#include "Cards/KaloCollectableCardManager.h"
#include "Collection/KaloCardManager.h"
#include "Common/KaloRarityHelpers.h"
#include "Customisation/SelectedAttachmentDetails.h"
#include "Foundation/ZPMessages.h"
#include "Foundation/ZPString.h"
#include "Items/ZPItem.h"
#include "Items/ZPModification.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "ObjectStore/ZPPackageDependencyInstaller.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Platform/ZPProductPlatformBase.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "SceneGraph/NodeTouch.h"
#include "SceneGraph/ZPNodeController.h"
#include "SceneGraph/ZPNodeFactory.h"
#include "SceneGraph/ZPResourcePackage.h"
#include "SceneGraph/ZPTouchController.h"
#include "Screens/ZPEasyPopupScreen.h"
#include "Screens/ZPOverlayScreen.h"
#include "Screens/ZPTutorialManager.h"
#include "Widgets/NodeCollectionViewer.h"
#include "Widgets/NodeTextLabel.h"
#include "Widgets/NodeWebImage.h"

using nlohmann::json;

namespace attachment_selection_detail {

const char* const kScreenName = "AttachmentSelectionScreen";
const char* const kAttachmentType = "KaloAttachment";
// Must stay kAttachmentType plus a plus sign: store rows give bare keys, while ownership, installs
// and previews use the prefixed ID. Key "abc" becomes "KaloAttachment+abc".
const char* const kAttachmentPrefix = "KaloAttachment+";

// "?, ?, ?" for count values: the values are bound, never written into the statement.
std::string placeholders(std::size_t count)
{
    std::string text;
    // A count of 3 gives "?, ?, ?" and a count of 0 gives empty text. An empty result would leave
    // "IN ()" in the statement, so callers test for an empty list before they run it.
    for (std::size_t i = 0; i < count; ++i)
        text += i == 0 ? "?" : ", ?";
    return text;
}

// Rarity text that is not a whole decimal number reads 0, with a line saying which row.
int rarityOf(const ZPRow& row, const std::string& key)
{
    const std::string& text = row["rarity"];
    int value = 0;
    const char* end = text.data() + text.size();
    // from_chars neither skips leading blanks nor accepts a plus sign, and it stops at the first
    // character it can't use. "3" reads 3 and "-1" reads -1. "3a" stops before the end and " 3"
    // fails, so both become 0, as does a number too large for int.
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end) {
        ZPLogMessage("AttachmentSelectionScreen setupAttachmentData: the rarity \"" + text + "\" of attachment " + key +
                     " is not a whole number; taking 0.");
        return 0;
    }
    return value;
}

// False for a missing key, a value that is not a boolean, or an object that is really null.
// Callers can therefore ask screenData after unloadAll has reset it, or an entry of unknown shape,
// without an exception.
bool flag(const json& object, const char* key)
{
    if (!object.is_object())
        return false;
    const auto found = object.find(key);
    return found != object.end() && found->is_boolean() && found->get<bool>();
}

// Same tolerance as flag: a missing or non-string value reads as empty text, which callers treat
// as "not set".
std::string textOf(const json& object, const char* key)
{
    if (!object.is_object())
        return std::string();
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// Takes integers alone: a JSON 2.0 or "2" gives the fallback. tapAttachment passes -1 as the
// fallback so that a missing index is rejected instead of being read as the first item.
int intOf(const json& object, const char* key, int fallback)
{
    if (!object.is_object())
        return fallback;
    const auto found = object.find(key);
    return found != object.end() && found->is_number_integer() ? found->get<int>() : fallback;
}

// A static, so tapAttachment can bind a reference to it when a type holds no array. Its size of 0
// then makes the range check there reject every index.
const json& emptyArray()
{
    static const json empty = json::array();
    return empty;
}

}  // namespace attachment_selection_detail

AttachmentSelectionScreen::AttachmentSelectionScreen()
{
    // A braced list of pairs that each start with a string becomes a JSON object, so this is a map
    // from attachment type to cell layout. The keys must match the attachmentType values of the
    // store exactly; a type that is not listed gets defaultCellLayout in buildSections.
    typeCellLayouts = json{{"Barrel", "AttachmentCell3"},          {"Grip", "AttachmentCell6"},
                           {"Laser/Light", "AttachmentCell5"},     {"Magazine", "AttachmentCell6"},
                           {"Melee", "AttachmentCell4"},           {"Misc", "AttachmentCell4"},
                           {"Muzzle Device", "AttachmentCell5"},   {"Scope", "AttachmentCell4"},
                           {"Spacer", "AttachmentCell5"},          {"Stock", "AttachmentCell4"},
                           {"Suppressor", "AttachmentCell3"},      {"Charm", "AttachmentCell6"},
                           {"Mythical Charms", "AttachmentCell6"}, {"Legendary Charms", "AttachmentCell6"},
                           {"Epic Charms", "AttachmentCell6"},     {"Rare Charms", "AttachmentCell6"},
                           {"Uncommon Charms", "AttachmentCell6"}, {"Common Charms", "AttachmentCell6"},
                           {"Standard", "AttachmentCell4"}};
    cameraTransform = std::make_shared<ZPOpenGLTransformation>(zcore::Rect(0, 0, 0, 1500), 0.0f, 0.0f, false, false);
    baseResourceInfo = new ZPBaseResourceInfo(kLayoutName);
    passesTouchesThrough = false;
    unloadOnStop = true;
    // Above the attachment editor, which sits at layer 20.1 and opens this screen.
    screenLayer = 25.0f;
}

AttachmentSelectionScreen::~AttachmentSelectionScreen() = default;

AttachmentSelectionScreen* AttachmentSelectionScreen::screen()
{
    return sharedScreen<AttachmentSelectionScreen>(attachment_selection_detail::kScreenName);
}

// Stores everything the picker works from and then shows it. didLoadAll builds both lists from
// these fields, so they must be set before the transition starts. An empty allowedAttachmentRows
// means no restriction, not that nothing is allowed.
void AttachmentSelectionScreen::showForItem(std::shared_ptr<ZPNodeController> editorNodeController,
                                            const std::string& gunKey, std::shared_ptr<ZPItem> gunItem,
                                            const json& screenData, const std::vector<ZPRow>& allowedAttachmentRows,
                                            DetailsReceiver receiver)
{
    AttachmentSelectionScreen* picker = screen();
    picker->screenData = screenData;
    picker->editorNodeController = std::move(editorNodeController);
    picker->gunKey = gunKey;
    picker->gunItem = std::move(gunItem);
    picker->allowedAttachmentRows = allowedAttachmentRows;
    picker->detailsReceiver = std::move(receiver);
    picker->gunBaseResourceID = "KaloGun+" + gunKey;
    picker->showWithTransition(ZPTransitionType::LayDown);
}

// ---- the lists ----

std::set<std::string> AttachmentSelectionScreen::getAttachmentTypes(bool charmList)
{
    using namespace attachment_selection_detail;
    std::set<std::string> types;
    if (editorNodeController) {
        const std::set<std::string> mountTypes = editorNodeController->getAllMountTypes();
        // A gun without mounts takes nothing; an empty IN list would only be a failing statement.
        if (!mountTypes.empty()) {
            std::vector<std::string> params(mountTypes.begin(), mountTypes.end());
            // unlocksWithCard splits the packages into the two lists: 1 for charms, 0 for the
            // standard list. The mount types are bound as parameters in the order of the
            // placeholders.
            const std::string clause = "mountType IN (" + placeholders(params.size()) + ") AND unlocksWithCard = " +
                                       (charmList ? "1" : "0") + " ORDER BY attachmentType ASC";
            for (const ZPRow& row :
                 ZPZephrinObjectManager::sharedManager()->getPackagesForTypeWhere(kAttachmentType, clause, params)) {
                if (!row.has("attachmentType")) {
                    ZPLogMessage("AttachmentSelectionScreen getAttachmentTypes: Found an attachment package with an "
                                 "invalid attachmentType value.");
                    continue;
                }
                if (row.isUsable())
                    types.insert(row["attachmentType"]);
            }
        }
    }
    // "Standard" does not come from the store query here: it stands for the gun's own parts that a
    // Remove modification has taken off. It is added even when the gun has no mounts.
    if (gunItem && !charmList && gunItem->hasInternalRemoveModifications())
        types.insert("Standard");
    return types;
}

// Builds one list as an object of type name to array of entries. Each entry carries what the cells
// and taps need later: External tells the two kinds apart, and Installed, Locked and Rarity decide
// how it is shown and whether it can be picked. Without a card for the gun, the editor's
// controller or the item, the object is empty and the viewer gets no sections.
json AttachmentSelectionScreen::setupAttachmentData(const std::set<std::string>& types, bool charmList)
{
    using namespace attachment_selection_detail;
    json result = json::object();
    if (!KaloCardManager::sharedManager()->getCardForKey(gunKey)) {
        ZPLogMessage("AttachmentSelectionScreen setupAttachmentData: No valid KaloCard with key " + gunKey +
                     " found. Unable to set up attachment data.");
        return result;
    }
    if (!editorNodeController || !gunItem)
        return result;
    ZPZephrinObjectManager* store = ZPZephrinObjectManager::sharedManager();
    // At least 1, so attachments with a base width up to 1 pass even on a gun whose widest rail is
    // narrower or that has no rail.
    const float widest = std::max(1.0f, editorNodeController->getMaxRailMountWidth());
    const std::set<std::string> mountTypes = editorNodeController->getAllMountTypes();
    std::vector<std::string> allowedKeys;
    for (const ZPRow& row : allowedAttachmentRows)
        allowedKeys.push_back(row.primaryKey());
    const std::string primaryKey = store->getPrimaryKeyForType(kAttachmentType);

    // The same statement for every type but the type itself, which is bound last.
    std::string clause;
    // Parameters must follow the order of the question marks: allowed keys, mount types, type,
    // widest width. With 2 allowed keys and 3 mount types, the type sits at index 5 and the width
    // at index 6.
    std::vector<std::string> params;
    if (!allowedKeys.empty()) {
        clause += primaryKey + " IN (" + placeholders(allowedKeys.size()) + ") AND ";
        params.insert(params.end(), allowedKeys.begin(), allowedKeys.end());
    }
    // Values are text: widths and rarities compare as numbers only when cast.
    clause += "mountType IN (" + placeholders(mountTypes.size()) + ") AND attachmentType = ? AND CAST(baseWidth AS REAL) "
              "BETWEEN 0 AND ? AND unlocksWithCard = " + std::string(charmList ? "1" : "0") +
              " ORDER BY CAST(rarity AS INTEGER) ASC";
    params.insert(params.end(), mountTypes.begin(), mountTypes.end());
    const std::size_t typeParam = params.size();
    // Holds the place of the type. The loop overwrites this one element for each type and reuses
    // the rest.
    params.push_back(std::string());
    params.push_back(ZPString::doubleToStringWithDecimalCount(widest, 6));

    const std::unordered_set<std::string>& ownedCharms = KaloCollectableCardManager::sharedManager()->ownedAttachments;
    for (const std::string& type : types) {
        json entries = json::array();
        // In the standard list this name never reaches the query: its entries come from the gun's
        // own modifications. They are marked unlocked with rarity 0, so the card check in
        // tapAttachment lets them through.
        if (type == "Standard" && !charmList) {
            for (const auto& modification : gunItem->internalModifications) {
                if (!modification || modification->modType != ZPItemModificationType::Remove)
                    continue;
                auto package = editorNodeController->loadOrGetResourcePackageInCacheForBaseResourceID(
                    gunItem->getBaseResourceID());
                if (!package)
                    continue;
                const std::string& node = modification->nodeName;
                std::string orientation = package->getDisplayOrientationForNodeNamed(node);
                // Without a display orientation the first supported one is used, and with none of
                // those it stays empty. It matters here only for finding a fallback name below;
                // the preview looks the orientation up again.
                if (orientation.empty()) {
                    const std::vector<std::string> supported = package->getSupportedOrientationsForAttachmentNamed(node);
                    if (!supported.empty())
                        orientation = supported.front();
                    ZPLogMessage("AttachmentSelectionScreen setupAttachmentData: No \"DisplayOrientation\" property set "
                                 "for attachment node " + gunBaseResourceID + "+" + node + ".");
                }
                std::string name = package->getDisplayNameForNodeNamed(node);
                if (name.empty()) {
                    name = package->getNameOfFirstNodeForAttachment(node, orientation);
                    ZPLogMessage("AttachmentSelectionScreen setupAttachmentData: No \"DisplayName\" property set for "
                                 "attachment node " + gunBaseResourceID + "+" + node + ".");
                }
                entries.push_back(json{{"External", false}, {"AttachNodeName", node},
                                       {"AttachMountName", modification->mountNodeName}, {"Text", name},
                                       {"Rarity", 0}, {"Installed", false}, {"Locked", false}});
            }
        } else if (!mountTypes.empty()) {
            params[typeParam] = type;
            json locked = json::array();
            for (const ZPRow& row : store->getPackagesForTypeWhere(kAttachmentType, clause, params)) {
                if (!row.isUsable())
                    continue;
                const std::string key = row.primaryKey();
                const std::string id = kAttachmentPrefix + key;
                // The two ownership checks use different keys: charms are looked up by the bare
                // row key, other attachments by the full prefixed ID. Mixing them up would make
                // owned items read as locked.
                const bool unlocked = charmList ? ownedCharms.count(key) > 0
                                                : KaloOwnedItemsManager::sharedManager()->isItemOwnedForBaseResourceID(id);
                json entry{{"External", true},
                           {"BaseResourceID", id},
                           {"Key", key},
                           {"Text", row["name"]},
                           {"Rarity", rarityOf(row, key)},
                           {"Installed", gunItem->hasExternalAttachmentWithBaseResourceID(id)},
                           {"Locked", !unlocked}};
                // The charm list shows what the player can use first.
                if (charmList && !unlocked)
                    locked.push_back(std::move(entry));
                else
                    entries.push_back(std::move(entry));
            }
            for (json& entry : locked)
                entries.push_back(std::move(entry));
        }
        // Written even when the array is empty, so a type without matches still becomes a section
        // with a count of 0. The JSON object sorts its keys, which makes the sections appear in
        // name order.
        result[type] = std::move(entries);
    }
    return result;
}

// ---- loading ----

void AttachmentSelectionScreen::didLoadAll()
{
    ZPScreen::didLoadAll();
    showingCharms = false;
    charmsRequested = false;
    layoutPackage = nodeController && baseResourceInfo
                        ? nodeController->loadOrGetResourcePackageInCacheForBaseResourceID(kLayoutName)
                        : nullptr;
    collectionViewer = std::dynamic_pointer_cast<NodeCollectionViewer>(nodeNamed("CollectionViewer", true, nullptr));
    standardData = setupAttachmentData(getAttachmentTypes(false), false);
    charmData = setupAttachmentData(getAttachmentTypes(true), true);
    ZPTutorialManager::sharedManager()->reachedTrigger("AttachmentSelectionScreenEntered");
    if (collectionViewer)
        collectionViewer->setDelegate(std::shared_ptr<NodeCollectionViewerDelegate>(shared_from_this(), this));
}

void AttachmentSelectionScreen::unloadAll()
{
    ZPScreen::unloadAll();
    collectionViewer.reset();
    standardData = json();
    charmData = json();
    standardSectionTypes.clear();
    standardSectionEntries.clear();
    charmSectionTypes.clear();
    charmSectionEntries.clear();
    screenData = json();
}

// ---- the viewer ----

namespace attachment_selection_detail {

// Fills three vectors that share one index: sections[i], types[i] and entries[i] describe the same
// attachment type. Cell filling and tap handling look up the types and entries by the section
// number the viewer passes back, so the three must be filled together and in the same order.
void buildSections(const json& list, const json& cellLayouts, const std::string& fallbackCell,
                   std::vector<NodeCollectionSection>& sections, std::vector<std::string>& types,
                   std::vector<json>& entries)
{
    sections.clear();
    types.clear();
    entries.clear();
    if (!list.is_object())
        return;
    for (const auto& [type, array] : list.items()) {
        NodeCollectionSection section;
        // "Scope" gives AttachmentCell4; a type with no layout of its own gives the fallback.
        const std::string cell = textOf(cellLayouts, type.c_str());
        section.cellType = cell.empty() ? fallbackCell : cell;
        section.title = type;
        section.itemCount = array.is_array() ? static_cast<int>(array.size()) : 0;
        sections.push_back(section);
        types.push_back(type);
        entries.push_back(array);
    }
}

}  // namespace attachment_selection_detail

void AttachmentSelectionScreen::buildStandardSections()
{
    attachment_selection_detail::buildSections(standardData, typeCellLayouts, defaultCellLayout, sections,
                                               standardSectionTypes, standardSectionEntries);
}

void AttachmentSelectionScreen::buildCharmSections()
{
    attachment_selection_detail::buildSections(charmData, typeCellLayouts, defaultCellLayout, sections,
                                               charmSectionTypes, charmSectionEntries);
}

void AttachmentSelectionScreen::getCollectionDetails(std::vector<NodeCollectionSection>& viewerSections,
                                                     NodeNameLists& cellNames, NodeNameLists& titleNames,
                                                     NodeCollectionViewer* viewer)
{
    (void)viewer;
    // The one place where showingCharms follows charmsRequested. The button changes only the
    // request, so cells and taps that arrive before the viewer asks again are still matched to the
    // list it is showing.
    showingCharms = charmsRequested;
    if (showingCharms)
        buildCharmSections();
    else
        buildStandardSections();
    viewerSections = sections;
    // The four cell layouts use the same node names in the same order, which lets one fill method
    // serve them all by index.
    for (const std::string* cell : {&cellLayout3, &cellLayout4, &cellLayout5, &cellLayout6}) {
        cellNames[*cell] = cellNodeNames;
        titleNames[*cell] = titleNodeNames;
    }
}

void AttachmentSelectionScreen::populateTitleCellWithItem(int section, std::string cellType, std::string title,
                                                          NodeVector& nodes, NodeCollectionViewer* viewer)
{
    (void)cellType;
    (void)title;
    (void)viewer;
    const std::vector<std::string>& types = showingCharms ? charmSectionTypes : standardSectionTypes;
    // The viewer hands over one node more than there are names, and the named ones are read from
    // index 1. A list of another length is skipped, since its indices could not be matched to
    // names.
    if (section < 0 || section >= static_cast<int>(types.size()) || nodes.size() != titleNodeNames.size() + 1)
        return;
    if (auto label = std::dynamic_pointer_cast<NodeTextLabel>(nodes[1])) {
        std::string text = types[section];
        ZPString::toUppercase(text);
        label->setText(text);
    }
}

void AttachmentSelectionScreen::populateCellWithItem(int flatIndex, int section, int indexInSection,
                                                     std::string cellType, NodeVector& nodes,
                                                     NodeCollectionViewer* viewer)
{
    (void)flatIndex;
    (void)cellType;
    (void)viewer;
    // The list is chosen by showingCharms, not by charmsRequested, so the indices are read against
    // the sections the viewer was last given.
    const std::vector<json>& entries = showingCharms ? charmSectionEntries : standardSectionEntries;
    if (section < 0 || section >= static_cast<int>(entries.size()) || !entries[section].is_array() ||
        indexInSection < 0 || indexInSection >= static_cast<int>(entries[section].size()) ||
        nodes.size() != cellNodeNames.size() + 1)
        return;
    populateAttachmentCell(entries[section][indexInSection], nodes);
}

// Fills one cell by node position, so the indices below depend on the order of cellNodeNames. The
// cell needs its background and card node; the preview holder, checkmark and label may be missing
// and are then skipped.
void AttachmentSelectionScreen::populateAttachmentCell(const json& entry, const NodeVector& nodes)
{
    using namespace attachment_selection_detail;
    if (nodes.size() < 7)
        return;
    const auto& cell = nodes[1];
    const auto& label = nodes[2];
    const auto& checkmark = nodes[4];
    const auto& cardNode = nodes[5];
    const auto& background = nodes[6];
    if (!background || !cardNode)
        return;
    const bool external = flag(entry, "External");
    const bool installed = flag(entry, "Installed");
    const bool locked = flag(entry, "Locked") && !flag(screenData, "UnlockAllAttachments");
    if (cell) {
        if (external)
            createExternalAttachmentPreview(entry, cell);
        else
            createInternalAttachmentPreview(entry, cell);
    }
    if (installed && checkmark)
        checkmark->setRenderEnabled(true);
    const int rarity = intOf(entry, "Rarity", 0);
    if (showingCharms) {
        if (locked) {
            background->setColor(zcore::Vec4(0.0f, 0.0f, 0.0f, 0.5f));
            cardNode->setRenderEnabled(true);
            // A rarity outside 0 to 5 is drawn in the colour of rarity 0.
            cardNode->setColor(getRarityColor(rarity >= 0 && rarity <= 5 ? rarity : 0));
        } else {
            cardNode->setRenderEnabled(false);
            background->setColor(zcore::Vec4(0.5f, 0.5f, 0.5f, 0.5f));
        }
    } else {
        const int owned = KaloCollectableCardManager::sharedManager()->getOwnedRarityForGun(gunItem ? gunItem->itemKey : gunKey);
        // Must agree with the test in tapAttachment, or a cell would look open and refuse the tap.
        // Locked with rarity 3 and an owned card of rarity 2 is shown as blocked; with a card of
        // rarity 3 it is not. Rarities above 5 are not held back by a card.
        if (locked && owned < rarity && rarity <= 5) {
            cardNode->setColor(getRarityColor(rarity));
            cardNode->setRenderEnabled(true);
            background->setColor(zcore::Vec4(0.0f, 0.0f, 0.0f, 0.5f));
        }
    }
    if (auto text = std::dynamic_pointer_cast<NodeTextLabel>(label); text && entry.is_object() && entry.contains("Text"))
        text->setText(textOf(entry, "Text"));
}

void AttachmentSelectionScreen::createExternalAttachmentPreview(const json& entry, const std::shared_ptr<NodeBase>& cellNode)
{
    using namespace attachment_selection_detail;
    const std::string key = textOf(entry, "Key");
    if (key.empty() || !layoutPackage || !cellNode)
        return;
    json data = layoutPackage->getNodeTemplateData("ExternalAttachPreview");
    if (!data.is_object())
        data = json::object();
    // Replaces the template's value in this copy of the data, so one layout template serves every
    // attachment. The image is named after the key and hangs under the cell's node.
    data["FactoryPreview"] = kAttachmentPrefix + key;
    ZPNodeFactory::createAndLoad<NodeWebImage>(key + "_Preview", cellNode, data);
}

// Shows a part of the gun itself by building its real node cluster inside the cell. The cluster is
// added to the tree first, then measured, scaled to fit and moved, and told it has loaded once
// that is done.
void AttachmentSelectionScreen::createInternalAttachmentPreview(const json& entry, const std::shared_ptr<NodeBase>& cellNode)
{
    using namespace attachment_selection_detail;
    if (!nodeController)
        return;
    auto package = nodeController->loadOrGetResourcePackageInCacheForBaseResourceID(gunBaseResourceID);
    const std::string node = textOf(entry, "AttachNodeName");
    if (package && cellNode && entry.is_object() && entry.contains("AttachNodeName")) {
        const std::string orientation = package->getDisplayOrientationForNodeNamed(node);
        std::shared_ptr<NodeBase> root = package->createAttachmentClusterWithName(node, orientation);
        const zcore::Size cellSize = cellNode->getSpriteSize();
        float fit = std::numeric_limits<float>::max();
        NodeBase* largest = nullptr;
        zcore::Vec3 offsetSum(0.0f, 0.0f, 0.0f);
        if (root)
            nodeController->addNodesAndInitializeTree({root}, *cellNode);
        if (root) {
            // The attach node goes out through the controller that owns it. That controller is
            // held weakly, so it is locked first and the step is skipped if it is gone.
            if (auto attach = root->getFirstDescendantMatching("NodeAttach", "", "", "", "", ""))
                if (auto owner = attach->getController().lock())
                    owner->removeNode(attach);
            root->setLayerField(previewLayer);
            root->runBlockOnTree([&](NodeBase& each) {
                if (auto* touch = dynamic_cast<NodeTouch*>(&each))
                    touch->setTouchEnabled(false);
                const zcore::Size size = each.getSpriteSize();
                if (size.width <= 0.0f || size.height <= 0.0f)
                    return;
                // The smallest factor wins, so the node that fits worst sets the scale for the
                // whole cluster. In a 200 by 100 cell, a 400 by 100 node gives 0.5 times the
                // fraction and a 100 by 50 node gives 2 times; 0.5 is kept. Nodes without a size
                // are passed over, as they would divide by zero.
                const float f = previewFitFraction * std::min(cellSize.width / size.width, cellSize.height / size.height);
                if (f < fit) {
                    fit = f;
                    largest = &each;
                }
            });
            // No node had a size, so the cluster keeps a scale of 1.
            if (fit == std::numeric_limits<float>::max())
                fit = 1.0f;
            root->runBlockOnTree([&](NodeBase& each) {
                ZPTransformation& transform = each.getTransformation();
                // Positions add up in the order the tree is walked, and the sum reached at the
                // largest node is taken off the root. If the root itself is the largest, its
                // position becomes zero before the lift below.
                offsetSum = offsetSum + transform.position;
                if (&each == largest)
                    root->getTransformation().position = root->getTransformation().position - offsetSum;
                transform.scale = zcore::Vec3(fit, fit, fit);
            });
            root->getTransformation().position.y += cellSize.height * previewLift;
            root->onClusterLoaded();
        }
    }
    if (touchController)
        touchController->removeDefaultTouchObjects();
}

// ---- taps ----

bool AttachmentSelectionScreen::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                                                   const NodeActivityData& data)
{
    if (activity == "charmButtonTapped") {
        auto button = nodeNamed("CharmButton", false, nullptr);
        if (!button) {
            ZPAlertMessage("Can't find charm button");
            return true;
        }
        // The label names what the next tap will do, so it reads "HIDE CHARMS" while charms are
        // requested. The list itself changes once the viewer asks for its details again.
        charmsRequested = !charmsRequested;
        const std::string text = charmsRequested ? "HIDE CHARMS" : "VIEW CHARMS";
        // The button may be a text label itself or hold one further down; both layouts are
        // handled.
        if (auto label = std::dynamic_pointer_cast<NodeTextLabel>(button))
            label->setText(text);
        else if (auto inner = std::dynamic_pointer_cast<NodeTextLabel>(
                     button->getFirstDescendantMatching("NodeTextLabel", "", "", "", "", "")))
            inner->setText(text);
        if (collectionViewer)
            collectionViewer->startTransition();
        return true;
    }
    if (activity == "backButtonTapped") {
        closeWithAttachmentDetails(nullptr);
        return true;
    }
    if (activity == "attachmentTapped") {
        // Expects the same two fields that itemWasTapped builds: AttachmentType and
        // AttachmentNumber. A missing payload becomes null, which tapAttachment ignores.
        const json* payload = data.getJSON();
        tapAttachment(payload ? *payload : json());
        return true;
    }
    return ZPScreen::handleNodeActivity(activity, node, data);
}

void AttachmentSelectionScreen::itemWasTapped(int flatIndex, int section, int indexInSection,
                                              NodeCollectionViewer* viewer)
{
    (void)flatIndex;
    (void)viewer;
    // Charms are settled here by ownership alone. Standard items go on as type and number to
    // tapAttachment, which also weighs the rarity of the player's card for this gun.
    if (showingCharms) {
        if (section < 0 || section >= static_cast<int>(charmSectionEntries.size()) ||
            !charmSectionEntries[section].is_array() || indexInSection < 0 ||
            indexInSection >= static_cast<int>(charmSectionEntries[section].size()))
            return;
        // A copy, so the entry stays valid if the pick closes the screen and unloadAll clears the
        // lists.
        const json entry = charmSectionEntries[section][indexInSection];
        if (attachment_selection_detail::flag(entry, "Locked"))
            ZPFadingTextPopup::showText("You must collect a card for this charm to equip it");
        else
            userSelectedUnlockedAttachment(entry);
        return;
    }
    if (section < 0 || section >= static_cast<int>(standardSectionTypes.size()))
        return;
    tapAttachment(json{{"AttachmentType", standardSectionTypes[section]}, {"AttachmentNumber", indexInSection}});
}

// Resolves a type and number against standardData, never the charm list. Data that is empty, names
// an unknown type or has a number out of range is dropped silently.
void AttachmentSelectionScreen::tapAttachment(const json& data)
{
    using namespace attachment_selection_detail;
    if (data.is_null() || data.empty() || !data.is_object())
        return;
    const std::string type = textOf(data, "AttachmentType");
    const int number = intOf(data, "AttachmentNumber", -1);
    if (!standardData.is_object() || !standardData.contains(type) || number < 0)
        return;
    const json& array = standardData[type].is_array() ? standardData[type] : emptyArray();
    if (number >= static_cast<int>(array.size()))
        return;
    const json entry = array[number];
    const bool unlockAll = flag(screenData, "UnlockAllAttachments");
    const bool locked = flag(entry, "Locked");
    const int owned = KaloCollectableCardManager::sharedManager()->getOwnedRarityForGun(gunItem ? gunItem->itemKey : gunKey);
    const int rarity = intOf(entry, "Rarity", 0);
    // Not owning an attachment is not enough to refuse it: a card for this gun of the same or a
    // higher rarity also opens it. An unowned item of rarity 4 is refused with a card of rarity 3
    // and accepted with one of rarity 4.
    if (locked && owned < rarity && rarity <= 5 && !unlockAll) {
        std::string title = getRarityName(rarity);
        ZPString::toUppercase(title);
        ZPEasyPopupScreen::screen()->showPopupScreenWithTitle(
            title + " CARD REQUIRED",
            "The " + textOf(entry, "Text") + " requires a " + getRarityName(rarity) +
                " card for this gun in order to be equipped.",
            {"OK"}, [](int) {});
        return;
    }
    userSelectedUnlockedAttachment(entry);
}

void AttachmentSelectionScreen::userSelectedUnlockedAttachment(const json& entry)
{
    using namespace attachment_selection_detail;
    // An internal part belongs to the gun's own package, so there is nothing to install and the
    // gun's ID serves as both resource IDs. Its mount is known from the modification that removed
    // it.
    if (!flag(entry, "External")) {
        closeWithAttachmentDetails(std::make_shared<SelectedAttachmentDetails>(
            editorNodeController, false, textOf(entry, "AttachNodeName"), gunBaseResourceID, gunBaseResourceID,
            textOf(entry, "AttachMountName")));
        return;
    }
    const std::string id = textOf(entry, "BaseResourceID");
    // The mount is left empty here; closeWithAttachmentDetails has it chosen once the install has
    // succeeded.
    auto details = std::make_shared<SelectedAttachmentDetails>(editorNodeController, true, "Attach", id,
                                                               gunBaseResourceID, std::string());
    if (!editorNodeController)
        return;
    const auto transform = editorNodeController->getTransform();
    if (!transform)
        return;
    if (ZPProductPlatformBase* product = ZPProductPlatformBase::sharedManagerIfInstalled())
        product->logCrashlytics("Adding Attachment: " + id);
    // A failed install shows its own message; the screen stays open.
    ZPPackageDependencyInstaller::verifyOrInstallDependencyTreeForBaseResourceID(
        id, transform->getCurrentPPM(), true, false, [this, details](const json&) { closeWithAttachmentDetails(details); },
        [](const json&, const std::string&) {});
}

void AttachmentSelectionScreen::closeWithAttachmentDetails(std::shared_ptr<SelectedAttachmentDetails> details)
{
    // The mount has to be picked before the receiver sees the details. Internal parts already
    // carry theirs, and null details mean the player backed out.
    if (details && details->isExternal)
        details->selectInitialMount();
    // The receiver is called for a cancelled pick too, so it must accept null. It runs before the
    // hide, while the lists and the gun item are still in place.
    if (detailsReceiver)
        detailsReceiver(details);
    else
        ZPLogMessage("AttachmentSelectionScreen: no attachment editor is listening; the pick is dropped.");
    hideWithTransition(ZPTransitionType::PickUp);
}
