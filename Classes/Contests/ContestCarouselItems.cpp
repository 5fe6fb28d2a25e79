/*
 * Turns winners, stored rows and server JSON into carousel items that the entry overlay can draw.
 * Each builder walks its list once, collects the overlay blocks in a JSON object and passes it
 * with the design, author and contest to finish, which makes the item. Author and contest together
 * look up the player's favourite and vote marks, so they must name the same entry as the design.
 * Input that cannot be used costs at most its own element, except that a server list that is not
 * an array gives an empty result. The order of the input is kept.
 */
#include "Contests/ContestCarouselItems.h"

#include <charconv>
#include <cmath>
#include <exception>

#include <nlohmann/json.hpp>

#include "Foundation/ZPJSON.h"
#include "Common/KaloConstants.h"
#include "Contests/ContestWinners.h"
#include "Contests/KaloEntryMarks.h"
#include "Foundation/ZPMessages.h"
#include "Foundation/ZPString.h"
#include "Items/ZPItem.h"
#include "Networking/ZPIdentityManager.h"
#include "Networking/ZPUserObject.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Widgets/CarouselItem.h"

using nlohmann::json;

namespace contest_items_detail {

constexpr const char* kDisplayType = "FullScreenCarousel";

// Used when a list or an element is dropped and the player should see it as well. A wrong optional
// member is only logged, through ZPLogMessage alone.
void reportItems(const std::string& text)
{
    ZPLogMessage(text);
    ZPAlertMessage(text);
}

std::string inQuotes(const std::string& text)
{
    return "\"" + text + "\"";
}

json textBlock(const std::string& text)
{
    return json{{"Text", text}};
}

std::shared_ptr<CarouselItem> finish(const std::shared_ptr<ZPItem>& design, json data, const std::string& userID,
                                     const std::string& contestStartDate)
{
    // The blocks travel in data, but the toggles need author and contest on the item itself, so
    // both are set here for every builder.
    auto item = std::make_shared<CarouselItem>(design, kDisplayType, data);
    item->userID = userID;
    item->contestStartDate = contestStartDate;
    return item;
}

// Author and contest of "author++contest"; false unless exactly two parts.
bool splitEntryKey(const std::string& entryKey, std::string& author, std::string& contest)
{
    // "u1++1700" gives author "u1" and contest "1700". "u1" alone or "u1++1700++x" fails, and then
    // neither output has been written, so callers must not use them after false.
    const std::vector<std::string> parts = ZPString::splitString(entryKey, std::string("++"));
    if (parts.size() != 2)
        return false;
    author = parts[0];
    contest = parts[1];
    return true;
}

// The design of a server element: its "design" text parsed; false (silently) otherwise.
bool elementDesign(const json& element, json& design)
{
    if (!element.is_object())
        return false;
    const auto found = element.find("design");
    if (found == element.end() || !found->is_string())
        return false;
    // The type check above has to come first, because get_ref throws on a member that is not text.
    // Anything that parses counts as a design here, not just an object.
    design = ZPJSON::parseOutside(found->get_ref<const std::string&>());
    return !design.is_discarded();
}

// A member of a server element read as the expected type. Absent: the fallback, silently;
// present with another type: the fallback and one log line.
std::string elementText(const json& element, const char* key, std::size_t index, const char* builder)
{
    const auto found = element.find(key);
    if (found == element.end())
        return std::string();
    if (!found->is_string()) {
        // The index in the log is the caller's count, which starts at 1, and dump shows the value
        // that was found.
        ZPLogMessage(std::string(builder) + ": element " + std::to_string(index) + " has a \"" + key +
                     "\" that is not text (" + found->dump() + ")");
        return std::string();
    }
    return found->get<std::string>();
}

int leadingInt(const std::string& text)
{
    // from_chars leaves value untouched when it finds no number or one too large for int, so both
    // give 0. "2.000000" gives 2, since reading stops at the dot, while " 2" gives 0 because
    // leading spaces are not skipped.
    int value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// Six decimals whatever the locale.
std::string fixedSix(double value)
{
    // The largest double takes 309 digits before the dot, so with sign, dot and six decimals it
    // needs 317 characters and fits. That is why the error code of to_chars is not looked at.
    char text[512];
    const auto written = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6);
    return std::string(text, written.ptr);
}

std::string cutAtDot(const std::string& text)
{
    // Without a dot find returns npos and substr then keeps the whole text.
    return text.substr(0, text.find('.'));
}

std::string currentUserID()
{
    // Without a current user the result is empty, so the author != me tests below hold for any
    // entry with a non-empty author.
    const std::shared_ptr<ZPUserObject> user = ZPIdentityManager::sharedManager()->currentUser;
    return user ? user->UserID : std::string();
}

// Spaces only: a design name's leading tab or line break stays.
std::string withoutOuterSpaces(const std::string& text)
{
    // Spaces between words stay: "  Old Mill " becomes "Old Mill". The early return covers text of
    // nothing but spaces, for which first would be npos and no valid start for substr.
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace contest_items_detail

ContestCarouselItems makeCarouselItemsForWinners(const std::vector<ContestWinner>& winners)
{
    using namespace contest_items_detail;
    ContestCarouselItems items;
    for (const ContestWinner& winner : winners) {
        json data = json::object();
        // A winner may come without a design. The title is then an empty pair of quotes and the
        // item is still added.
        const std::string name = winner.design ? winner.design->itemName : std::string();
        data["BottomTitle1"] = textBlock(inQuotes(withoutOuterSpaces(name)));
        data["BottomSubTitle1"] = textBlock(winner.title);
        data["Placement"] = json{{"Place", winner.place}};
        if (!winner.userHandle.empty())
            data["ClickableBottomTitle2"] = textBlock("Designed By: " + winner.userHandle);
        data["CopyButton"] = json::object();
        data["Favorite"] = json{{"Favorited", isEntryFavorited(winner.userID, winner.contestStartDate)}};
        data["Vote"] = json{{"Vote", getEntryVote(winner.userID, winner.contestStartDate)}};
        items.push_back(finish(winner.design, std::move(data), winner.userID, winner.contestStartDate));
    }
    return items;
}

ContestCarouselItems makeCarouselItemsForMyFavorites(const std::vector<ZPRow>& rows, const std::string& topTitle)
{
    using namespace contest_items_detail;
    const std::string me = currentUserID();
    ContestCarouselItems items;
    for (const ZPRow& row : rows) {
        std::string author, contest;
        // The key is checked before the design is parsed, so a row with both faults is reported
        // once, for its key.
        if (!splitEntryKey(row["entryKey"], author, contest)) {
            reportItems("Invalid Favorites found");
            continue;
        }
        const json designJSON = ZPJSON::parseOutside(row["design"]);
        if (designJSON.is_discarded()) {
            reportItems("Design parse error");
            continue;
        }
        auto design = std::make_shared<ZPItem>(designJSON, nullptr);
        json data = json::object();
        data["TopTitle1"] = textBlock(topTitle);
        data["BottomSubTitle1"] = textBlock(inQuotes(design->itemName));
        if (!design->textU.empty())
            data["ClickableBottomTitle2"] = textBlock("Designed By: " + design->textU);
        data["CopyButton"] = json::object();
        data["Favorite"] = json{{"Favorited", isEntryFavorited(author, contest)}};
        // A favourite can be the player's own entry, which gets no vote block. The favourite block
        // is written either way.
        if (author != me)
            data["Vote"] = json{{"Vote", getEntryVote(author, contest)}};
        items.push_back(finish(design, std::move(data), author, contest));
    }
    return items;
}

ContestCarouselItems makeCarouselItemsForMyEntries(const std::vector<ZPRow>& rows, const std::string& topTitle)
{
    using namespace contest_items_detail;
    const std::string me = currentUserID();
    ZPZephrinObjectManager* store = ZPZephrinObjectManager::sharedManager();
    ContestCarouselItems items;
    for (const ZPRow& row : rows) {
        json data = json::object();
        data["TopTitle1"] = textBlock(topTitle);
        // When the topic is not in the store, the subtitle below falls back to the raw topic key.
        const ZPRow topic = store->getPackageForType(KaloTables::KaloContestTopics, row["topicKey"]);
        // These rows are the player's own, so me is the author in the mark lookup, and no "Vote"
        // block is written at all.
        data["Favorite"] = json{{"Favorited", isEntryFavorited(me, row["contestStartDate"])}};
        data["BottomSubTitle1"] = textBlock(topic.exists ? topic["title"] : row["topicKey"]);
        data["BottomTitle1"] = textBlock(inQuotes(row["designName"]));
        data["BottomTitle2"] = textBlock("Percentile: " + row["percentile"]);
        data["CopyButton"] = json::object();
        // The row holds the position as text. "2" gives a medal block for place 2, while "12", "0"
        // and empty text give none.
        const int place = leadingInt(row["position"]);
        if (place >= 1 && place <= 3)
            data["Placement"] = json{{"Place", place}};
        json designJSON = ZPJSON::parseOutside(row["design"]);
        // A discarded value is swapped for JSON null before the item is built. The entry therefore
        // stays in the list with its titles and percentile, unlike a favourites row, which is left
        // out.
        if (designJSON.is_discarded())
            designJSON = json();
        items.push_back(
            finish(std::make_shared<ZPItem>(designJSON, nullptr), std::move(data), me, row["contestStartDate"]));
    }
    return items;
}

ContestCarouselItems makeCarouselItemsForFavoritesJSON(const json& favorites, const std::string& topTitle)
{
    using namespace contest_items_detail;
    if (!favorites.is_array()) {
        reportItems("Attempted to make carousel items with JSON that is not array");
        return {};
    }
    const std::string me = currentUserID();
    ContestCarouselItems items;
    std::size_t index = 0;
    for (const json& element : favorites) {
        ++index;
        json designJSON;
        if (!elementDesign(element, designJSON))
            continue;
        auto design = std::make_shared<ZPItem>(designJSON, nullptr);
        std::string author, contest;
        const auto entryKey = element.find("entryKey");
        // The type test must stay ahead of the split: get<std::string>() throws on any other type,
        // and || stops before reaching it.
        if (entryKey == element.end() || !entryKey->is_string() ||
            !splitEntryKey(entryKey->get<std::string>(), author, contest)) {
            reportItems("Invalid Favorites found");
            continue;
        }
        json data = json::object();
        data["TopTitle1"] = textBlock(topTitle);
        data["Favorite"] = json{{"Favorited", isEntryFavorited(author, contest)}};
        data["CopyButton"] = json::object();
        if (author != me)
            data["Vote"] = json{{"Vote", getEntryVote(author, contest)}};
        data["BottomSubTitle1"] = textBlock(inQuotes(design->itemName));
        if (!design->textU.empty())
            data["ClickableBottomTitle2"] = textBlock("Designed By: " + design->textU);
        items.push_back(finish(design, std::move(data), author, contest));
    }
    return items;
}

ContestCarouselItems makeCarouselItemsForEntriesJSON(const json& entries, const std::string& topTitle,
                                                     bool withContestDetails, bool numbered)
{
    using namespace contest_items_detail;
    static const char* const kBuilder = "makeCarouselItemsForEntriesJSON";
    if (!entries.is_array()) {
        reportItems("Attempted to make carousel items with JSON that is not array");
        return {};
    }
    // Held as JSON so that it compares directly with the element's "userID" member below.
    const json me = currentUserID();
    ZPZephrinObjectManager* store = ZPZephrinObjectManager::sharedManager();
    ContestCarouselItems items;
    std::size_t counter = 0;
    for (const json& element : entries) {
        // Counted before any check, so the labels follow the server's list. If the second of three
        // elements is skipped, the other two are labelled "#1" and "#3".
        ++counter;
        json designJSON;
        if (!elementDesign(element, designJSON))
            continue;
        // The entry's author and contest name it: without them no mark could be kept.
        const auto userMember = element.find("userID");
        const auto dateMember = element.find("contestStartDate");
        if (userMember == element.end() || !userMember->is_string() || dateMember == element.end() ||
            !dateMember->is_number() || !std::isfinite(dateMember->get<double>())) {
            reportItems(std::string(kBuilder) + ": element " + std::to_string(counter) +
                        " skipped: its \"userID\" is not text or its \"contestStartDate\" is not a number");
            continue;
        }
        auto design = std::make_shared<ZPItem>(designJSON, nullptr);
        const std::string userID = userMember->get<std::string>();
        // The contest number becomes the text used as the mark key, so another format would look
        // up other marks. 1700000000.75 is written as "1700000000.750000" and cut to "1700000000".
        // The cut comes after rounding to six decimals and does no rounding of its own.
        const std::string contest = cutAtDot(fixedSix(dateMember->get<double>()));
        json data = json::object();
        data["TopTitle1"] = textBlock(topTitle);
        data["Favorite"] = json{{"Favorited", isEntryFavorited(userID, contest)}};
        data["CopyButton"] = json::object();
        if (*userMember != me) {
            // The score is optional: without a numeric "upvotes" the block still carries the
            // player's vote, and the overlay then hides the count but keeps the arrows.
            json vote = json{{"Vote", getEntryVote(userID, contest)}};
            const auto upvotes = element.find("upvotes");
            if (upvotes != element.end() && upvotes->is_number())
                vote["Score"] = *upvotes;
            else if (upvotes != element.end())
                ZPLogMessage(std::string(kBuilder) + ": element " + std::to_string(counter) +
                             " has \"upvotes\" that are not a number (" + upvotes->dump() + ")");
            data["Vote"] = std::move(vote);
        }
        const std::string designName = elementText(element, "designName", counter, kBuilder);
        if (withContestDetails) {
            const std::string topicKey = elementText(element, "topicKey", counter, kBuilder);
            const ZPRow topic = store->getPackageForType(KaloTables::KaloContestTopics, topicKey);
            data["BottomSubTitle1"] = textBlock(topic.exists ? topic["title"] : topicKey);
            const auto position = element.find("position");
            if (position != element.end() && position->is_number()) {
                const double place = position->get<double>();
                // The range is tested on the double, so the cast only sees values it can hold. 3.9
                // becomes place 3, while 0.5 and 4.0 give no medal.
                if (place >= 1.0 && place < 4.0)
                    data["Placement"] = json{{"Place", static_cast<int>(place)}};
            }
            data["BottomTitle1"] = textBlock(inQuotes(designName));
            // Passes through float before it is written, so digits beyond float precision are
            // lost. 12.5 is shown as "12.500000".
            const auto percentile = element.find("percentile");
            if (percentile != element.end() && percentile->is_number())
                data["BottomTitle2"] =
                    textBlock("Percentile: " + fixedSix(static_cast<double>(percentile->get<float>())));
        } else {
            // Without details the quoted name moves to the subtitle, which leaves "BottomTitle1"
            // free for the number. With details that title holds the name, so numbered has no
            // effect there.
            data["BottomSubTitle1"] = textBlock(inQuotes(designName));
            if (!design->textU.empty())
                data["ClickableBottomTitle2"] = textBlock("Designed By: " + design->textU);
            if (numbered)
                data["BottomTitle1"] = textBlock("#" + std::to_string(counter));
        }
        items.push_back(finish(design, std::move(data), userID, contest));
    }
    return items;
}
