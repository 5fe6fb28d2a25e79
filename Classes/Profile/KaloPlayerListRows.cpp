/*
 * Checks the shape of server JSON before reading it, and sends a row's user ID on to the profile
 * screen.
 */
#include "Profile/KaloPlayerListRows.h"

#include "Profile/ProfileScreen.h"

void KaloPlayerListRows::openProfile(const std::string& userID)
{
    ProfileScreen::pushUser(userID);
}

const std::string* KaloPlayerListRows::textMember(const nlohmann::json& element, const std::string& key)
{
    if (!element.is_object())
        return nullptr;
    const auto found = element.find(key);
    // Points into the element, so use it only while that value lives unchanged.
    return found != element.end() && found->is_string() ? &found->get_ref<const std::string&>() : nullptr;
}

int KaloPlayerListRows::sizeOf(const nlohmann::json& list)
{
    if (list.is_null())
        return 0;
    if (list.is_array() || list.is_object())
        return static_cast<int>(list.size());
    return 1;
}
