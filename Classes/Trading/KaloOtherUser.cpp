/*
 * Builds a user from JSON through one shared reader that adds a suffix to each key, so plain
 * objects (no suffix) and trade records ("_1" or "_2") are read by the same rules.
 */
#include "Trading/KaloOtherUser.h"

#include <nlohmann/json.hpp>

#include "Foundation/ZPJSONValue.h"

KaloOtherUser::KaloOtherUser(std::string userID, std::string name, std::string avatar, int points)
    : userID(std::move(userID)), name(std::move(name)), avatar(std::move(avatar)), points(points)
{
}

namespace other_user_detail {
KaloOtherUser readUser(const nlohmann::json& object, const std::string& suffix, const std::string& who)
{
    return KaloOtherUser(ZPJSONValue::memberOr<std::string>(object, "userID" + suffix, "", who),
                         ZPJSONValue::memberOr<std::string>(object, "name" + suffix, "", who),
                         ZPJSONValue::memberOr<std::string>(object, "avatar" + suffix, "", who),
                         ZPJSONValue::memberOr<int>(object, "points" + suffix, 0, who));
}
} // namespace other_user_detail

KaloOtherUser KaloOtherUser::fromJson(const nlohmann::json& object, const std::string& who)
{
    return other_user_detail::readUser(object, "", who);
}

KaloOtherUser KaloOtherUser::partnerInTrade(const nlohmann::json& trade, int mySide, const std::string& who)
{
    // Side 1 reads the "_2" keys, such as "name_2". Every value other than 2, 0 included, takes
    // that branch too, so settle the viewer's side before calling.
    return other_user_detail::readUser(trade, mySide == 2 ? "_1" : "_2", who);
}
