/*
 * Draws the filter label, size switch, search faces and sort label of a card grid, and opens the
 * popups for sorting and searching. The functions hold no state of their own: they find nodes by
 * name on the screen passed in and read or change the staged build the caller owns. A choice in a
 * popup comes back through a callback, and a sort choice is meant to go on to takeSortOption,
 * which has the caller rebuild before the label changes.
 */
#include "Cards/CardGridControls.h"

#include "Screens/ZPEasyPopupScreen.h"
#include "Screens/ZPInputScreen.h"
#include "Screens/ZPOptionSelectScreen.h"
#include "Screens/ZPScreen.h"
#include "Widgets/NodeButton.h"
#include "Widgets/NodeTextLabel.h"
#include "Widgets/NodeWebImage.h"

namespace card_grid_controls_detail {
const zcore::Vec4 kWhite(1.0f, 1.0f, 1.0f, 1.0f);
const zcore::Vec4 kDimmed(0.5f, 0.5f, 0.5f, 0.8f);
const zcore::Vec4 kGrey(0.6f, 0.6f, 0.6f, 1.0f);
const zcore::Vec4 kRed(0.69f, 0.137f, 0.137f, 1.0f);
// The size not chosen: dark on its grey background, so its name still reads.
const zcore::Vec4 kOtherText(0.2f, 0.2f, 0.22f, 1.0f);
}  // namespace card_grid_controls_detail

// Adds up the sections' item counts, so sections of 4 and 7 cards give 11 and a build without
// sections gives 0.
int CardGridControls::cardsFound(const CardCollectionState& state)
{
    int total = 0;
    for (const NodeCollectionSection& section : state.sections)
        total += section.itemCount;
    return total;
}

std::shared_ptr<NodeBase> CardGridControls::cellNode(const NodeVector& nodes, size_t i)
{
    return i < nodes.size() ? nodes[i] : nullptr;
}

const std::string* CardGridControls::cardAt(const CardCollectionState& state, int flatIndex)
{
    // The sign is tested before the cast, since -1 as a size_t would become a huge number. The
    // pointer returned aims into the build's own list and goes stale when that list changes.
    if (flatIndex < 0 || static_cast<size_t>(flatIndex) >= state.cardKeys.size())
        return nullptr;
    return &state.cardKeys[static_cast<size_t>(flatIndex)];
}

CardGridControls::CardCellParts CardGridControls::showCardPicture(const NodeVector& nodes, const std::string& cardKey)
{
    // Index 0 is the cell itself, so its parts start at 1. A part the cell lacks is null, and a
    // picture of another node type is returned without its image being changed.
    CardCellParts parts{cellNode(nodes, 1), cellNode(nodes, 2), cellNode(nodes, 3)};
    if (auto image = std::dynamic_pointer_cast<NodeWebImage>(parts.picture))
        image->swapToImage("KaloCollectableCards", cardKey);
    return parts;
}

void CardGridControls::setText(const std::shared_ptr<NodeBase>& node, const std::string& text)
{
    // A null node fails both casts, so callers may pass the result of a lookup unchecked.
    if (auto label = std::dynamic_pointer_cast<NodeTextLabel>(node))
        label->setText(text);
    else if (auto button = std::dynamic_pointer_cast<NodeButton>(node))
        button->setText(text);
}

void CardGridControls::setVisible(const std::shared_ptr<NodeBase>& node, bool visible)
{
    if (node)
        node->setRenderEnabled(visible);
}

void CardGridControls::setPictureAvailable(const std::shared_ptr<NodeBase>& picture, bool available)
{
    if (picture)
        picture->setColor(available ? card_grid_controls_detail::kWhite : card_grid_controls_detail::kDimmed);
}

bool CardGridControls::showFilterText(ZPScreen& screen, const CardCollectionState& staged,
                                      const FilterSettings& openingFilter)
{
    std::shared_ptr<NodeBase> defaultText = screen.nodeNamed("FilterDefaultText", true, nullptr);
    std::shared_ptr<NodeBase> filterText = screen.nodeNamed("FilterText", true, nullptr);
    if (!defaultText || !filterText)
        return false;
    // FilterSettings equality fails as soon as a set or group is selected, so a selection counts
    // as a filter even when the flags match the opening ones.
    const bool isDefault = staged.filter == openingFilter;
    const std::string& s = staged.searchText;
    defaultText->setRenderEnabled(s.empty() && isDefault);
    filterText->setRenderEnabled(!(s.empty() && isDefault));
    // A search for fox reads "fox" in quotes under the opening filter and "fox" + FILTER under
    // another one. With neither search nor filter the text is left as it was, because the label is
    // hidden.
    if (!s.empty())
        setText(filterText, "\"" + s + "\"" + (isDefault ? "" : " + FILTER"));
    else if (!isDefault)
        setText(filterText, "FILTER ENABLED");
    return true;
}

bool CardGridControls::switchCardSize(ZPScreen& screen, CardCollectionState& staged, const std::string& smallCellType,
                                      const std::string& largeCellType)
{
    using namespace card_grid_controls_detail;
    std::shared_ptr<NodeBase> bigBackground = screen.nodeNamed("BigCardBackgorund", true, nullptr);
    std::shared_ptr<NodeBase> smallBackground = screen.nodeNamed("SmallCardBackground", true, nullptr);
    std::shared_ptr<NodeBase> bigText = screen.nodeNamed("BigCardText", true, nullptr);
    std::shared_ptr<NodeBase> smallText = screen.nodeNamed("SmallCardText", true, nullptr);
    // Tested before anything changes, so the staged cell type and the colours of the switch cannot
    // drift apart.
    if (!bigBackground || !smallBackground || !bigText || !smallText)
        return false;
    // Any cell type other than the small one counts as large and switches to small.
    const bool toLarge = staged.cellType == smallCellType;
    staged.cellType = toLarge ? largeCellType : smallCellType;
    bigBackground->setColor(toLarge ? kWhite : kGrey);
    smallBackground->setColor(toLarge ? kGrey : kWhite);
    bigText->setColor(toLarge ? kRed : kOtherText);
    smallText->setColor(toLarge ? kOtherText : kRed);
    return true;
}

void CardGridControls::showSearchFaces(ZPScreen& screen, bool searching)
{
    std::shared_ptr<NodeBase> searchIcon = screen.nodeNamed("SearchIcon", true, nullptr);
    std::shared_ptr<NodeBase> xIcon = screen.nodeNamed("XIcon", true, nullptr);
    if (!searchIcon || !xIcon)
        return;
    searchIcon->setRenderEnabled(!searching);
    xIcon->setRenderEnabled(searching);
}

void CardGridControls::takeSortOption(ZPScreen& screen, const std::string& optionText,
                                      const std::function<void(CardCollectionScreenSortType sortType)>& restage)
{
    CardCollectionScreenSortType sortType = CardCollectionScreenSortType::Name;
    if (!sortTypeForOption(optionText, sortType))
        return;
    // The label changes only after the rebuild has been asked for, and an unknown option has
    // already returned, so the shown sort stays as it was.
    restage(sortType);
    setText(screen.nodeNamed("SortDefaultText", true, nullptr), optionText);
}

void CardGridControls::showNoCardsFound(const std::string& searchText)
{
    ZPEasyPopupScreen::screen()->showPopupScreenWithTitle(
        "NO CARDS FOUND", "No card was found using your search term \"" + searchText + "\"", {"OK"}, [](int) {});
}

void CardGridControls::showSortPicker(bool withDateCollected,
                                      std::function<void(const std::string& optionText)> onChosen)
{
    std::vector<std::string> options = {"NAME", "OWNED COUNT", "GLOBAL COUNT"};
    if (withDateCollected)
        options.push_back("DATE COLLECTED");
    // Only the option's text is passed on, not its index; sortTypeForOption maps that text back,
    // so the texts here and in its table must stay the same.
    ZPOptionSelectScreen::ShowWithTitles("SORT BY", options, {}, true,
                                         [onChosen](std::string text, int) { onChosen(text); });
}

void CardGridControls::askForSearch(bool searchFirst, std::function<void(const std::string& text)> onSearch)
{
    // The index follows the button order chosen below: SEARCH is 0 when it comes first and 1 after
    // CANCEL. Both must change together.
    const int searchButton = searchFirst ? 0 : 1;
    ZPInputScreen::showPopup(
        "FIND CARD", {"All or Part of a Card Name or Set Name"},
        searchFirst ? std::vector<std::string>{"SEARCH", "CANCEL"} : std::vector<std::string>{"CANCEL", "SEARCH"}, false,
        [searchButton, onSearch = std::move(onSearch)](int buttonIndex, std::vector<std::string> fields) {
            // Cancelling, or searching with an empty field, ends without a call to onSearch.
            if (buttonIndex == searchButton && !fields.empty() && !fields.front().empty())
                onSearch(fields.front());
            return true;
        },
        -1);
}

// Writes sortType only when it returns true, so the caller's value survives the picker's back and
// unknown texts.
bool CardGridControls::sortTypeForOption(const std::string& optionText, CardCollectionScreenSortType& sortType)
{
    // The picker reports its back as its title.
    if (optionText == ZPOptionSelectScreen::screen()->backText)
        return false;
    static const std::pair<const char*, CardCollectionScreenSortType> options[] = {
        {"NAME", CardCollectionScreenSortType::Name},
        {"OWNED COUNT", CardCollectionScreenSortType::OwnedCount},
        {"GLOBAL COUNT", CardCollectionScreenSortType::GlobalCount},
        {"DATE COLLECTED", CardCollectionScreenSortType::DateCollected}};
    for (const auto& [text, type] : options)
        if (optionText == text) {
            sortType = type;
            return true;
        }
    return false;
}
