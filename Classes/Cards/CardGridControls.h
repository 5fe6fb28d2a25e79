#pragma once

#include <functional>
#include <memory>
#include <string>

#include "Cards/CardCollectionState.h"
#include "Widgets/NodeCollectionViewerDelegate.h"

class NodeBase;
class ZPScreen;

// The controls both card grids (the collection and the card selection) draw the same way over
// their layouts' bar: the filter label, the card size switch, the search button's faces, and
// the few cell helpers. Main thread only.
namespace CardGridControls {
// The number of cards a build lists.
int cardsFound(const CardCollectionState& state);
// The cell's node at i of the viewer's list (0 is the cell itself), or null.
std::shared_ptr<NodeBase> cellNode(const NodeVector& nodes, size_t i);
// The card at a flat index of the build, or null past its end.
const std::string* cardAt(const CardCollectionState& state, int flatIndex);
// The nodes every card cell starts with: the picture, the count label and its circle.
struct CardCellParts {
    std::shared_ptr<NodeBase> picture;
    std::shared_ptr<NodeBase> countLabel;
    std::shared_ptr<NodeBase> circle;
};
// The cell's first nodes, its picture showing the card.
CardCellParts showCardPicture(const NodeVector& nodes, const std::string& cardKey);
// The text of a label or a button; other nodes are left alone.
void setText(const std::shared_ptr<NodeBase>& node, const std::string& text);
void setVisible(const std::shared_ptr<NodeBase>& node, bool visible);
// The picture colours of a cell: white when it can be had, dimmed when not.
void setPictureAvailable(const std::shared_ptr<NodeBase>& picture, bool available);
// "FilterDefaultText" or "FilterText" with the search in quotes and " + FILTER" or "FILTER
// ENABLED" when the build's filter is not the opening one. False when a label is missing.
bool showFilterText(ZPScreen& screen, const CardCollectionState& staged, const FilterSettings& openingFilter);
// Switches the staged build's cells between small and large and colours the switch; false (and
// nothing changes) when a switch node is missing.
bool switchCardSize(ZPScreen& screen, CardCollectionState& staged, const std::string& smallCellType,
                    const std::string& largeCellType);
// The search button's faces: the cross while a search is in force. Both faces or neither.
void showSearchFaces(ZPScreen& screen, bool searching);
// The sort picker ("SORT BY"), with "DATE COLLECTED" only where the cards are the player's.
void showSortPicker(bool withDateCollected, std::function<void(const std::string& optionText)> onChosen);
// The sort of a picker's option; false for its back and any other text.
bool sortTypeForOption(const std::string& optionText, CardCollectionScreenSortType& sortType);
// A picker's option taken: restage builds the grid in the option's sort, then "SortDefaultText"
// shows the option. Nothing for the picker's back or any other text.
void takeSortOption(ZPScreen& screen, const std::string& optionText,
                    const std::function<void(CardCollectionScreenSortType sortType)>& restage);
// The "FIND CARD" form; onSearch gets the text when the player searches for one. The
// collection shows "CANCEL" first, the card selection "SEARCH".
void askForSearch(bool searchFirst, std::function<void(const std::string& text)> onSearch);
// The popup for a search that finds nothing.
void showNoCardsFound(const std::string& searchText);
}  // namespace CardGridControls
