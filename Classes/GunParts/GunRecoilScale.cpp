/*
 * Reads the stored setting anew on each call and turns it into a factor, so callers that keep the
 * result do not follow later changes.
 */
#include "GunParts/GunRecoilScale.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "Common/KaloConstants.h"
#include "Platform/ZPEnvironmentManager.h"

double horizontalRecoilScale(double absentScale)
{
    ZPEnvironmentManager* settings = ZPEnvironmentManager::sharedManager();
    if (!settings->doesDataExistForKey(KaloKeys::GunHorizontalRecoil))
        return absentScale;
    const nlohmann::json value = settings->getDataForKey(KaloKeys::GunHorizontalRecoil);
    // The type test comes first because get<double> throws on a string, for example.
    if (!value.is_number() || !std::isfinite(value.get<double>()))
        return 1.0;
    return 2.0 * static_cast<double>(value.get<float>());
}
