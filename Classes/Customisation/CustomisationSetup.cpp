#include "Customisation/CustomisationSetup.h"

#include <memory>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "Collection/GunCardScreen.h"
#include "Customisation/CustomizeGunScreen.h"
#include "Guns/GunFiringScreen.h"
#include "Items/ZPItem.h"

void CustomisationSetup::install()
{
    GunCardLinks& card = GunCardScreen::links();
    card.startCustomizeWithItem = [](std::shared_ptr<ZPItem> design, const std::string& acceptText,
                                     std::function<void(std::shared_ptr<ZPItem>)> onSave,
                                     std::function<void(std::shared_ptr<ZPItem>)> onCancel) {
        CustomizeGunScreen::startCustomizeWithItem(std::move(design), acceptText, nullptr, std::move(onSave),
                                                   std::move(onCancel), nlohmann::json());
    };
    card.hideCustomize = [](ZPTransitionType transition) {
        CustomizeGunScreen::screen()->hideWithTransition(transition);
    };

    GunFiringLinks& firing = GunFiringScreen::links();
    firing.startCustomize = [](std::shared_ptr<ZPItem> item, const std::string& saveText, const nlohmann::json& options,
                               std::function<void(std::shared_ptr<ZPItem>)> onSave, std::function<void()> onCancel) {
        CustomizeGunScreen::startCustomizeWithItem(
            std::move(item), saveText, nullptr, std::move(onSave),
            [onCancel = std::move(onCancel)](std::shared_ptr<ZPItem>) {
                if (onCancel)
                    onCancel();
            },
            options);
    };
    firing.hideCustomize = [] { CustomizeGunScreen::screen()->hideWithTransition(ZPTransitionType::Fade); };
}
