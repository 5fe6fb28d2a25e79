#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

// Reading a trade's chat ("textStream"): a JSON text the two players wrote through the server,
// so every read is checked and none throws.

// One element of the stream: the sender's side (1 or 2; 0 for an element that is not an object
// keyed "1" or "2" with a text) and the text; reject is the decline reason of the entry, -1
// when it has none.
struct TradeChatEntry {
    int sender = 0;
    std::string text;
    int reject = -1;
    bool isObject = false;
    bool hasSide[2] = {false, false};
};

namespace TradeChat {
// The stream's elements, oldest first; none when the stream does not parse. A missing stream,
// null or a value other than an array is a chat without messages.
std::optional<std::vector<TradeChatEntry>> readStream(const nlohmann::json& trade);
// The stream with one message of side appended, as compact text; none when the stored stream
// does not parse.
std::optional<std::string> appendedStream(const nlohmann::json& trade, int side, const std::string& text);
// The staff warning for a partner's message (money, then lending, then personal data; the last
// list that matches wins); empty when none matches.
std::string scamWarningFor(const std::string& message);
} // namespace TradeChat

// Whether any of the lower-case words (or runs of words separated by single spaces) occurs as
// whole words in the text, once the text is lower-cased with its punctuation turned to spaces.
bool containsAnyWord(const std::string& text, const std::vector<std::string>& words);
