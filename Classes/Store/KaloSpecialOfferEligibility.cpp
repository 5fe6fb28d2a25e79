#include "Store/KaloSpecialOfferManager.h"

#include "ObjectStore/ZPRow.h"

bool KaloSpecialOfferManager::isUnderShowCap(const ZPRow&) const { return false; }
bool KaloSpecialOfferManager::hasTimeGapPassed(const ZPRow&) const { return false; }
RequirementVariables KaloSpecialOfferManager::getRequirementVariables() const { return {}; }
bool KaloSpecialOfferManager::meetsRequirements(const ZPRow&, const RequirementVariables&) const { return false; }
bool KaloSpecialOfferManager::compareRequirementValue(const RequirementVariables&, const std::string&,
                                                      const std::string&, double) const
{
    return false;
}
