#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Trading/TradeChat.h"
#include "Trading/TradeNegotiationScreen.h"

// What the trade screen's files share. The functions are defined in TradeNegotiationScreen.cpp.
namespace trade_negotiation_detail {
const char* const kScreen = "TradeNegotiationScreen";
const char* const kNoMessagesTitle = "NO MESSAGES SENT";
const char* const kNoMessagesText = "You can not mark this as offensive when they user did not send a message.";

bool isWaiting(const std::string& status);
// A member of the record read as text ("" for a missing one or another type).
std::string recordText(const nlohmann::json& trade, const std::string& key);
// The record's chat; none, with the alert, when it does not parse.
std::optional<std::vector<TradeChatEntry>> readChat(const std::shared_ptr<nlohmann::json>& trade);
void showError(const std::string& error, const char* title);
} // namespace trade_negotiation_detail
