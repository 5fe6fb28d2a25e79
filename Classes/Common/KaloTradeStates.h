#pragma once

#include <string>

// The values of a trade record's "status", shared by every trading screen and the server's
// answers. A trade waits for side 1 or side 2 to answer, or is finished in one of four ways.
namespace KaloTradeStatus {
inline const std::string Waiting1 = "WAITING1";
inline const std::string Waiting2 = "WAITING2";
inline const std::string Accepted = "ACCEPTED";
inline const std::string Rejected = "REJECTED";
inline const std::string Invalid = "INVALID";
inline const std::string Expired = "EXPIRED";
} // namespace KaloTradeStatus
