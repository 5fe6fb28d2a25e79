/*
 * Turns the chat text stored in a trade record into entries, adds a message to it, and checks
 * messages for phrases that call for a warning. Reading and appending both start from streamValue,
 * which tells a text that does not parse (discarded) from a chat that is merely absent (null). The
 * first gives no result, so a caller cannot overwrite a stream it failed to read; the second
 * counts as an empty chat. The phrase check pads and lower-cases the message once, then searches
 * that copy for each list. No state is kept between calls.
 */
#include "Trading/TradeChat.h"

#include <nlohmann/json.hpp>

#include "Foundation/ZPJSON.h"
#include "Foundation/ZPString.h"

namespace trade_chat_detail {

// The text lower-cased with its punctuation turned to spaces, with a space before and after.
std::string paddedForWords(const std::string& text);
// Whether any of the words occurs in padded (made by paddedForWords) with a space on both sides.
bool paddedHasAnyWord(const std::string& padded, const std::vector<std::string>& words);

// The entries must be lower case, with single spaces inside a phrase, because they are compared as
// they stand with the prepared message.
const std::vector<std::string> kMoneyWords = {
    "paypal", "pay pal", "venmo", "cash", "apple pay", "zelle", "dollars", "money", "cashapp", "western union",
    "sell my account", "selling your account", "buy your account"};
const std::vector<std::string> kLendingWords = {"lend",      "lending",     "borrow",       "borrowing",
                                                "temporary", "give it back", "send it back", "temporarily"};
const std::vector<std::string> kPersonalWords = {"phone",    "textcell", "email", "instagram", "facebook", "tiktok",
                                                 "snapchat", "mail",     "address", "real name", "location"};

const char* const kMoneyWarning =
    "We detected that this person may be asking for money or cash payment for cards or your account. This is "
    "against the rules. Do not send sell any in-app content or account for money or as it can result in you getting "
    "scammed and stolen from. We can only help you if you keep all transations within the application.";
const char* const kLendingWarning =
    "NEVER let ANYONE borrow or temporarily hold cards, even if it is part of a larger deal. This is typically used "
    "to steal from you. Only accept fair and complete transactions and never based on a promise of getting "
    "additional cards later.";
const char* const kPersonalWarning =
    "NEVER share any personal information with other users. This includes your real name, location, address, or any "
    "social media or contact information. If someone is asking for this information, please tap the flag icon and "
    "flag them as offensive so that we can look at their history.";

// The stream value of the record: the parsed text, or the array itself when a record holds one.
// Discarded when the text does not parse.
nlohmann::json streamValue(const nlohmann::json& trade)
{
    // The nullptr becomes a JSON null, which the callers treat as a chat without messages, not as
    // a failure.
    if (!trade.is_object())
        return nullptr;
    const auto found = trade.find("textStream");
    if (found == trade.end() || found->is_null())
        return nullptr;
    if (found->is_string())
        return ZPJSON::parseOutside(found->get_ref<const std::string&>());
    return *found;
}

// The element's text is moved out: the stream is a copy made for the read.
TradeChatEntry readEntry(nlohmann::json& element)
{
    TradeChatEntry entry;
    if (!element.is_object())
        return entry;
    entry.isObject = true;
    const auto one = element.find("1");
    const auto two = element.find("2");
    // Records which keys are present whatever their values, so an entry with a non-text value
    // still shows whose key it carried.
    entry.hasSide[0] = one != element.end();
    entry.hasSide[1] = two != element.end();
    // Key "1" wins when both are there. If its value is not a text, the sender stays 0 and "2" is
    // not tried.
    const auto sent = entry.hasSide[0] ? one : two;
    if (sent != element.end() && sent->is_string()) {
        entry.sender = entry.hasSide[0] ? 1 : 2;
        entry.text = std::move(sent->get_ref<std::string&>());
    }
    const auto reject = element.find("reject");
    // Three outcomes: an integer is kept as it is, any other type (even 2.0) becomes 0, and a
    // missing key leaves the default of -1.
    if (reject != element.end() && reject->is_number_integer())
        entry.reject = reject->get<int>();
    else if (reject != element.end())
        entry.reject = 0;
    return entry;
}

} // namespace trade_chat_detail

std::optional<std::vector<TradeChatEntry>> TradeChat::readStream(const nlohmann::json& trade)
{
    nlohmann::json stream = trade_chat_detail::streamValue(trade);
    // The test must come before is_array: a discarded value is not an array either and would pass
    // for an empty chat.
    if (stream.is_discarded())
        return std::nullopt;
    std::vector<TradeChatEntry> entries;
    if (!stream.is_array())
        return entries;
    entries.reserve(stream.size());
    // The loop variable is a non-const reference because readEntry moves the text out. Elements
    // that are not objects still get an entry, so positions match the stored stream.
    for (nlohmann::json& element : stream)
        entries.push_back(trade_chat_detail::readEntry(element));
    return entries;
}

std::optional<std::string> TradeChat::appendedStream(const nlohmann::json& trade, int side, const std::string& text)
{
    nlohmann::json stream = trade_chat_detail::streamValue(trade);
    if (stream.is_discarded())
        return std::nullopt;
    // A null or non-array value is replaced by a new list, so side 2 sending "hi" into a missing
    // chat yields [{"2":"hi"}].
    if (!stream.is_array())
        stream = nlohmann::json::array();
    stream.push_back(nlohmann::json{{std::to_string(side), text}});
    return stream.dump();
}

std::string TradeChat::scamWarningFor(const std::string& message)
{
    // One lower-cased copy serves the three lists.
    const std::string padded = trade_chat_detail::paddedForWords(message);
    // Each later match overwrites the earlier one. A message with both "cash" and "lend" gets the
    // lending warning, and one that also has "email" gets the personal one.
    const char* warning = "";
    if (trade_chat_detail::paddedHasAnyWord(padded, trade_chat_detail::kMoneyWords))
        warning = trade_chat_detail::kMoneyWarning;
    if (trade_chat_detail::paddedHasAnyWord(padded, trade_chat_detail::kLendingWords))
        warning = trade_chat_detail::kLendingWarning;
    if (trade_chat_detail::paddedHasAnyWord(padded, trade_chat_detail::kPersonalWords))
        warning = trade_chat_detail::kPersonalWarning;
    return warning;
}

bool containsAnyWord(const std::string& text, const std::vector<std::string>& words)
{
    return trade_chat_detail::paddedHasAnyWord(trade_chat_detail::paddedForWords(text), words);
}

std::string trade_chat_detail::paddedForWords(const std::string& text)
{
    std::string padded;
    // Two more characters for the outer spaces, which let a word at the very start or end of the
    // text match like any other.
    padded.reserve(text.size() + 2);
    padded.push_back(' ');
    padded.append(text);
    padded.push_back(' ');
    ZPString::toLowercaseWithNoPunctuation(padded);
    return padded;
}

bool trade_chat_detail::paddedHasAnyWord(const std::string& padded, const std::vector<std::string>& words)
{
    // A hit with a space on both sides is the padded word inside the padded text, found
    // without building the padded words.
    for (const std::string& word : words) {
        // An empty word would be found at every position, so it is left out.
        if (word.empty())
            continue;
        // The search starts at 1 so that padded[at - 1] exists. In " send cash now " the word
        // "cash" is found at 6 with spaces at 5 and 10. In " cashier " the character after the hit
        // is "i", so the search goes on from the next position.
        for (size_t at = padded.find(word, 1); at != std::string::npos; at = padded.find(word, at + 1))
            if (padded[at - 1] == ' ' && at + word.size() < padded.size() && padded[at + word.size()] == ' ')
                return true;
    }
    return false;
}
