#include "Networking/ZPUserObject.h"

#include <memory>
#include <utility>

#include <nlohmann/json.hpp>

#include "Platform/ZPPlatformHooks.h"

ZPUserObject::ZPUserObject(std::string userID, std::string sharedSecret)
    : UserID(std::move(userID)), SharedSecret(std::move(sharedSecret))
{
}

ZPUserObject::ZPUserObject(const nlohmann::json& data)
    // at() and get<std::string>() throw for a missing member or one of another type,
    // instead of quietly making an empty account.
    : UserID(data.at("UserID").get<std::string>()), SharedSecret(data.at("SharedSecret").get<std::string>())
{
}

nlohmann::json ZPUserObject::flatten() const
{
    return nlohmann::json{{"SharedSecret", SharedSecret}, {"UserID", UserID}};
}

bool ZPUserObject::operator==(const ZPUserObject& other) const
{
    return UserID == other.UserID && SharedSecret == other.SharedSecret;
}

namespace zp_user_object_detail {
// The platform's deep store keeps the current user in this form.
class StoredUser : public ZPStoredUserHook {
public:
    User readUser(const nlohmann::json& data) override
    {
        const ZPUserObject user(data);
        return {user.UserID, user.SharedSecret, user.flatten().dump()};
    }
};

const bool kStoredUserRegistered = [] {
    ZPStoredUserHook::registerHook(std::make_shared<StoredUser>());
    return true;
}();
} // namespace zp_user_object_detail
