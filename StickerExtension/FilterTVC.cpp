/*
 * Serves the filter list from the store's two parallel lists, headers for display and keys for
 * lookup, both shifted by one because row 0 is "All". A selection sends the header to the title
 * and the key to the sticker browser, then closes the list.
 */
#include "FilterTVC.h"

#include "MessagesViewController.h"
#include "Shared/StickerManager.h"
#include "StickerVC.h"

namespace {
constexpr const char* kFilterAllRow = "All";
}

int FilterTVC::tableViewNumberOfRowsInSection(int) const
{
    return 1 + static_cast<int>(StickerManager::sharedStickerManager().filterHeaders().size());
}

std::string FilterTVC::tableViewCellTextForRow(int row) const
{
    const auto& headers = StickerManager::sharedStickerManager().filterHeaders();
    if (row == 0)
        return kFilterAllRow;
    // With two headers, row 2 gives headers[1] and row 3 gives "".
    if (row < 0 || static_cast<std::size_t>(row) > headers.size())
        return "";
    return headers[static_cast<std::size_t>(row) - 1];
}

void FilterTVC::tableViewDidSelectRow(int row)
{
    const StickerManager& store = StickerManager::sharedStickerManager();
    const auto& headers = store.filterHeaders();
    const auto& keys = store.filterTitles();
    // Row 0 reads "All", so it shows all stickers; the other rows are the filters' pairs.
    std::string header = kFilterAllRow;
    std::string key = kFilterAllRow;
    if (row != 0) {
        // A row that fails this test returns before the dismissal, so the list stays open.
        if (row < 0 || static_cast<std::size_t>(row) > headers.size() || headers.size() != keys.size()) {
            api->log(api->host, ("FilterTVC didSelectRow: no filter at row " + std::to_string(row)).c_str());
            return;
        }
        header = headers[static_cast<std::size_t>(row) - 1];
        key = keys[static_cast<std::size_t>(row) - 1];
    }
    if (std::shared_ptr<MessagesViewController> messages = messagesVC.lock())
        messages->setTitleLabelText(header);
    if (stickerVC) {
        // The key is set before the reload, so the reload already works with the new selection.
        stickerVC->selectedType = key;
        stickerVC->reloadData();
        stickerVC->scrollToTop(true);
    }
    api->dismiss(api->host, "FilterTVC", 1);
}
