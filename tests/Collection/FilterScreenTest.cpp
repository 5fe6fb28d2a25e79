// The collection's filter picker over its bundled layout: the group rows and their dividers, a
// group's values, a value reaching the collection before the picker closes, the choice shown
// again on reopening, the collection's clear, and the name search popup.

#include <string>
#include <vector>

#include "PickerScreensKit.h"
#include "Screens/ZPInputScreen.h"
#include "Widgets/NodeTextEdit.h"

namespace filter_screen_test {

using Texts = std::vector<std::string>;

class FilterScreenTest : public picker_screens_kit::PickerScreensFixture {
protected:
    FilterScreen* openPicker(CollectionScreen& collection)
    {
        return PickerScreensFixture::openPicker<FilterScreen>(collection, "filterTouched", "FilterScreen");
    }
    // The indices of the highlighted rows among those with cells, each checked for its colours.
    static std::vector<int> highlighted(const std::shared_ptr<NodeCustomTableView>& view)
    {
        std::vector<int> indices;
        for (const auto& row : rowsOf(view)) {
            SCOPED_TRACE(row.index);
            const bool selected = row.cellColor.w == 0.5f;
            EXPECT_FLOAT_EQ(row.cellColor.w, selected ? 0.5f : (row.index % 2 == 0 ? 0.02f : 0.06f));
            EXPECT_FLOAT_EQ(row.labelColor.y, selected ? 0.6f : 1.0f);
            EXPECT_FLOAT_EQ(row.labelColor.x, 1.0f);
            if (selected)
                indices.push_back(row.index);
        }
        return indices;
    }
    static Texts textsOf(const std::shared_ptr<NodeCustomTableView>& view)
    {
        Texts texts;
        for (const auto& row : rowsOf(view))
            texts.push_back(row.text);
        return texts;
    }
    // The search popup, shown; the field holds the text.
    ZPInputScreen* searchPopup(const std::string& text)
    {
        settle();
        EXPECT_TRUE(shown("ZPInputScreen"));
        ZPInputScreen* popup = ZPInputScreen::screen();
        auto field = std::dynamic_pointer_cast<NodeTextEdit>(popup->nodeNamed("Field1of1", false, nullptr));
        EXPECT_TRUE(field);
        if (field)
            field->setText(text);
        return popup;
    }
};

} // namespace filter_screen_test

using namespace filter_screen_test;

// Ten group rows in capitals, a divider line over "ACTION" and "SEARCH" only, nothing chosen.
TEST_F(FilterScreenTest, TenGroupRowsWithDividersOnActionAndSearch)
{
    FilterScreen* picker = openPicker(*showCollection());
    EXPECT_EQ(picker->groupRows, (Texts{"Games", "Wars", "Designer", "Used By", "Action", "Caliber", "Origin",
                                        "Feed System", "Manufacturer", "Search"}));
    EXPECT_EQ(picker->dividerRows, (std::set<int>{4, 9}));
    EXPECT_EQ(picker->selectedGroupRow, -1);
    EXPECT_EQ(picker->selectedValueRow, 1);
    EXPECT_TRUE(picker->valueRows.empty());

    std::shared_ptr<NodeCustomTableView> groups = table(*picker, "FilterPickerTable");
    ASSERT_TRUE(groups);
    EXPECT_EQ(groups->cachedItemCount, 10);
    std::vector<int> dividers;
    for (const auto& row : rowsOf(groups))
        if (row.divider)
            dividers.push_back(row.index);
    EXPECT_EQ(dividers, (std::vector<int>{4, 9}));
    EXPECT_EQ(textsOf(groups), (Texts{"GAMES", "WARS", "DESIGNER", "USED BY", "ACTION", "CALIBER", "ORIGIN",
                                      "FEED SYSTEM", "MANUFACTURER", "SEARCH"}));
    EXPECT_TRUE(highlighted(groups).empty());
    EXPECT_EQ(table(*picker, "SubFilterPickerTable")->cachedItemCount, 0);
}

// A group lists its values with none chosen; a value reaches the collection while the picker is
// still closing; the layout stays loaded, so reopening shows both choices; the collection's
// clear empties the value list and the highlight but keeps the header text.
TEST_F(FilterScreenTest, AChosenValueFiltersTheCollectionAndReopeningShowsTheChoice)
{
    CollectionScreen* collection = showCollection();
    FilterScreen* picker = openPicker(*collection);
    std::shared_ptr<NodeCustomTableView> groups = table(*picker, "FilterPickerTable");
    std::shared_ptr<NodeCustomTableView> values = table(*picker, "SubFilterPickerTable");
    ASSERT_TRUE(groups && values);

    picker->itemWasTapped(5, groups);
    EXPECT_EQ(picker->selectedGroup, "Caliber");
    EXPECT_EQ(textOf(*picker, "HeaderText2"), "CALIBER");
    const Texts calibers = KaloSortManager::sharedManager()->getGroupValues("Caliber");
    ASSERT_GE(calibers.size(), 2u);
    EXPECT_EQ(picker->valueRows, calibers);
    EXPECT_EQ(values->cachedItemCount, static_cast<int>(calibers.size()));
    EXPECT_EQ(highlighted(groups), std::vector<int>{5});
    EXPECT_TRUE(highlighted(values).empty()) << "no value is chosen yet";
    EXPECT_FALSE(activity(*picker, "somethingElse"));

    picker->itemWasTapped(static_cast<int>(calibers.size()), values);  // past the last row: ignored
    EXPECT_EQ(collection->pendingState.filterGroup, "");
    picker->itemWasTapped(1, values);
    EXPECT_EQ(collection->pendingState.filterGroup, "Caliber");
    EXPECT_EQ(collection->pendingState.filterValue, calibers[1]);
    EXPECT_TRUE(shown("FilterScreen")) << "still closing";
    untilHidden("FilterScreen");
    EXPECT_FALSE(shown("FilterScreen"));
    EXPECT_TRUE(picker->isScreenLoaded()) << "the layout stays loaded";

    EXPECT_EQ(openPicker(*collection), picker);
    EXPECT_EQ(highlighted(groups), std::vector<int>{5});
    EXPECT_EQ(highlighted(values), std::vector<int>{1});

    collection->clearFilter();
    EXPECT_EQ(collection->pendingState.filterGroup, "");
    EXPECT_EQ(picker->selectedGroupRow, -1);
    EXPECT_TRUE(picker->valueRows.empty());
    EXPECT_EQ(values->cachedItemCount, 0);
    EXPECT_TRUE(highlighted(groups).empty());
    EXPECT_EQ(textOf(*picker, "HeaderText2"), "CALIBER") << "the header keeps its text";
    EXPECT_TRUE(activity(*picker, "backTouched"));
    untilHidden("FilterScreen");
    EXPECT_FALSE(shown("FilterScreen"));
}

// "SEARCH" is highlighted and asks for a name while the values stay listed; the popup's back
// button changes nothing and keeps the picker; a search, even an empty one, sets "CUSTOM" with
// the text as typed, and the picker opens again afterwards.
TEST_F(FilterScreenTest, SearchAsksForANameAndAnEmptyTextSetsCustomWithNothing)
{
    CollectionScreen* collection = showCollection();
    FilterScreen* picker = openPicker(*collection);
    std::shared_ptr<NodeCustomTableView> groups = table(*picker, "FilterPickerTable");
    picker->itemWasTapped(1, groups);
    const Texts wars = picker->valueRows;
    ASSERT_FALSE(wars.empty());

    picker->itemWasTapped(9, groups);
    EXPECT_EQ(highlighted(groups), std::vector<int>{9});
    EXPECT_EQ(picker->valueRows, wars) << "the value list keeps its rows";
    EXPECT_EQ(picker->selectedGroup, "Wars");
    ZPInputScreen* popup = searchPopup("ak");
    EXPECT_EQ(popup->title, "Search By Gun Name");
    EXPECT_EQ(popup->buttonTexts, Texts{"Search"});
    EXPECT_TRUE(popup->showBackButton);
    EXPECT_EQ(popup->lengthLimit, -1);
    popup->handleNodeActivity("backTouch", nullptr, NodeActivityData());
    settle();
    EXPECT_FALSE(shown("ZPInputScreen"));
    EXPECT_TRUE(shown("FilterScreen"));
    EXPECT_EQ(collection->pendingState.filterGroup, "");

    for (const char* typed : {"ak", ""}) {
        SCOPED_TRACE(typed);
        if (!shown("FilterScreen")) {
            // The search's close was cut short by the popup leaving; its closing action must
            // not hide the reopened picker.
            picker = openPicker(*collection);
            frames(30);
            ASSERT_TRUE(shown("FilterScreen"));
        }
        picker->itemWasTapped(9, groups);
        searchPopup(typed)->handleNodeActivity("button1", nullptr, NodeActivityData());
        EXPECT_EQ(collection->pendingState.filterGroup, "CUSTOM");
        EXPECT_EQ(collection->pendingState.filterValue, typed);
        EXPECT_TRUE(collection->pendingState.showUnreleased);
        untilHidden("FilterScreen");
        EXPECT_FALSE(shown("FilterScreen"));
        settle();
        EXPECT_FALSE(shown("ZPInputScreen"));
    }
}
