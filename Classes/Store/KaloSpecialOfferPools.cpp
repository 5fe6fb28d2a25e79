#include "Store/KaloSpecialOfferManager.h"

#include "ObjectStore/ZPRow.h"

bool KaloSpecialOfferManager::pickReticles(const ZPRow&, std::vector<std::string>&) const { return false; }
bool KaloSpecialOfferManager::pickCards(const ZPRow&, std::vector<std::string>&) const { return false; }
bool KaloSpecialOfferManager::pickReticlesFromPool(std::vector<std::string>&, std::set<std::string>, int) const
{
    return false;
}
bool KaloSpecialOfferManager::pickCardsFromPool(std::vector<std::string>&, std::set<std::string>, int, bool) const
{
    return false;
}
bool KaloSpecialOfferManager::pickCardsFromSet(std::vector<std::string>&, const std::string&, const std::string&,
                                               const std::string&, int, bool) const
{
    return false;
}
std::string KaloSpecialOfferManager::pickRandomItem(std::set<std::string>&) { return {}; }
bool KaloSpecialOfferManager::reticleExists(const std::string&) const { return false; }
bool KaloSpecialOfferManager::cardExists(const std::string&) const { return false; }
bool KaloSpecialOfferManager::ownsCard(const std::string&) const { return false; }
