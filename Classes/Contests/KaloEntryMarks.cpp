/*
 * Works out what a tap on an entry's favourite mark or vote arrow does to its stored row and to
 * the carousel item. Both toggles find the row by the same entry key, then branch on whether it
 * exists and whether its "needsSynced" is still "1". A tap that undoes an unsent change takes that
 * change back instead of queuing another. The row is the state the next tap starts from; the
 * item's JSON block only receives the result and is never read to decide.
 */
#include "Contests/KaloEntryMarks.h"

#include <charconv>

#include <nlohmann/json.hpp>

#include "Common/KaloConstants.h"
#include "Foundation/ZPMessages.h"
#include "Items/ZPItem.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Screens/ZPOverlayScreen.h"
#include "Widgets/CarouselItem.h"

using nlohmann::json;

namespace entry_marks_detail {

void reportMark(const std::string& text)
{
    ZPLogMessage(text);
    ZPAlertMessage(text);
}

// The leading sign and digits, so that "1.000000" reads as 1; 0 for anything else.
int leadingInt(const std::string& text)
{
    // std::from_chars takes a minus sign but no plus, so a plus is stepped over by hand. Without
    // digits, or with a number too large for int, it leaves value untouched, hence the starting 0.
    int value = 0;
    const char* first = text.data();
    if (!text.empty() && text[0] == '+')
        ++first;
    std::from_chars(first, text.data() + text.size(), value);
    return value;
}

// The item's block of that name as an object, made so when the item holds something else.
json& blockOf(CarouselItem& item, const char* name)
{
    // Indexing a JSON string, number or array by name throws, so anything but an object is
    // replaced first. The reference returned points into the item's own data, so what the toggles
    // write through it lands in the item.
    if (!item.data.is_object())
        item.data = json::object();
    json& block = item.data[name];
    if (!block.is_object())
        block = json::object();
    return block;
}

ZPRow markRow(const std::string& table, const std::string& key)
{
    return ZPZephrinObjectManager::sharedManager()->getPackageForType(table, key);
}

}  // namespace entry_marks_detail

std::string makeEntryKey(const std::string& userID, const std::string& contestStartDate)
{
    return userID + "++" + contestStartDate;
}

bool isEntryFavorited(const std::string& userID, const std::string& contestStartDate)
{
    const ZPRow row = entry_marks_detail::markRow(KaloTables::KaloFavorites, makeEntryKey(userID, contestStartDate));
    // A favourite whose removal is still to be sent keeps its row with "needsDeleted" at "1", so
    // finding a row is not enough.
    return row.exists && row["needsDeleted"] == "0";
}

int getEntryVote(const std::string& userID, const std::string& contestStartDate)
{
    const ZPRow row = entry_marks_detail::markRow(KaloTables::KaloUpvotes, makeEntryKey(userID, contestStartDate));
    return row.exists ? entry_marks_detail::leadingInt(row["vote"]) : 0;
}

int nextVoteValue(bool up, int currentVote)
{
    switch (currentVote) {
    case -1:
        return up ? 1 : 0;
    case 0:
        return up ? 1 : -1;
    case 1:
        return up ? 0 : -1;
    default:
        entry_marks_detail::reportMark("Illegal previous vote value");
        return 0;
    }
}

void toggleFavoriteEntry(const std::shared_ptr<CarouselItem>& item)
{
    if (!item) {
        entry_marks_detail::reportMark("Attempted to toggle missing item");
        return;
    }
    ZPZephrinObjectManager* store = ZPZephrinObjectManager::sharedManager();
    const std::string key = makeEntryKey(item->userID, item->contestStartDate);
    ZPRow row = entry_marks_detail::markRow(KaloTables::KaloFavorites, key);
    if (row.exists) {
        if (row["needsSynced"] == "1" && row["needsDeleted"] == "1") {
            // The removal never reached the server, which still holds the favourite.
            row["needsDeleted"] = "0";
            row["needsSynced"] = "0";
            store->setRowValue(row);
            entry_marks_detail::blockOf(*item, "Favorite")["Favorited"] = true;
        } else if (row["needsSynced"] == "1") {
            // The addition never reached the server: nothing is left to send.
            store->deleteRow(row);
            entry_marks_detail::blockOf(*item, "Favorite")["Favorited"] = false;
        } else {
            // A favourite the server knows keeps its row, marked for removal, because the sync
            // needs the row to tell the server; deleting it here would lose the request.
            row["needsSynced"] = "1";
            row["needsDeleted"] = "1";
            row["syncRetriesRemaining"] = "2";
            store->setRowValue(row);
            entry_marks_detail::blockOf(*item, "Favorite")["Favorited"] = false;
        }
        return;
    }
    // An entry without an item can still be marked: its design is then stored as the text "null"
    // and its gun key is empty.
    json design;
    std::string gunKey;
    if (item->item) {
        design = item->item->flattenAndCompress(true, nullptr);
        gunKey = item->item->itemKey;
    }
    store->setRowValue(json{{"key", key},
                            {"entryKey", key},
                            {"design", design.dump()},
                            {"gunKey", gunKey},
                            {"needsSynced", true},
                            {"dateModified", 10000}},
                       KaloTables::KaloFavorites);
    entry_marks_detail::blockOf(*item, "Favorite")["Favorited"] = true;
    ZPFadingTextPopup::showText("Added To Favorites");
}

void toggleEntryVote(const std::shared_ptr<CarouselItem>& item, bool up)
{
    using entry_marks_detail::leadingInt;
    if (!item) {
        entry_marks_detail::reportMark("Attempted to toggle missing item");
        return;
    }
    ZPZephrinObjectManager* store = ZPZephrinObjectManager::sharedManager();
    const std::string key = makeEntryKey(item->userID, item->contestStartDate);
    ZPRow row = entry_marks_detail::markRow(KaloTables::KaloUpvotes, key);
    json& vote = entry_marks_detail::blockOf(*item, "Vote");
    // Shifts the displayed score by the change in the vote. An item without a "Score" gets none,
    // and a score that is not a number counts as 0.
    const auto moveScore = [&vote](int by) {
        const auto score = vote.find("Score");
        if (score == vote.end())
            return;
        const int current = score->is_number() ? score->get<int>() : 0;
        *score = current + by;
    };
    if (!row.exists) {
        // Without a row the current vote is 0, so the arrow alone decides. The "previousVote" of 0
        // lets a second tap on the same arrow remove the row again below.
        const int first = up ? 1 : -1;
        store->setRowValue(json{{"key", key},
                                {"entryKey", key},
                                {"needsSynced", true},
                                {"vote", first},
                                {"previousVote", 0},
                                {"dateModified", 10000}},
                           KaloTables::KaloUpvotes);
        vote["Vote"] = first;
        moveScore(first);
        return;
    }
    // "previousVote" is the vote as last synced and "vote" the one the player sees; they differ
    // while a change waits to be sent.
    const int previous = leadingInt(row["previousVote"]);
    const int current = leadingInt(row["vote"]);
    const int next = nextVoteValue(up, current);
    vote["Vote"] = next;
    // The score moves by the difference, not by one: from 1, the down arrow gives -1 and turns a
    // score of 40 into 38, while the up arrow gives 0 and 39.
    moveScore(next - current);
    if (row["needsSynced"] == "1") {
        if (next == previous && previous == 0) {
            // Never synced: the server holds no vote for the entry.
            store->deleteRow(row);
            return;
        }
        // Back at the synced vote, so nothing needs sending: a synced 1 tapped down to -1 and then
        // up again is 1 once more. In the other case "previousVote" must stay as it is, or this
        // comparison would use a vote that was never sent.
        if (next == previous) {
            row["needsSynced"] = "0";
            row["vote"] = std::to_string(previous);
        } else {
            row["vote"] = std::to_string(next);
        }
        store->setRowValue(row);
        return;
    }
    row["needsSynced"] = "1";
    row["syncRetriesRemaining"] = "2";
    // The first change since the last sync saves the synced vote before "vote" is overwritten: a
    // synced 1 tapped up again stores "previousVote" 1 and "vote" 0.
    row["previousVote"] = std::to_string(current);
    row["vote"] = std::to_string(next);
    store->setRowValue(row);
}
