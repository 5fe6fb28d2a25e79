#include "Store/KaloSpecialOfferManager.h"

#include "ObjectStore/ZPRow.h"

KaloSpecialOfferLinks& KaloSpecialOfferManager::links()
{
    static KaloSpecialOfferLinks slots;
    return slots;
}
void KaloSpecialOfferManager::install() {}
bool KaloSpecialOfferManager::triggerOffer(const std::string&) { return false; }
bool KaloSpecialOfferManager::triggerFinisherOffer(int, const std::string&, const std::string&, const std::string&)
{
    return false;
}
void KaloSpecialOfferManager::forceShowOffer(const std::string&) {}
bool KaloSpecialOfferManager::getVariantRewardCard(const ZPRow&, const std::string&, std::string&) const
{
    return false;
}
void KaloSpecialOfferManager::scheduleExpiryNotifications() {}
