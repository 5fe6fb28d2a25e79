#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

class NodeCollectionViewer;

namespace gun_picker_search {

std::string lowered(std::string text);
// The popup of a search without a hit.
void tellNoGunsFound();
void reload(NodeCollectionViewer* viewer);
// The "FIND GUN" input popup; search gets the text when SEARCH is pressed with one.
void askForName(std::function<void(const std::string&)> search);

} // namespace gun_picker_search

// The name search of the gun pickers (the contest's and the range's): both sections narrowed to
// the guns whose name holds the text (ASCII case ignored), always from the full lists; with no
// hit at all the player is told and nothing changes. The screen keeps its lists and its search
// flag; this works on them.
template <class Row>
struct GunPickerSearch {
    const std::vector<Row>& collected;
    const std::vector<Row>& uncollected;
    std::vector<Row>& filteredCollected;
    std::vector<Row>& filteredUncollected;
    bool& searching;
    // The screen's magnifier (false) or cross (true) on the search button.
    std::function<void(bool)> showSearchIcons;
    NodeCollectionViewer* viewer;
    std::function<std::string(const Row&)> nameOf;

    void searchFor(std::string text) const
    {
        const std::string wanted = gun_picker_search::lowered(std::move(text));
        std::vector<Row> foundCollected = matching(collected, wanted);
        std::vector<Row> foundUncollected = matching(uncollected, wanted);
        if (foundCollected.empty() && foundUncollected.empty()) {
            gun_picker_search::tellNoGunsFound();
            return;
        }
        filteredCollected = std::move(foundCollected);
        filteredUncollected = std::move(foundUncollected);
        searching = true;
        showSearchIcons(true);
        gun_picker_search::reload(viewer);
    }

    // Back to the full lists.
    void clear() const
    {
        filteredCollected = collected;
        filteredUncollected = uncollected;
        showSearchIcons(false);
        searching = false;
        gun_picker_search::reload(viewer);
    }

private:
    std::vector<Row> matching(const std::vector<Row>& rows, const std::string& wanted) const
    {
        std::vector<Row> found;
        for (const Row& row : rows)
            if (gun_picker_search::lowered(nameOf(row)).find(wanted) != std::string::npos)
                found.push_back(row);
        return found;
    }
};
