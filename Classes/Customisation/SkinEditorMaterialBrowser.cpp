// The skin editor's material browser: the colour, pattern and metal panels of the
// "ScrollSelector" viewer (the screen is its delegate), their loaders, the tab labels and the
// add-favourite star (the buttons reach them through handleNodeActivity). Patterns are chosen in
// SkinEditorPatterns.cpp.
#include "Customisation/SkinEditorScreen.h"

#include <charconv>
#include <set>

#include <nlohmann/json.hpp>

#include "Product/KaloOwnedItemsManager.h"
#include "Product/ZPProductUserManager.h"
#include "Cards/KaloCollectableCardManager.h"
#include "Common/KaloConstants.h"
#include "Contests/KaloContest.h"
#include "Customisation/CustomisationContestLinks.h"
#include "Customisation/KaloFavoriteMaterialManager.h"
#include "Foundation/ZPMath.h"
#include "Foundation/ZPMessages.h"
#include "Foundation/ZPString.h"
#include "Items/NodePreview.h"
#include "Items/ZPItem.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "SceneGraph/NodeBase.h"
#include "SceneGraph/ZPNodeFactory.h"
#include "Screens/ZPEasyPopupScreen.h"
#include "Screens/ZPOverlayScreen.h"
#include "Screens/ZPTutorialManager.h"
#include "Skinning/ItemSkinValue.h"
#include "Skinning/ZoneSkinValue.h"
#include "Widgets/NodeCollectionViewer.h"
#include "Widgets/NodeTextLabel.h"
#include "Widgets/NodeWebImage.h"

using json = nlohmann::json;

namespace material_browser_detail {

const zcore::Vec4 kSelectedTabColor{0.69f, 0.137f, 0.137f, 1.0f};
const zcore::Vec4 kUnselectedTabColor{0.35f, 0.35f, 0.35f, 1.0f};

struct TabLabel {
    const char* node;
    int tab;
};
// The tab numbers are the ones showPanel branches on. Both tables share one numbering, so 0 and 1
// occur in each: 0 is the panel's full list and 1 its favourites, while the higher numbers belong
// to one panel only.
const TabLabel kColorTabLabels[] = {
    {"SwatchesButton_Text", 0}, {"FavoriteColorsButton_Text", 1}, {"CustomButton_Text", 4}, {"ActiveButton_Text", 6}};
const TabLabel kPatternTabLabels[] = {{"PatternsButton_Text", 0},
                                      {"FavoritePatternsButton_Text", 1},
                                      {"CategoriesButton_Text", 2},
                                      {"SearchButton_Icon", 3},
                                      {"OwnedButton_Text", 5}};

constexpr const char* kPatternType = "KaloPattern";
constexpr const char* kMaterialType = "ZPMaterial";
constexpr const char* kCamouflage = "Camouflage";

// The search text as a LIKE pattern matching it literally anywhere ('!' is the escape).
std::string likeAnywhere(const std::string& text)
{
    // Each special character gets the escape in front, and the whole is wrapped in wildcards:
    // "50%_a" becomes "%50!%!_a%". The escape character itself must be doubled too, or a typed "!"
    // would swallow the meaning of the character after it. Empty text gives "%%", which matches
    // any text.
    std::string pattern = "%";
    for (const char c : text) {
        if (c == '!' || c == '%' || c == '_')
            pattern += '!';
        pattern += c;
    }
    return pattern + "%";
}

// Which rows of the pattern lists are shown: every available one, or the owned ones only.
enum class PatternListing { Available, OwnedOnly };

// Appends a pattern item for each listed row of the category ("" for any).
void appendPatternItems(std::vector<std::shared_ptr<SwatchItem>>& items, const std::vector<ZPRow>& rows,
                        PatternListing listing, const std::string* category, bool categoryEquals)
{
    KaloOwnedItemsManager* owner = KaloOwnedItemsManager::sharedManager();
    const auto& withCards = KaloCollectableCardManager::sharedManager()->patternsWithCards;
    for (const ZPRow& row : rows) {
        // A null category lets every row through. Otherwise categoryEquals chooses the side: true
        // keeps the rows of the category, false keeps all the others. Two calls with the same
        // category and opposite flags therefore split one row list without overlap.
        if (category && ((row["category"] == *category) != categoryEquals))
            continue;
        if (!row.isUsable())
            continue;
        const std::string& key = row["key"];
        bool throughSubscription = false;
        const bool owned = owner->isItemOwned(kPatternType, key, &throughSubscription);
        // The available listing also shows patterns the player doesn't own, if a card exists for
        // them or the row counts as free. Those get isLocked below, since the lock follows
        // ownership alone. In the owned listing no item can be locked.
        const bool listed = listing == PatternListing::OwnedOnly
                                ? owned
                                : owned || withCards.count(key) > 0 || row.isSocailFree();
        if (!listed)
            continue;
        auto item = std::make_shared<SwatchItem>();
        item->key = key;
        item->name = row["name"];
        item->isLocked = !owned;
        items.push_back(std::move(item));
    }
}

// A metal's "rarity"; 0 (with a log line) when it is not a decimal integer.
int rarityOf(const ZPRow& row)
{
    const std::string& text = row["rarity"];
    int value = 0;
    // from_chars skips no blanks and stops at the first character that doesn't fit, so the end
    // pointer has to be checked as well as the error: "3" gives 3, while "3a", " 3", an empty text
    // and a number too large for int all give 0. A negative number passes and is returned as it
    // is.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        ZPLogMessage("SkinEditorScreen loadMetals: the rarity of " + row["key"] + " is not a whole number (" + text +
                     "); 0 is used");
        return 0;
    }
    return value;
}

// Drops the cell's node at position, left from the previous item.
void dropNodeAt(NodeVector& nodes, std::size_t position)
{
    if (nodes.size() <= position)
        return;
    // The parent link is cleared first, because erasing only gives up this list's reference to the
    // node. Nodes behind the position move down by one, so callers drop the last node of the cell,
    // where the image of the earlier item sits.
    if (nodes[position])
        nodes[position]->setParent(std::weak_ptr<NodeBase>());
    nodes.erase(nodes.begin() + static_cast<long>(position));
}

void setLabelText(const NodeVector& nodes, std::size_t position, const std::string& text)
{
    // A cell with fewer nodes than expected, or another kind of node at this position, is left
    // alone. The two helpers below are equally lenient, which lets the populate code address nodes
    // by fixed number without checks of its own.
    if (position >= nodes.size())
        return;
    if (auto label = std::dynamic_pointer_cast<NodeTextLabel>(nodes[position]))
        label->setText(text);
}

void setRendered(const NodeVector& nodes, std::size_t position, bool rendered)
{
    if (position < nodes.size() && nodes[position])
        nodes[position]->setRenderEnabled(rendered);
}

void tint(const NodeVector& nodes, std::size_t position, zcore::Vec4 colour)
{
    if (position < nodes.size() && nodes[position])
        nodes[position]->setColor(colour);
}

// The parts of a cell after its first node, each from a screen template, in the cell's order.
struct CellPart {
    const char* templateName;
    const char* nodeName;
    bool isText;
};

void appendTemplateNodes(SkinEditorScreen& screen, NodeVector& nodes, std::initializer_list<CellPart> parts)
{
    // The first node becomes the parent of every part, so it must exist before the call. The order
    // of the parts fixes their positions from 1 upwards, and populateCellWithItem relies on those
    // numbers.
    for (const CellPart& part : parts) {
        const json description = screen.templateNamed(part.templateName);
        if (part.isText)
            nodes.push_back(ZPNodeFactory::createAndLoad<NodeTextLabel>(part.nodeName, nodes.front(), description));
        else
            nodes.push_back(ZPNodeFactory::createAndLoad<NodeBase>(part.nodeName, nodes.front(), description));
    }
}

// A web image under the cell showing the row's preview.
std::shared_ptr<NodeBase> makePreviewImage(SkinEditorScreen& screen, const std::shared_ptr<NodeBase>& parent,
                                           const std::string& templateName, const std::string& nodeName,
                                           const std::string& previewID)
{
    json description = screen.templateNamed(templateName);
    // Only a JSON object, or null, which turns into an object on the first write, can take a key
    // by name. Any other JSON type would throw here, so such a template goes to the factory
    // unchanged and without the preview ID.
    if (description.is_object() || description.is_null())
        description["ItemPreview"] = previewID;
    return ZPNodeFactory::createAndLoad<NodeWebImage>(nodeName, parent, description);
}

// Every loader starts its panel afresh.
void resetPanel(MaterialPanel& panel, int panelType, int tab)
{
    // The query is not cleared here: the search and category loaders overwrite it after this call,
    // and for the others the previous text stays in the panel.
    panel.items.clear();
    panel.tab = tab;
    panel.panelType = panelType;
}

// The rows of the all-patterns and owned lists: the contest's allowed patterns when there is one.
std::vector<ZPRow> patternListRows(const std::shared_ptr<KaloContest>& contest)
{
    if (contest)
        return getPatternLimitRowsForContest(contest);
    return ZPZephrinObjectManager::sharedManager()->getPackagesForTypeWhere(
        kPatternType, "dateModified > -10000 ORDER BY category DESC");
}

int ownedRarityForGun(const SkinEditorScreen& screen)
{
    // Without an item the rarity is 0, so metals of rarity 0 remain open and higher ones ask for a
    // card.
    return screen.item ? KaloCollectableCardManager::sharedManager()->getOwnedRarityForGun(screen.item->itemKey) : 0;
}

}  // namespace material_browser_detail

// ---- panels and tabs ----

void SkinEditorScreen::showPanel(int panelType, int tab)
{
    // The comparison is with the panel the viewer last took over, not with the pending one.
    // Switching between tabs of the same panel therefore runs no layout action.
    if (panelType != currentPanel.panelType) {
        if (panelType == 3)
            runLayoutAction("MetalPanelSelected");
        else if (panelType == 2)
            runLayoutAction("PatternCategoryPanelSelected");
        else if (panelType == 1)
            runLayoutAction("ColorPanelSelected");
    }
    // The loaders fill pendingPanel while cells and taps still work from currentPanel. The new
    // list takes effect when the viewer calls getCollectionDetails. Categories and searches are
    // repeated with the query of the current panel, so that text must already have been taken over
    // for a repeat to find the same rows.
    if (panelType == 3) {
        loadMetals();
    } else if (panelType == 2) {
        if (tab == 0)
            loadPatterns();
        else if (tab == 1)
            loadFavoritePatterns();
        else if (tab == 2)
            loadPatternCategory(currentPanel.query);
        else if (tab == 3)
            searchPatterns(currentPanel.query);
        else if (tab == 5)
            loadOwnedPatterns();
    } else if (panelType == 1) {
        // The labels are coloured from the stored colorTab, not from the tab argument, so the
        // caller has to keep the two equal for the highlighted label to match the list loaded
        // below. The pattern branch colours no labels at all; setPatternTab has to be called
        // separately.
        setColorTab(colorTab);
        if (tab == 0)
            buildSwatchPanel();
        else if (tab == 1)
            loadFavoriteColors();
        else if (tab == 4)
            showCustomColor();
        else if (tab == 6)
            loadActiveColors();
    } else {
        // An unknown panel type loads nothing, so the viewer isn't set moving either.
        return;
    }
    if (scrollSelector)
        scrollSelector->startTransition();
}

namespace material_browser_detail {

template <std::size_t N>
void colourTabLabels(SkinEditorScreen& screen, const TabLabel (&labels)[N], int tab)
{
    bool selectsOne = false;
    // The table is searched before anything is coloured: a tab without a label in it, such as 4
    // for the pattern labels, leaves the present highlight instead of greying out every label. The
    // setters below store the tab number even then.
    for (const TabLabel& label : labels)
        selectsOne = selectsOne || label.tab == tab;
    if (!selectsOne)
        return;
    for (const TabLabel& label : labels)
        if (std::shared_ptr<NodeBase> node = screen.nodeNamed(label.node, true, nullptr))
            node->setColor(label.tab == tab ? kSelectedTabColor : kUnselectedTabColor);
}

}  // namespace material_browser_detail

void SkinEditorScreen::setColorTab(int tab)
{
    material_browser_detail::colourTabLabels(*this, material_browser_detail::kColorTabLabels, tab);
    colorTab = tab;
}

void SkinEditorScreen::setPatternTab(int tab)
{
    material_browser_detail::colourTabLabels(*this, material_browser_detail::kPatternTabLabels, tab);
    patternTab = tab;
}

// ---- loaders: they fill pendingPanel only ----

void SkinEditorScreen::loadFavoriteColors()
{
    // No items are copied for favourites. Counts, cells and taps ask the favourites manager
    // directly when they see tab 1, so an added or removed entry appears at the next reload
    // without running this loader again. The pattern favourites work the same way.
    material_browser_detail::resetPanel(pendingPanel, 1, 1);
}

void SkinEditorScreen::loadActiveColors()
{
    material_browser_detail::resetPanel(pendingPanel, 1, 6);
    if (!editedSkin)
        return;
    // The swatches are a snapshot of the colours in the edited skin. After the skin changes this
    // loader has to run again, which refreshOrbState does when the orb becomes active on this tab.
    for (const uint64_t packed : editedSkin->getActiveColors()) {
        const zcore::Vec3 colour = ZPMath::getColorFromLong(static_cast<unsigned long>(packed));
        auto swatch = std::make_shared<SwatchItem>();
        swatch->color = zcore::Vec4(colour.x, colour.y, colour.z, 1.0f);
        pendingPanel.items.push_back(std::move(swatch));
    }
}

void SkinEditorScreen::loadPatterns()
{
    using namespace material_browser_detail;
    resetPanel(pendingPanel, 2, 0);
    const std::vector<ZPRow> rows = patternListRows(contest);
    const std::string camouflage = kCamouflage;
    // Two passes over the same rows put camouflage first and keep the row order for the rest. Rows
    // in the order Wood, Camouflage, Animal come out as Camouflage, Wood, Animal.
    appendPatternItems(pendingPanel.items, rows, PatternListing::Available, &camouflage, true);
    appendPatternItems(pendingPanel.items, rows, PatternListing::Available, &camouflage, false);
}

void SkinEditorScreen::loadFavoritePatterns()
{
    material_browser_detail::resetPanel(pendingPanel, 2, 1);
}

void SkinEditorScreen::searchPatterns(const std::string& text)
{
    using namespace material_browser_detail;
    resetPanel(pendingPanel, 2, 3);
    // The raw text is kept, not the escaped one, because showPanel hands it back to this method,
    // and escaping it twice would search for the escape characters.
    pendingPanel.query = text;
    // The player's text is bound, never part of the statement: a quote, "%" or "_" is searched
    // for as itself.
    const std::vector<ZPRow> rows = ZPZephrinObjectManager::sharedManager()->getPackagesForTypeWhere(
        kPatternType, "name || tags LIKE ? ESCAPE '!'", {likeAnywhere(text)});
    appendPatternItems(pendingPanel.items, rows, PatternListing::Available, nullptr, true);
}

void SkinEditorScreen::loadOwnedPatterns()
{
    using namespace material_browser_detail;
    resetPanel(pendingPanel, 2, 5);
    const std::vector<ZPRow> rows = patternListRows(contest);
    // The null category skips the category filter, so the owned patterns come in plain row order,
    // without the camouflage pass of loadPatterns.
    appendPatternItems(pendingPanel.items, rows, PatternListing::OwnedOnly, nullptr, true);
}

void SkinEditorScreen::loadPatternCategory(const std::string& category)
{
    using namespace material_browser_detail;
    resetPanel(pendingPanel, 2, 2);
    pendingPanel.query = category;
    // Contest rows can belong to any category, so the filter in the call below does the narrowing
    // for them. Without a contest the query has already narrowed the rows, and the same filter
    // merely lets them pass.
    const std::vector<ZPRow> rows =
        contest ? getPatternLimitRowsForContest(contest)
                : ZPZephrinObjectManager::sharedManager()->getPackagesForTypeWhere(kPatternType, "category = ?",
                                                                                   {category});
    appendPatternItems(pendingPanel.items, rows, PatternListing::Available, &category, true);
}

void SkinEditorScreen::loadMetals()
{
    using namespace material_browser_detail;
    resetPanel(pendingPanel, 3, 0);
    const std::vector<ZPRow> rows = ZPZephrinObjectManager::sharedManager()->getPackagesForTypeWhere(
        kMaterialType, "priority > -10000 ORDER BY priority DESC");
    for (const ZPRow& row : rows) {
        if (!row.isUsable())
            continue;
        auto metal = std::make_shared<SwatchItem>();
        metal->key = row["key"];
        metal->name = row["name"];
        // The rarity is turned into a number once, here; the cell's card marker and the tap check
        // both compare this stored value with the player's card for the gun.
        metal->rarity = rarityOf(row);
        pendingPanel.items.push_back(std::move(metal));
    }
}

std::vector<std::string> SkinEditorScreen::getPatternCategories()
{
    const std::vector<ZPRow> rows = contest
                                        ? getPatternLimitRowsForContest(contest)
                                        : ZPZephrinObjectManager::sharedManager()->getPackagesForType(
                                              material_browser_detail::kPatternType);
    // The set removes duplicates and sorts by character value, so capitals come before small
    // letters. Ownership isn't looked at: a category whose patterns are all unowned, without cards
    // and not free is still named, though loadPatternCategory would list nothing for it.
    std::set<std::string> categories;
    for (const ZPRow& row : rows)
        if (row.isUsable())
            categories.insert(row["category"]);
    return {categories.begin(), categories.end()};
}

// ---- the add-favourite star ----

void SkinEditorScreen::clearFavoriteButton()
{
    // Kind 0 means that the star adds; 1 and 2 mean that it removes a colour or a pattern.
    // favoriteIndex keeps its old value here, as toggleFavorite reads it only for a kind other
    // than 0.
    favoriteButtonKind = 0;
    if (std::shared_ptr<NodeBase> star = nodeNamed("AddFavoriteButton", true, nullptr))
        star->setSprite("starOutline");
}

void SkinEditorScreen::setFavoriteButton(int kind, int index)
{
    // The index is a position in the favourites list of this kind, not a lasting identity:
    // removing an earlier entry moves the later ones down. It holds only while that list is
    // unchanged, which is why toggleFavorite clears the button after each removal.
    favoriteButtonKind = kind;
    favoriteIndex = index;
    if (std::shared_ptr<NodeBase> star = nodeNamed("AddFavoriteButton", true, nullptr))
        star->setSprite("star");
}

void SkinEditorScreen::toggleFavorite()
{
    KaloFavoriteMaterialManager* favorites = KaloFavoriteMaterialManager::sharedManager();
    if (favoriteButtonKind == 2) {
        ZPFadingTextPopup::showText("Unfavorited Pattern");
        favorites->removeFavoritePatternForIndex(favoriteIndex);
        clearFavoriteButton();
    } else if (favoriteButtonKind == 1) {
        ZPFadingTextPopup::showText("Unfavorited Color");
        favorites->removeFavoriteColorForIndex(favoriteIndex);
        clearFavoriteButton();
    } else if (favoriteButtonKind == 0) {
        // The whole orb paint is stored, so the root is read even when a zone inside a pattern is
        // selected. Without an orb or a root nothing is added and the star stays an outline.
        const std::shared_ptr<ZoneSkinValue> root = skinOrb ? skinOrb->getRootSkinValue() : nullptr;
        if (root && root->type == ZoneSkinType::Pattern) {
            ZPFadingTextPopup::showText("Pattern Added to Favorites");
            setFavoriteButton(2, favorites->addFavoritePattern(root));
        } else if (root) {
            ZPFadingTextPopup::showText("Color Added to Favorites");
            // The fourth component carries the shine, not the transparency, and the alpha of the
            // paint isn't kept. The add call returns the new entry's index, so a second press of
            // the star removes exactly that entry.
            setFavoriteButton(1, favorites->addFavoriteColor(zcore::Vec4(root->red, root->green, root->blue, root->shine)));
        }
    }
    // Tab 1 means favourites in both the colour and the pattern panel, so one test covers both.
    // The reload is needed because the number of cells has just changed.
    if (currentPanel.tab == 1 && scrollSelector)
        scrollSelector->reloadItems(false, false, true);
}

// ---- the viewer's delegate ----

void SkinEditorScreen::getCollectionDetails(std::vector<NodeCollectionSection>& sections, NodeNameLists&,
                                            NodeNameLists&, NodeCollectionViewer*)
{
    // This is the one place where a loaded list goes live. The count reported below and the later
    // populate and tap calls all use this copy, so a loader that runs in between can't shift the
    // items under the visible cells.
    currentPanel = pendingPanel;
    const int itemCount = static_cast<int>(currentPanel.items.size());
    NodeCollectionSection section;
    if (currentPanel.panelType == 1) {
        section.cellType = "Color";
        if (currentPanel.tab == 0 || currentPanel.tab == 6)
            section.itemCount = itemCount;
        else if (currentPanel.tab == 1)
            section.itemCount = KaloFavoriteMaterialManager::sharedManager()->getFavoriteColorCount();
    } else if (currentPanel.panelType == 2) {
        // Favourites get a cell type of their own because their cells are built differently:
        // createCell adds no label or icons to them, so position 1 is free for the orb preview.
        const bool favorites = currentPanel.tab == 1;
        section.cellType = favorites ? "FavoritePattern" : "Pattern";
        section.itemCount =
            favorites ? KaloFavoriteMaterialManager::sharedManager()->getFavoritePatternCount() : itemCount;
    } else if (currentPanel.panelType == 3) {
        section.cellType = "Metal";
        section.itemCount = itemCount;
    } else {
        return;
    }
    sections.push_back(std::move(section));
}

void SkinEditorScreen::createCell(NodeVector& nodes, std::string cellType, NodeCollectionViewer*)
{
    using material_browser_detail::appendTemplateNodes;
    // The viewer supplies the first node, and every part is hung under it; without it there is
    // nothing to build on.
    if (nodes.empty() || !nodes.front())
        return;
    if (cellType == "Pattern") {
        // This leaves the name label at 1 and the two icons at 2 and 3, so the preview image added
        // on populating lands at 4. An extra part here would shift that number.
        appendTemplateNodes(*this, nodes,
                            {{"PatternText", "TextForPattern", true},
                             {"PatternPlayNode1", "PlayIcon1", false},
                             {"PatternPlayNode2", "PlayIcon2", false}});
    } else if (cellType == "Metal") {
        // The parts fill positions 1 to 5 and the preview image follows at 6. Populating addresses
        // them by these numbers, so a part added or moved here needs the same change there.
        appendTemplateNodes(*this, nodes,
                            {{"MetalLabel", "TextForPattern", true},
                             {"MetalLabelSubscribed", "TextForPattern2", true},
                             {"PlayNode", "PlayIcon1", false},
                             {"PlayCount", "PlayCount", true},
                             {"CardNode", "CardNode", false}});
    } else if (cellType == "Color") {
        nodes.front()->setRenderEnabled(true);
    }
}

void SkinEditorScreen::populateCellWithItem(int flatIndex, int, int, std::string, NodeVector& nodes,
                                            NodeCollectionViewer*)
{
    using namespace material_browser_detail;
    if (nodes.empty() || !nodes.front() || flatIndex < 0)
        return;
    const std::shared_ptr<NodeBase> cell = nodes.front();
    const auto index = static_cast<std::size_t>(flatIndex);
    // Favourite tabs keep their item list empty, so this is false for them, and their branches go
    // by the tab number and the manager instead.
    const bool hasItem = index < currentPanel.items.size() && currentPanel.items[index];
    KaloFavoriteMaterialManager* favorites = KaloFavoriteMaterialManager::sharedManager();

    if (currentPanel.panelType == 1) {
        if ((currentPanel.tab == 0 || currentPanel.tab == 6) && hasItem)
            cell->setColor(currentPanel.items[index]->color);
        else if (currentPanel.tab == 1)
            cell->setColor(favorites->getFavoriteColorForIndex(flatIndex));
        return;
    }
    if (currentPanel.panelType == 2 && currentPanel.tab == 1) {
        // A favourite cell has one node, or two once a preview was added. The old preview has to
        // go first, or a reused cell would show two orbs. If the manager returns none, the cell
        // stays with its first node alone.
        if (nodes.size() == 2)
            dropNodeAt(nodes, 1);
        if (std::shared_ptr<NodeBase> preview = favorites->getFavoritePatternPreviewForIndex(flatIndex, cell))
            nodes.push_back(preview);
        return;
    }
    if (currentPanel.panelType == 2) {
        if (!hasItem)
            return;
        const SwatchItem& pattern = *currentPanel.items[index];
        // A cell can be populated again for another item. Dropping the old image first makes the
        // new one land at 4 again; otherwise images would pile up under the cell.
        dropNodeAt(nodes, 4);
        setLabelText(nodes, 1, pattern.name);
        nodes.push_back(makePreviewImage(*this, cell, "PatternImage", "Pattern-" + pattern.key,
                                         std::string(kPatternType) + "+" + pattern.key));
        const std::size_t image = nodes.size() - 1;
        // Both branches set the icons and both tints, because a reused cell still carries the look
        // of its last item: an unlocked pattern would otherwise keep the lock icons and the faded
        // name.
        if (pattern.isLocked) {
            setRendered(nodes, 2, true);
            setRendered(nodes, 3, true);
            const json lockedAlpha = templateNamed("PatternLockedAlpha");
            // The fade is taken from the screen's templates. If that entry is missing or not a
            // number the alpha is 0, which makes both the image and the name fully transparent.
            const float alpha = lockedAlpha.is_number() ? lockedAlpha.get<float>() : 0.0f;
            tint(nodes, image, zcore::Vec4(1.0f, 1.0f, 1.0f, alpha));
            const std::string icon = patternsUnlockedWithVideos ? "play-01" : "lockIcon";
            for (std::size_t position : {std::size_t(2), std::size_t(3)})
                if (position < nodes.size() && nodes[position])
                    nodes[position]->setSprite(icon);
            tint(nodes, 1, zcore::Vec4(1.0f, 1.0f, 1.0f, alpha));
        } else {
            setRendered(nodes, 2, false);
            setRendered(nodes, 3, false);
            tint(nodes, 1, zcore::Vec4(1.0f, 1.0f, 1.0f, 1.0f));
            tint(nodes, image, zcore::Vec4(1.0f, 1.0f, 1.0f, 1.0f));
        }
        return;
    }
    if (currentPanel.panelType == 3) {
        if (!hasItem)
            return;
        const SwatchItem& metal = *currentPanel.items[index];
        dropNodeAt(nodes, 6);
        nodes.push_back(makePreviewImage(*this, cell, "MetalImage", "MaterialImage",
                                         std::string(kMaterialType) + "+" + metal.key));
        // The name goes into the second label, and the first one, the play icon and the play count
        // stay hidden. Only the card marker at 5 depends on the player.
        setRendered(nodes, 1, false);
        setRendered(nodes, 3, false);
        setRendered(nodes, 4, false);
        setRendered(nodes, 2, true);
        setLabelText(nodes, 2, metal.name);
        if (ZPProductUserManager::sharedManager()->isSubscribed) {
            // The marker tells that a card is needed. With a gun card of rarity 1, a metal of
            // rarity 2 shows it in the colour of rarity 2, while metals of rarity 0 and 1 show
            // none. Subscribers never see it.
            setRendered(nodes, 5, false);
        } else if (ownedRarityForGun(*this) < metal.rarity) {
            setRendered(nodes, 5, true);
            // The range check guards the array access, since the rarity comes from a text column
            // and may be any integer.
            if (metal.rarity >= 0 && metal.rarity <= 4)
                tint(nodes, 5, KaloRarity::RarityColors[static_cast<std::size_t>(metal.rarity)]);
        } else {
            setRendered(nodes, 5, false);
        }
    }
}

void SkinEditorScreen::itemWasTapped(int flatIndex, int, int, NodeCollectionViewer*)
{
    using namespace material_browser_detail;
    if (flatIndex < 0)
        return;
    const auto index = static_cast<std::size_t>(flatIndex);
    // On the favourite tabs this is null even for a valid tap, as their lists live in the manager,
    // so those branches work with flatIndex.
    const std::shared_ptr<SwatchItem> tapped = index < currentPanel.items.size() ? currentPanel.items[index] : nullptr;
    if (currentPanel.panelType == 1) {
        if ((currentPanel.tab == 0 || currentPanel.tab == 6) && tapped) {
            selectColor(tapped->color);
            clearFavoriteButton();
        } else if (currentPanel.tab == 1) {
            const zcore::Vec4 colour = KaloFavoriteMaterialManager::sharedManager()->getFavoriteColorForIndex(flatIndex);
            // Tapping a favourite arms the star for removal with this index, whereas a tap on an
            // ordinary swatch or pattern clears it, so that the next press adds.
            setFavoriteButton(1, flatIndex);
            selectColor(colour);
        }
    } else if (currentPanel.panelType == 2) {
        if (currentPanel.tab == 1) {
            patternFavoriteTappedWithIndex(flatIndex);
            setFavoriteButton(2, flatIndex);
        } else if (tapped) {
            ZPTutorialManager::sharedManager()->reachedTrigger("NewPatternSelected");
            patternButtonTappedWithKey(tapped->key);
            clearFavoriteButton();
        }
    } else if (currentPanel.panelType == 3 && tapped) {
        // This is the same condition that hides the card marker in the cell, so the two have to be
        // changed together. Otherwise a metal without a marker could be refused, or a marked one
        // accepted.
        if (ZPProductUserManager::sharedManager()->isSubscribed || ownedRarityForGun(*this) >= tapped->rarity) {
            selectMetalWithKey(tapped->key);
            return;
        }
        // The clamp keeps the index within the names for any integer in the data: 9 is named like
        // 5.
        const std::size_t rarity = static_cast<std::size_t>(std::clamp(tapped->rarity, 0, 5));
        const std::string rarityName = KaloRarity::RarityNames[rarity];
        std::string title = rarityName;
        ZPString::toUppercase(title);
        ZPEasyPopupScreen::screen()->showPopupScreenWithTitle(
            title + " CARD REQUIRED", "Using " + tapped->key + " requires a " + rarityName + " card for this gun.",
            {"OK"}, [](int) {});
    }
}
