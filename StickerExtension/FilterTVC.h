#pragma once

#include <memory>
#include <string>

#include "ExtensionHostAPI.h"

class MessagesViewController;
class StickerVC;

// The filter list in its popover: row 0 is "All", then one row per filter of the store.
class FilterTVC {
public:
    explicit FilterTVC(const ExtensionHostAPI* api) : api(api) {}

    void viewDidLoad() {}
    int numberOfSectionsInTableView() const { return 1; }
    int tableViewNumberOfRowsInSection(int section) const;
    // The "FilterCell" text of a row; "" outside the list.
    std::string tableViewCellTextForRow(int row) const;
    // Shows the row's filter in the browser and its header in the title, then closes the list.
    void tableViewDidSelectRow(int row);

    std::weak_ptr<MessagesViewController> messagesVC;
    std::shared_ptr<StickerVC> stickerVC;
    double preferredWidth = 0;
    double preferredHeight = 0;

private:
    const ExtensionHostAPI* api;
};
