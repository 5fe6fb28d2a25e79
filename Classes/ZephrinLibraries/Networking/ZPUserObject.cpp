#include "Networking/ZPUserObject.h"

#include <utility>

#include <nlohmann/json.hpp>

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
