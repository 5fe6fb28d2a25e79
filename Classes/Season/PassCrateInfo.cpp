#include "Season/PassCrateInfo.h"

#include "Foundation/ZPMessages.h"

namespace pass_crate_info_detail {

class EmptySlot : public PassCrateInfo {
public:
    void showScreenForCrateKey(const std::string&) override
    {
        ZPLogMessage("PassRewardsScreen: the crate details screen is not built yet; nothing happens.");
    }
    void showPopupForDefinition(const std::shared_ptr<KaloRewardDefinition>&, bool, bool, bool,
                                const std::string&) override
    {
        ZPLogMessage("PassRewardsScreen: the crate odds popup is not built yet; nothing happens.");
    }
};

std::shared_ptr<PassCrateInfo>& installed()
{
    static std::shared_ptr<PassCrateInfo> info;
    return info;
}

} // namespace pass_crate_info_detail

void PassCrateInfo::install(std::shared_ptr<PassCrateInfo> info)
{
    pass_crate_info_detail::installed() = std::move(info);
}

PassCrateInfo& PassCrateInfo::current()
{
    static pass_crate_info_detail::EmptySlot empty;
    if (const std::shared_ptr<PassCrateInfo>& info = pass_crate_info_detail::installed())
        return *info;
    return empty;
}
