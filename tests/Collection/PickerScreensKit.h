#pragma once

// The sort and filter pickers over the real collection screen, each over its bundled layout on
// the headless surface: the home screen's configuration and real screen manager, the game
// server's demo catalogue in the real store and the real sort manager built from it.

#include "../Home/HomeScreenKit.h"

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Collection/CollectionScreen.h"
#include "Collection/FilterScreen.h"
#include "Collection/KaloSortManager.h"
#include "Collection/SortScreen.h"
#include "TestPaths.h"
#include "Widgets/NodeCustomTableView.h"

namespace picker_screens_kit {

class PickerScreensFixture : public zptest::home::HomeScreenFixture {
protected:
    void SetUp() override
    {
        HomeScreenFixture::SetUp();
        if (HasFatalFailure())
            return;
        // The rows as the server sends them.
        const nlohmann::json content =
            nlohmann::json::parse(zptest::readFile(zptest::sourceDir() + "/tools/game_server/content/collection.json"));
        for (const auto& [table, rows] : content["tables"].items())
            for (const nlohmann::json& row : rows)
                ASSERT_TRUE(zptest::ObjectStoreFixture::store()->setRowValue(row, table)) << row.dump();
        ASSERT_TRUE(KaloSortManager::sharedManager()->startup());
    }

    void TearDown() override
    {
        SortScreen::links() = SortScreenLinks();
        HomeScreenFixture::TearDown();
    }

    CollectionScreen* showCollection()
    {
        CollectionScreen* collection = CollectionScreen::screen();
        collection->show();
        settle();
        EXPECT_TRUE(shown("CollectionScreen"));
        return collection;
    }

    // The picker that the collection's button activity slides in.
    template <class Picker>
    Picker* openPicker(CollectionScreen& collection, const char* buttonActivity, const std::string& pickerName)
    {
        EXPECT_FALSE(shown(pickerName));
        EXPECT_TRUE(activity(collection, buttonActivity));
        settle();
        EXPECT_TRUE(shown(pickerName)) << testing::PrintToString(stackNames());
        return Picker::screen();
    }

    // Frames until the screen has left the stack, at most two seconds.
    void untilHidden(const std::string& screenName)
    {
        for (int i = 0; i < 120 && shown(screenName); ++i)
            frame();
    }

    static std::shared_ptr<NodeCustomTableView> table(ZPScreen& screen, const std::string& name)
    {
        return std::dynamic_pointer_cast<NodeCustomTableView>(screen.nodeNamed(name, false, nullptr));
    }

    struct Row {
        int index;
        std::string text;
        zcore::Vec4 cellColor;
        zcore::Vec4 labelColor;
        bool divider;  // false also when the cell has no divider
    };
    // The rows that have cells, by index.
    static std::vector<Row> rowsOf(const std::shared_ptr<NodeCustomTableView>& view)
    {
        std::vector<Row> rows;
        if (!view)
            return rows;
        for (int index = 0; index < view->cachedItemCount; ++index) {
            auto found = view->activeCells.find(index);
            if (found == view->activeCells.end())
                continue;
            const std::shared_ptr<NodeBase>& cell = found->second;
            auto label =
                std::dynamic_pointer_cast<NodeTextLabel>(cell->getFirstDescendantMatching("", "", "", "Name", "", ""));
            std::shared_ptr<NodeBase> divider = cell->getFirstDescendantMatching("", "", "", "Divider", "", "");
            rows.push_back(Row{index, label ? label->getText() : "<no label>", cell->getColor(),
                               label ? label->getColor() : zcore::Vec4(), divider && divider->getRenderEnabled()});
        }
        return rows;
    }
};

}  // namespace picker_screens_kit
