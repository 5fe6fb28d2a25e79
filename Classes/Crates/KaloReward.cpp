/*
 * Turns a reward's JSON into typed fields, folds later rewards into earlier ones and builds the
 * JSON actions that put amounts on screen. The constructor reads the amounts, message and crate
 * name, looks up the store row for that crate, then reads the item maps and key lists. The read
 * helpers change a field only once its value has passed the type check, so a rejected member
 * leaves the default standing. mergeWith adds with the same int32 clamp the readers use and looks
 * the crate row up again. The action builders are static and use no reward's state.
 */
#include "Crates/KaloReward.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "Common/KaloConstants.h"
#include "Foundation/ZPMessages.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "SceneGraph/NodeBase.h"

using nlohmann::json;

namespace kalo_reward_detail {

using Counts = std::unordered_map<std::string, std::int32_t>;

// Server JSON of the wrong type keeps the default: one line and one alert, never a throw out
// of the reply handler that delivered it.
void reportWrongType(const std::string& key, const json& value)
{
    const std::string text = "KaloReward KaloReward: \"" + key + "\" has the wrong type (" + value.dump() +
                             "); it is skipped";
    ZPLogMessage(text);
    ZPAlertMessage(text);
}

// Amounts stay within an int32 however large the server's numbers or their sums.
std::int32_t clampedAmount(std::int64_t whole)
{
    // The explicit int64 type lets the int32 limits convert to the argument's type; 3,000,000,000
    // comes out as 2,147,483,647.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(whole, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

void addAmount(std::int32_t& into, std::int32_t later)
{
    // Widened before the addition: 2,000,000,000 + 2,000,000,000 would overflow an int32, but is a
    // valid int64 that the clamp brings down to 2,147,483,647.
    into = clampedAmount(std::int64_t(into) + later);
}

// A number cut toward zero, or a boolean as 1 / 0; nothing for anything else.
bool readAmount(const json& value, std::int32_t& out)
{
    // Booleans need their own branch because nlohmann::json does not count them as numbers.
    if (value.is_boolean()) {
        out = value.get<bool>() ? 1 : 0;
        return true;
    }
    if (!value.is_number())
        return false;
    if (value.is_number_integer()) {
        // is_number_integer() is also true for unsigned values. One above the int64 maximum would
        // turn negative if read as signed, so it is capped first: 18446744073709551615 ends as
        // 2,147,483,647, not -1.
        const std::int64_t whole = value.is_number_unsigned()
                                       ? static_cast<std::int64_t>(std::min<std::uint64_t>(
                                             value.get<std::uint64_t>(), std::numeric_limits<std::int64_t>::max()))
                                       : value.get<std::int64_t>();
        out = clampedAmount(whole);
        return true;
    }
    const double real = value.get<double>();
    // NaN would pass through clamp unchanged, and casting it to an integer is undefined.
    if (!std::isfinite(real))
        return false;
    // The clamp runs in double, before the cast, because casting an out-of-range double is
    // undefined. Both int32 limits are exact in a double. -3.7 gives -3 and 1e12 gives
    // 2,147,483,647.
    out = static_cast<std::int32_t>(std::clamp(std::trunc(real), double(std::numeric_limits<std::int32_t>::min()),
                                               double(std::numeric_limits<std::int32_t>::max())));
    return true;
}

void readAmountMember(const json& reward, const std::string& key, std::int32_t& field)
{
    // An absent key is normal and stays quiet; a key that is present with null counts as the wrong
    // type and is reported.
    const auto it = reward.find(key);
    if (it == reward.end())
        return;
    std::int32_t value = 0;
    if (readAmount(*it, value))
        field = value;
    else
        reportWrongType(key, *it);
}

void readTextMember(const json& reward, const std::string& key, std::string& field)
{
    const auto it = reward.find(key);
    if (it == reward.end())
        return;
    if (it->is_string())
        field = it->get<std::string>();
    else
        reportWrongType(key, *it);
}

// The whole map is checked before anything is taken, so a bad entry never leaves half a map.
void readCountsMember(const json& reward, const std::string& key, Counts& field)
{
    const auto it = reward.find(key);
    if (it == reward.end())
        return;
    // Filled apart from the field and moved in at the end. The result replaces the field's old
    // content, so an empty object leaves an empty map without a report.
    Counts read;
    bool ok = it->is_object();
    if (ok)
        for (const auto& [itemKey, value] : it->items()) {
            std::int32_t amount = 0;
            if (!readAmount(value, amount)) {
                ok = false;
                break;
            }
            read[itemKey] = amount;
        }
    if (ok)
        field = std::move(read);
    else
        reportWrongType(key, *it);
}

void readKeysMember(const json& reward, const std::string& key, std::vector<std::string>& field)
{
    const auto it = reward.find(key);
    if (it == reward.end())
        return;
    if (!it->is_array()) {
        reportWrongType(key, *it);
        return;
    }
    // The array itself, not the JSON iterators: a bulk reward lists hundreds of keys.
    const json::array_t& entries = it->get_ref<const json::array_t&>();
    // Checked in full first, because get_ref below throws on an entry that is not a string. An
    // empty array passes and clears the list.
    if (!std::all_of(entries.begin(), entries.end(), [](const json& e) { return e.is_string(); })) {
        reportWrongType(key, *it);
        return;
    }
    field.clear();
    field.reserve(entries.size());
    for (const json& entry : entries)
        field.push_back(entry.get_ref<const std::string&>());
}

void addCounts(Counts& into, const Counts& later)
{
    // into[key] starts a new key at 0, so an item with amount 0 still gets its entry, and
    // hasNoItems() looks at entries, not amounts. {a: 5} plus {a: 0, b: 3} gives {a: 5, b: 3}.
    for (const auto& [key, value] : later)
        addAmount(into[key], value);
}

void append(std::vector<std::string>& into, const std::vector<std::string>& later)
{
    // A bulk batch folds many rewards: grow geometrically, not by each one's size.
    if (into.capacity() < into.size() + later.size())
        into.reserve(std::max(into.size() + later.size(), 2 * into.capacity()));
    // The two lists must be different vectors, since insert may not take its range from the vector
    // it grows. With size and capacity 100, adding 10 keys has just reserved 200 places, so the
    // next folds need no reallocation.
    into.insert(into.end(), later.begin(), later.end());
}

json setTextAction(const std::string& nodeName, const std::string& text)
{
    json step;
    // The node is addressed by name with a leading "@", whereas constructCountUpAction passes a
    // bare node ID.
    step["BasicSetText"]["Nodes"] = json::array({"@" + nodeName});
    step["BasicSetText"]["PropertyValue"] = text;
    return step;
}

}  // namespace kalo_reward_detail

KaloReward::KaloReward(const json& reward)
{
    using namespace kalo_reward_detail;
    if (reward.is_object()) {
        const auto flag = reward.find("isSilent");
        if (flag != reward.end()) {
            // Stricter than the amounts: 1 or 0 is not taken as a flag here, it is reported and
            // the reward stays not silent.
            if (flag->is_boolean())
                isSilent = flag->get<bool>();
            else
                reportWrongType("isSilent", *flag);
        }
        readAmountMember(reward, "totalGoldCoins", totalGoldCoins);
        readAmountMember(reward, "goldCoins", goldCoins);
        readAmountMember(reward, "clanCoins", clanCoins);
        readAmountMember(reward, "totalClanCoins", totalClanCoins);
        readAmountMember(reward, "totalEventCurrency", totalEventCurrency);
        readTextMember(reward, "message", message);
        readTextMember(reward, "crate", crate);
    }
    // Must follow the read of "crate", whose value is the lookup key. It also runs for a value
    // that is not an object, so such a reward still gets the row of the default crate.
    lookUpCrateRow();
    if (!reward.is_object())
        return;
    readCountsMember(reward, KaloTables::KaloGun, guns);
    readCountsMember(reward, KaloTables::KaloAttachment, attachments);
    readCountsMember(reward, KaloTables::KaloProfileBanner, profileBanners);
    readCountsMember(reward, KaloTables::KaloProfileTitle, profileTitles);
    readCountsMember(reward, KaloTables::KaloPattern, patterns);
    readCountsMember(reward, "newStickers", newStickers);
    readKeysMember(reward, KaloTables::KaloSticker, stickers);
    readKeysMember(reward, KaloTables::KaloCollectableCards, collectableCards);
    readKeysMember(reward, "ExchangedCards", exchangedCards);
    readAmountMember(reward, "totalRubies", totalRubies);
    readCountsMember(reward, KaloTables::KaloCollectableAvatars, collectableAvatars);
    readCountsMember(reward, KaloTables::KaloReticle, reticles);
}

void KaloReward::lookUpCrateRow()
{
    ZPRow row = ZPZephrinObjectManager::sharedManager()->getPackageForType(KaloTables::KaloCrate, crate);
    // crateRow is replaced only on a hit. After a fold whose crate has no row, crate holds the new
    // name while crateRow still holds the row found before.
    if (row.exists) {
        crateRow = std::move(row);
        return;
    }
    const std::string text = "KaloReward KaloReward: Crate " + crate + " not found.";
    ZPLogMessage(text);
    ZPAlertMessage(text);
}

// Amounts add up, item maps add per key and lists are joined with their duplicates. keptIDs are
// not touched here; KaloRewardManager::mergeQueuedRewards carries them over. The later reward must
// be a different object from this one.
void KaloReward::mergeWith(const std::shared_ptr<KaloReward>& later)
{
    using namespace kalo_reward_detail;
    if (!later)
        return;
    // Clan coins and the silent flag stay the earlier reward's.
    addAmount(totalGoldCoins, later->totalGoldCoins);
    addAmount(goldCoins, later->goldCoins);
    addAmount(totalEventCurrency, later->totalEventCurrency);
    addAmount(totalRubies, later->totalRubies);
    if (!later->message.empty())
        message = later->message;
    // A later reward whose JSON named no crate holds the default name, which is not empty and so
    // replaces the earlier crate.
    if (!later->crate.empty())
        crate = later->crate;
    // Read at the fold, not taken from the later reward: the store may have changed since it was built.
    lookUpCrateRow();
    addCounts(guns, later->guns);
    addCounts(attachments, later->attachments);
    addCounts(patterns, later->patterns);
    addCounts(newStickers, later->newStickers);
    addCounts(collectableAvatars, later->collectableAvatars);
    addCounts(reticles, later->reticles);
    addCounts(profileBanners, later->profileBanners);
    addCounts(profileTitles, later->profileTitles);
    append(stickers, later->stickers);
    append(collectableCards, later->collectableCards);
    append(exchangedCards, later->exchangedCards);
}

bool KaloReward::hasNoItems() const
{
    // KaloRewardManager::processNextReward uses this answer to choose between the reveal screen
    // and the currency screen.
    return guns.empty() && attachments.empty() && patterns.empty() && collectableAvatars.empty() &&
           profileBanners.empty() && profileTitles.empty() && stickers.empty() && collectableCards.empty();
}

std::string KaloReward::getAwardTypeName(int awardType)
{
    switch (awardType) {
    case static_cast<int>(RewardAwardType::Gun): return KaloTables::KaloGun;
    case static_cast<int>(RewardAwardType::Attachment): return KaloTables::KaloAttachment;
    case static_cast<int>(RewardAwardType::Pattern): return KaloTables::KaloPattern;
    case static_cast<int>(RewardAwardType::Avatar): return KaloTables::KaloCollectableAvatars;
    case static_cast<int>(RewardAwardType::Reticle): return KaloTables::KaloReticle;
    case static_cast<int>(RewardAwardType::Banner): return KaloTables::KaloProfileBanner;
    case static_cast<int>(RewardAwardType::Title): return KaloTables::KaloProfileTitle;
    default: return "";
    }
}

json KaloReward::constructCountUpAction(int start, int amount, const std::shared_ptr<NodeBase>& node)
{
    const std::string nodeID = node ? node->getNodeID() : std::string();
    // Takes an int64 because start + amount can pass the int range.
    auto stepTo = [&nodeID](std::int64_t value) {
        json step;
        step["BasicSetText"]["Nodes"] = json::array({nodeID});
        step["BasicSetText"]["PropertyValue"] = std::to_string(value);
        step["BasicSetText"]["Duration"] = 0.05f;
        return step;
    };
    json steps = json::array();
    if (amount > 0) {
        // The guard above keeps the divisor from being 0. For 100 the step is 100 / 30 = 3, giving
        // 1, 4, ... 100, which is 34 texts; for 59 it is 1, giving 59 texts.
        const int stepSize = amount / std::min(amount, 30);
        // v is an int64, so the last increment cannot overflow when amount is near the int
        // maximum.
        for (std::int64_t v = 1; v <= amount; v += stepSize)
            steps.push_back(stepTo(std::int64_t(start) + v));
    }
    // The division drops its remainder, so the loop can stop short: for 101 it ends on 100, and
    // this step brings the text to start + 101.
    steps.push_back(stepTo(std::int64_t(start) + amount));
    json action;
    action["Series"] = std::move(steps);
    action["Fork"] = true;
    return action;
}

json KaloReward::constructCoinTextAction(int amount)
{
    return kalo_reward_detail::setTextAction("CoinText", "+" + std::to_string(amount) + " Coins");
}

json KaloReward::constructClanCoinTextAction(int amount)
{
    // Writes to the same node as constructCoinTextAction, so whichever of the two actions runs
    // last decides the text.
    return kalo_reward_detail::setTextAction("CoinText", "+" + std::to_string(amount) + " Clan Coins");
}

json KaloReward::constructRubyTextAction(int amount)
{
    return kalo_reward_detail::setTextAction("RubyText", "+" + std::to_string(amount) + " Rubies");
}

json KaloReward::constructDuplicateCardsTextAction(int amount)
{
    return kalo_reward_detail::setTextAction("DuplicateCardsText", "+" + std::to_string(amount) + " Duplicate Cards");
}
