#pragma once

// The player's horizontal recoil setting as the swinging parts read it: absent (the default
// strength, the layout's own values), a quarter (halved) and 0 (no swing at all).

#include "Platform/ZPEnvironmentManager.h"

namespace zptest::guns {

struct RecoilSettingCase {
    const char* what;
    bool set;
    double setting;
    float scale;
};

inline constexpr RecoilSettingCase kRecoilSettingCases[] = {
    {"absent", false, 0.0, 1.0f}, {"0.25", true, 0.25, 0.5f}, {"0", true, 0.0, 0.0f}};

inline void applyRecoilSetting(const RecoilSettingCase& c)
{
    ZPEnvironmentManager* settings = ZPEnvironmentManager::sharedManager();
    if (c.set)
        settings->setData(c.setting, "GunHorizontalRecoil", ZPEnvironmentManagerDataLevel::Temporary);
    else
        settings->removeAllDataForKey("GunHorizontalRecoil");
}

}  // namespace zptest::guns
