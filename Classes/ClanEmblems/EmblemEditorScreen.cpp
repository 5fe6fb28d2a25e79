/*
 * Runs the emblem editor: a static starter fills the five slots from the given keys, didLoadAll
 * turns the ownership data and the table rows into lists per layer, and the collection viewer
 * pulls its cells from those lists through the delegate methods. Taps change layerSlots, from
 * which the preview, the unowned indicator and the keys handed back are read. Ownership must be
 * worked out before the lists, since two of the three list sets depend on it. Tab and filter
 * choices are stored first and become the displayed state in getCollectionDetails, so a tap
 * resolves against the list the viewer last asked for.
 */
#include "ClanEmblems/EmblemEditorScreen.h"

#include <algorithm>
#include <optional>

#include "Product/KaloServerCommand.h"
#include "ClanEmblems/EmblemLayers.h"
#include "ClanEmblems/EmblemUpgradeBuyScreen.h"
#include "ClanEmblems/NodeEmblem.h"
#include "Common/KaloConstants.h"
#include "Foundation/ZPMessages.h"
#include "Foundation/ZPString.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "Screens/ZPEasyPopupScreen.h"
#include "Screens/ZPOverlayScreen.h"
#include "Screens/ZPQuickSpinnerScreen.h"
#include "Screens/ZPScreenManager.h"
#include "Widgets/NodeCollectionViewer.h"
#include "Widgets/NodeTab.h"
#include "Widgets/NodeTextLabel.h"

using nlohmann::json;

namespace emblem_editor_detail {

const char* const kWho = "EmblemEditorScreen";
const char* const kNone = "None";
const char* const kCellType = "Layers";
const char* const kLayerNames[] = {"Effect", "Icon", "Badge", "Border", "Backing"};
// Variant keys end in one rarity digit: a larger owned rarity from the server names no row.
constexpr int32_t kHighestSuffix = 9;

// Positions in the node vector of a cell. The root is 0 and the five others follow the order of
// the names given in getCollectionDetails, so both must change together.
enum CellNode : std::size_t { CellRoot, CellLayer, CellRarity, CellName, CellLock, CellBacking, CellNodeCount };


// Developer alerts are silent in the product; the log line says what the run skipped.
void editorAlert(const std::string& text)
{
    ZPLogMessage(std::string(kWho) + ": " + text);
    ZPAlertMessage(text);
}

// "None" before everything, the rest in byte order.
bool layerOrder(const std::string& a, const std::string& b)
{
    const bool aNone = a == kNone;
    const bool bNone = b == kNone;
    // Two "None" values compare as equal (false both ways), which std::sort needs for a valid
    // ordering.
    if (aNone || bNone)
        return aNone && !bNone;
    return a < b;
}

// The columns the editor reads of every "KaloEmblemLayer" row, in the store's row order: a
// full row costs several times as much to read, and a load reads all of them.
std::vector<ZPRow> readLayerRows()
{
    // The list building reads these rows by column name, so a column it starts to use has to be
    // added to this SELECT too.
    return ZPZephrinObjectManager::sharedManager()->getPackagesForTypeWithRawSQL(
        KaloTables::KaloEmblemLayer,
        "SELECT key, layer, rarity, name, isFree, isActive, productTarget FROM " + KaloTables::KaloEmblemLayer);
}

void showOnlyWhen(const std::shared_ptr<NodeBase>& node, bool shown)
{
    if (node)
        node->setRenderEnabled(shown);
}

void showServerError(const std::string& failure)
{
    // Both ownership requests put the spinner up before they are sent, so the failure path has to
    // take it down as well.
    ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
    ZPShowMessage(failure, "ERROR");
}

} // namespace emblem_editor_detail

EmblemEditorScreen::EmblemEditorScreen()
{
    cameraTransform = std::make_shared<ZPOpenGLTransformation>(zcore::Rect(0, 0, 0, 1500), 0.0f, 0.0f, false, false);
    baseResourceInfo = new ZPBaseResourceInfo("KaloMenu+EmblemEditorScreen");
    screenLayer = 17.0f;
    passesTouchesThrough = true;
    unloadOnStop = true;
}

EmblemEditorScreen::~EmblemEditorScreen() = default;

EmblemEditorScreen* EmblemEditorScreen::screen()
{
    return sharedScreen<EmblemEditorScreen>("EmblemEditorScreen");
}

void EmblemEditorScreen::startWithImages(std::vector<std::string> keys, LayersDone onDone)
{
    // The instance is shared, so each start overwrites what the previous session left in it.
    EmblemEditorScreen* editor = screen();
    editor->initialKeys = keys;
    ZPQuickSpinnerScreen::addQuickSpinnerScreen();
    // The editor appears only once the reply is there; on failure the spinner goes, the error is
    // shown and the editor stays hidden.
    KaloServerCommand::getClanOwnershipTable(
        [keys, onDone](const json& reply) {
            ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
            EmblemEditorScreen* self = screen();
            // isNewClan, ownershipList and onDone are set before the transition because didLoadAll
            // reads all three.
            self->isNewClan = false;
            self->ownershipList = reply;
            self->onDone = onDone;
            // placeKeys writes only the slots it has keys for, so the slots are emptied first;
            // otherwise a layer missing from keys would keep its old component.
            self->layerSlots.fill("");
            self->placeKeys(keys);
            self->showWithTransition(ZPTransitionType::LayDown);
        },
        [](const json&, const std::string& failure) { emblem_editor_detail::showServerError(failure); });
}

void EmblemEditorScreen::startWithImagesForNewClan(std::vector<std::string> keys, LayersDone onDone)
{
    EmblemEditorScreen* editor = screen();
    editor->initialKeys = keys;
    // clear() empties a JSON array or object but keeps its type. Another kind of value would stay
    // non-null, for example a number becomes 0, and buildOwnershipFrom would report it; null
    // passes there without an alert.
    if (editor->ownershipList.is_array() || editor->ownershipList.is_object())
        editor->ownershipList.clear();
    else
        editor->ownershipList = nullptr;
    editor->onDone = std::move(onDone);
    editor->isNewClan = true;
    editor->layerSlots.fill("");
    editor->placeKeys(keys);
    editor->showWithTransition(ZPTransitionType::LayDown);
}

void EmblemEditorScreen::reloadWithNewOwnership()
{
    ZPQuickSpinnerScreen::addQuickSpinnerScreen();
    KaloServerCommand::getClanOwnershipTable(
        [](const json& reply) {
            ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
            EmblemEditorScreen* self = screen();
            // The new ownership has to be stored before reload(), because the lists are derived
            // from it. layerSlots is left alone, so the design being edited survives.
            self->ownershipList = reply;
            self->reload();
        },
        [](const json&, const std::string& failure) { emblem_editor_detail::showServerError(failure); });
}

void EmblemEditorScreen::placeKeys(const std::vector<std::string>& keys)
{
    ZPZephrinObjectManager* store = ZPZephrinObjectManager::sharedManager();
    for (const std::string& key : keys) {
        const std::shared_ptr<const ZPRow> row = store->getSharedPackageForType(KaloTables::KaloEmblemLayer, key);
        // A key without a row is reported and skipped, and the remaining keys are still placed. It
        // stays in initialKeys, so discarding the changes still hands it back.
        if (!row->exists) {
            ZPAlertMessage("Bad layer");
            ZPLogMessage(std::string(emblem_editor_detail::kWho) + ": Bad layer (" + key + ")");
            continue;
        }
        // A row whose layer is none of the five names fills no slot.
        const auto slot = layerIndex.find((*row)["layer"]);
        if (slot != layerIndex.end())
            layerSlots[static_cast<std::size_t>(slot->second)] = key;
    }
}

// ---- loading ----

void EmblemEditorScreen::didLoadAll()
{
    ZPScreen::didLoadAll();
    // The chosen and the displayed state start out equal, so the first filter toggle is seen as a
    // difference.
    displayedLayer = "Icon";
    currentLayer = "Icon";
    showUnowned = false;
    shownUnowned = false;
    // A clan being created starts on the owned list alone, which for an empty ownershipList means
    // the free components.
    showUpgrades = !isNewClan;
    shownUpgrades = !isNewClan;
    updateFilterCheckmarks();
    // onDone is set by the two static starters. Without it there is nobody to hand the keys to, so
    // the screen hides before any list is built.
    if (!onDone) {
        hide();
        emblem_editor_detail::editorAlert("Must start screen with static initializer");
        return;
    }
    // The lists must exist before the viewer gets its delegate, since the delegate methods answer
    // from them.
    buildLayerLists();
    collectionViewer = std::dynamic_pointer_cast<NodeCollectionViewer>(nodeNamed("CollectionViewer", true, nullptr));
    if (!collectionViewer) {
        emblem_editor_detail::editorAlert("Failed to find collection viewer");
        hide();
        return;
    }
    // This shared_ptr points at the delegate base of this object but shares the reference count of
    // the screen, so no second owner is created.
    collectionViewer->setDelegate(std::shared_ptr<NodeCollectionViewerDelegate>(shared_from_this(), this));
    updateEmblemPreview();
}

void EmblemEditorScreen::unloadAll()
{
    ZPScreen::unloadAll();
    // handleNodeActivity tests this pointer before it starts a transition, so a tab tap after
    // unloading only records the layer.
    collectionViewer.reset();
}

void EmblemEditorScreen::buildOwnership()
{
    // Recomputes ownership without touching the lists. Whether a key exists is then answered by
    // existingKeys from the last list build, or by the store if there was none.
    buildOwnershipFrom(emblem_editor_detail::readLayerRows());
}

void EmblemEditorScreen::buildOwnershipFrom(const std::vector<ZPRow>& rows)
{
    using namespace emblem_editor_detail;
    // Server entries are read before the free rows, and the first addOwnedItem call for an item
    // settles it. If the server grants Eagle up to 2, a free Eagle_0 row changes nothing.
    ownedKeys.clear();
    ownedItems.clear();
    const auto readEntry = [this](const json& entry) {
        if (!entry.is_object()) {
            editorAlert("an ownership entry that is no object is skipped");
            return;
        }
        // Entries of another type are passed over silently, while a malformed emblem entry is
        // reported.
        const auto type = entry.find("type");
        if (type == entry.end() || !type->is_string() || type->get<std::string>() != KaloTables::KaloEmblemLayer)
            return;
        const auto item = entry.find("item");
        const auto maxRarity = entry.find("maxRarity");
        if (item == entry.end() || !item->is_string() || maxRarity == entry.end() || !maxRarity->is_number_integer()) {
            editorAlert("an emblem ownership entry without a text item and a whole maxRarity is skipped");
            return;
        }
        const int64_t rarity = maxRarity->get<int64_t>();
        // Clamping happens in 64 bits, before the cast, so a huge value cannot wrap around: 12
        // becomes 9 and -5 becomes -1. With -1 the item counts as owned but adds no key.
        addOwnedItem(item->get<std::string>(), static_cast<int32_t>(std::clamp<int64_t>(rarity, -1, kHighestSuffix)));
    };
    if (ownershipList.is_array() || ownershipList.is_object()) {
        // Iterating a JSON object visits its values, so a list and a keyed object of entries are
        // read the same way.
        for (const json& entry : ownershipList)
            readEntry(entry);
    } else if (!ownershipList.is_null()) {
        editorAlert("the ownership list is neither a list nor null; the clan owns only free components");
    }
    for (const ZPRow& row : rows) {
        // Any text other than "0" in isFree makes a usable row free.
        if (!row.isUsable() || row["isFree"] == "0")
            continue;
        const std::optional<int32_t> rarity = readDecimalColumn(row["rarity"]);
        if (!rarity)
            continue;  // reported with the lists
        // A free row grants its own rarity and those below it: a free Eagle_2 adds Eagle_0,
        // Eagle_1 and Eagle_2, as far as these rows exist.
        addOwnedItem(getEmblemBaseKey(row["key"]), *rarity);
    }
}

void EmblemEditorScreen::addOwnedItem(const std::string& item, int32_t maxRarity)
{
    // A repeated item is ignored, even if its maxRarity is higher than that of the first call.
    if (!ownedItems.insert(item).second)
        return;
    ZPZephrinObjectManager* store = ZPZephrinObjectManager::sharedManager();
    const int32_t highest = std::min(maxRarity, emblem_editor_detail::kHighestSuffix);
    // For item "Eagle" and maxRarity 2 this tries Eagle_0 to Eagle_2 and keeps those that have a
    // row. A gap is skipped and does not end the loop.
    for (int32_t r = 0; r <= highest; ++r) {
        const std::string key = item + "_" + std::to_string(r);
        // During a list build the set answers, which saves a store lookup per key; the store is
        // asked only while no keys have been collected.
        const bool exists = existingKeys.empty()
                                ? store->getSharedPackageForType(KaloTables::KaloEmblemLayer, key)->exists
                                : existingKeys.count(key) > 0;
        if (exists)
            ownedKeys.insert(key);
    }
}

void EmblemEditorScreen::buildLayerLists()
{
    using namespace emblem_editor_detail;
    // Back to a set that is certain to be filled below; getCollectionDetails picks the one that
    // matches the filters.
    activeLists = &ownedLists;
    ownedLists.clear();
    upgradeLists.clear();
    allLists.clear();
    rarityByKey.clear();
    nameByKey.clear();
    const std::vector<ZPRow> rows = readLayerRows();
    // existingKeys must be complete before buildOwnershipFrom runs, because addOwnedItem looks
    // keys up in it.
    existingKeys.clear();
    for (const ZPRow& row : rows)
        existingKeys.insert(row["key"]);
    buildOwnershipFrom(rows);
    for (const char* layer : kLayerNames) {
        // Each list starts with "None", the entry that empties a slot, so a layer without
        // components still shows one cell.
        ownedLists[layer] = {kNone};
        upgradeLists[layer] = {kNone};
        allLists[layer] = {kNone};
    }
    for (const ZPRow& row : rows) {
        if (!row.isUsable())
            continue;
        const std::string& key = row["key"];
        const std::optional<int32_t> rarity = readDecimalColumn(row["rarity"]);
        if (!rarity) {
            editorAlert("the emblem component " + key + " has no whole rarity and is left out");
            continue;
        }
        const std::string& layer = row["layer"];
        allLists[layer].push_back(key);
        // The sets are nested: a variant of an owned item goes into upgradeLists, and into
        // ownedLists too if its rarity is covered. With Eagle owned up to 2, Eagle_3 is in
        // upgradeLists and allLists but not in ownedLists.
        if (ownedItems.count(getEmblemBaseKey(key))) {
            upgradeLists[layer].push_back(key);
            if (ownedKeys.count(key))
                ownedLists[layer].push_back(key);
        }
        // The table's primary key is its "key".
        rarityByKey[key] = *rarity;
        nameByKey[key] = row["name"];
    }
    for (LayerLists* lists : {&ownedLists, &upgradeLists, &allLists})
        for (const char* layer : kLayerNames) {
            std::vector<std::string>& list = (*lists)[layer];
            // Keys of one component end up side by side with rising rarity digit, for example
            // Eagle_0 before Eagle_1.
            std::sort(list.begin(), list.end(), layerOrder);
        }
}

// ---- the list ----

const std::vector<std::string>& EmblemEditorScreen::displayedList() const
{
    // The method returns a reference, so the empty answer needs an object that outlives the call.
    static const std::vector<std::string> empty;
    const auto found = activeLists->find(displayedLayer);
    return found == activeLists->end() ? empty : found->second;
}

void EmblemEditorScreen::getCollectionDetails(std::vector<NodeCollectionSection>& sections,
                                              NodeNameLists& cellNodeNames, NodeNameLists&, NodeCollectionViewer*)
{
    using namespace emblem_editor_detail;
    // The choices take effect here, when the viewer asks for its contents. Until then
    // displayedLayer and activeLists still describe the cells on screen, and taps on them find the
    // right key.
    displayedLayer = currentLayer;
    shownUnowned = showUnowned;
    shownUpgrades = showUpgrades;
    // showUnowned wins over showUpgrades, since allLists already contains the upgrades.
    activeLists = showUnowned ? &allLists : showUpgrades ? &upgradeLists : &ownedLists;
    sections.push_back({kCellType, "", static_cast<int>(displayedList().size())});
    cellNodeNames[kCellType] = {"Layer", "RarityIcon", "NameText", "LockIcon", "Backing"};
}

void EmblemEditorScreen::populateCellWithItem(int flatIndex, int, int, std::string, NodeVector& nodes,
                                              NodeCollectionViewer*)
{
    using namespace emblem_editor_detail;
    const std::vector<std::string>& list = displayedList();
    // An index outside the list or a cell with fewer than six nodes is left untouched. Single
    // nodes may still be null and are tested one by one.
    if (flatIndex < 0 || static_cast<std::size_t>(flatIndex) >= list.size() || nodes.size() < CellNodeCount)
        return;
    const std::string& key = list[static_cast<std::size_t>(flatIndex)];
    const bool none = key == kNone;
    const std::shared_ptr<NodeBase>& rarityIcon = nodes[CellRarity];
    const std::shared_ptr<NodeBase>& lock = nodes[CellLock];
    const std::shared_ptr<NodeBase>& backing = nodes[CellBacking];

    const auto rarity = rarityByKey.find(key);
    // "None" has no entry in rarityByKey and falls back to 0; its icon is hidden below anyway.
    const int32_t r = rarity == rarityByKey.end() ? 0 : rarity->second;
    if (rarityIcon) {
        // A rarity without a sprite, negative or past the end of the table, leaves the current
        // sprite in place instead of reading out of bounds.
        if (r >= 0 && r < static_cast<int32_t>(KaloRarity::RarityCardSprites.size()))
            rarityIcon->setSprite(KaloRarity::RarityCardSprites[static_cast<std::size_t>(r)]);
        rarityIcon->setRenderEnabled(!none);
    }
    if (auto emblem = std::dynamic_pointer_cast<NodeEmblem>(nodes[CellLayer])) {
        // An effect is seen over the clan's current design.
        if (displayedLayer == "Effect" && !none) {
            std::vector<std::string> layers;
            // Starting at slot 1 leaves out the Effect already chosen, and this cell's effect is
            // appended last. With Icon and Backing filled, the cell shows three layers.
            for (std::size_t slot = 1; slot < kSlotCount; ++slot)
                if (!layerSlots[slot].empty())
                    layers.push_back(layerSlots[slot]);
            layers.push_back(key);
            emblem->setEmblemLayers(layers);
        } else {
            emblem->setEmblemLayers({key});
        }
    }
    if (auto name = std::dynamic_pointer_cast<NodeTextLabel>(nodes[CellName])) {
        const auto found = nameByKey.find(key);
        name->setText(none || found == nameByKey.end() ? std::string() : found->second);
    }
    // "None" and owned keys get the full-strength look and return here; what follows dims the cell
    // for a key that is not owned.
    if (none || ownedKeys.count(key)) {
        if (rarityIcon)
            rarityIcon->setColor(zcore::Vec4(1.0f, 1.0f, 1.0f, 1.0f));
        if (lock)
            lock->setRenderEnabled(false);
        if (backing)
            backing->setColor(zcore::Vec4(0.0f, 0.0f, 0.0f, 0.12f));
        return;
    }
    if (backing) {
        backing->setRenderEnabled(true);
        backing->setColor(zcore::Vec4(0.0f, 0.0f, 0.0f, 0.35f));
    }
    if (rarityIcon)
        rarityIcon->setColor(zcore::Vec4(1.0f, 1.0f, 1.0f, 0.35f));
    if (lock) {
        lock->setRenderEnabled(true);
        // An owned item at a rarity not yet reached shows the arrow, an item not owned at all the
        // lock. This is the same test that leads a tap to the upgrade screen.
        lock->setSprite(ownedItems.count(getEmblemBaseKey(key)) ? "upgradeArrow" : "locked");
    }
}

void EmblemEditorScreen::itemWasTapped(int flatIndex, int, int, NodeCollectionViewer*)
{
    using namespace emblem_editor_detail;
    const std::vector<std::string>& list = displayedList();
    if (flatIndex < 0 || static_cast<std::size_t>(flatIndex) >= list.size())
        return;
    const std::string key = list[static_cast<std::size_t>(flatIndex)];
    const bool none = key == kNone;
    const bool owned = ownedKeys.count(key) > 0;
    // This test comes before the upgrade branch, so a clan being created is never sent to the
    // upgrade screen, whatever the filters say.
    if (!none && isNewClan && !owned) {
        ZPFadingTextPopup::showText("You can preview unowned emblems after you create your clan");
        return;
    }
    // With Eagle owned up to 2, a tap on Eagle_3 opens the upgrade screen while showUnowned is
    // off. With showUnowned on, the key goes into its slot as a preview, and leave() asks about it
    // later.
    if (!showUnowned && !owned && ownedItems.count(getEmblemBaseKey(key))) {
        EmblemUpgradeBuyScreen::showForUpgrade(key, ownershipList, [] { screen()->reloadWithNewOwnership(); });
        return;
    }
    const auto slot = layerIndex.find(displayedLayer);
    if (slot == layerIndex.end())
        return;
    // An empty string marks a free slot; the text "None" is never stored, so the ownership test
    // and the returned keys need no special case for it.
    layerSlots[static_cast<std::size_t>(slot->second)] = none ? std::string() : key;
    updateUnownedIndicator();
    updateEmblemPreview();
}

// ---- the preview, the indicator, the filters ----

bool EmblemEditorScreen::isUsingUnownedLayer() const
{
    // Depends on ownedKeys from the last build, so the answer for the same slots can change after
    // an upgrade has been reloaded.
    return std::any_of(layerSlots.begin(), layerSlots.end(),
                       [this](const std::string& key) { return !key.empty() && !ownedKeys.count(key); });
}

std::vector<std::string> EmblemEditorScreen::getSelectedLayerKeys() const
{
    std::vector<std::string> keys;
    for (const std::string& key : layerSlots)
        if (!key.empty())
            keys.push_back(key);
    return keys;
}

void EmblemEditorScreen::updateEmblemPreview()
{
    if (auto emblem = typedNodeNamed<NodeEmblem>("Emblem", emblem_editor_detail::kWho, true))
        emblem->setEmblemLayers(getSelectedLayerKeys());
}

void EmblemEditorScreen::updateUnownedIndicator()
{
    emblem_editor_detail::showOnlyWhen(nodeNamed("UnownedIndicator", true, nullptr), isUsingUnownedLayer());
}

void EmblemEditorScreen::updateFilterCheckmarks()
{
    emblem_editor_detail::showOnlyWhen(nodeNamed("Checkmark", true, nullptr), showUnowned);
    emblem_editor_detail::showOnlyWhen(nodeNamed("Checkmark2", true, nullptr), showUpgrades);
}

void EmblemEditorScreen::reloadIfFiltersChanged()
{
    auto viewer = std::dynamic_pointer_cast<NodeCollectionViewer>(nodeNamed("CollectionViewer", true, nullptr));
    // Compares the wanted filters with those the viewer last took over. Toggling a filter twice
    // before the viewer asks again ends with equal values, and the second toggle starts no
    // transition.
    if (viewer && (showUnowned != shownUnowned || showUpgrades != shownUpgrades))
        viewer->startTransition();
}

// ---- activities ----

bool EmblemEditorScreen::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase>, const NodeActivityData&)
{
    if (activity == "tabTapped") {
        if (auto tabs = typedNodeNamed<NodeTab>("TabBar", emblem_editor_detail::kWho, true)) {
            const std::vector<std::string>& titles = tabs->getTitles();
            const int selected = tabs->getSelected();
            if (selected >= 0 && static_cast<std::size_t>(selected) < titles.size()) {
                std::string layer = titles[static_cast<std::size_t>(selected)];
                // The title is used as a key into the lists and layerIndex, so its spelling has to
                // match names such as "Icon".
                ZPString::toTitleCase(layer);
                currentLayer = layer;
            }
            // currentLayer is kept even without a viewer. With one, the transition starts even
            // when the same tab is tapped again.
            if (collectionViewer)
                collectionViewer->startTransition();
        }
        return true;
    }
    if (activity == "unownedTouched") {
        showUnowned = !showUnowned;
        updateFilterCheckmarks();
        reloadIfFiltersChanged();
        return true;
    }
    if (activity == "upgradesTouched") {
        showUpgrades = !showUpgrades;
        updateFilterCheckmarks();
        reloadIfFiltersChanged();
        return true;
    }
    if (activity == "backButtonTapped") {
        leave();
        return true;
    }
    return false;
}

void EmblemEditorScreen::leave()
{
    // With no unowned key in a slot, the selected keys go to onDone before the screen hides.
    if (!isUsingUnownedLayer()) {
        if (onDone)
            onDone(getSelectedLayerKeys());
        hideWithTransition(ZPTransitionType::PickUp);
        return;
    }
    ZPEasyPopupScreen::screen()->showPopupScreenWithTitle(
        "UNOWNED EMBLEM USED", "You have an emblem in your design that you do not own. What would you like to do?",
        {"BACK", "DISCARD CHANGE"}, [](int button) {
            // Button 1 is "DISCARD CHANGE". Any other index keeps the editor open with its slots
            // unchanged.
            if (button != 1)
                return;
            EmblemEditorScreen* self = screen();
            if (self->onDone)
                self->onDone(self->initialKeys);
            self->hideWithTransition(ZPTransitionType::PickUp);
        });
}
