/*
 * Offers the stored text to the share sheet, withholding it only on an exact match with the
 * Facebook identifier.
 */
#include "Platform/ZPShareMessage.h"

std::string ZPShareMessage::activityViewControllerPlaceholderItem() const
{
    return text;
}

std::optional<std::string> ZPShareMessage::itemForActivityType(const std::string& activityType) const
{
    if (activityType == kActivityTypePostToFacebook)
        return std::nullopt;
    return text;
}
