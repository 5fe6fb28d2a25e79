/*
 * Connects the screens that open customisation to the customise hub, and the hub to the attachment
 * editor, by storing lambdas in their link slots. A call then runs from the opener through its
 * slot to the target screen, with arguments adapted where the two signatures differ. Install has
 * to run before a slot is used.
 */
#include "Customisation/CustomisationSetup.h"

#include <memory>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "Collection/GunCardScreen.h"
#include "Contests/ContestsLinks.h"
#include "Contests/KaloContest.h"
#include "Customisation/CustomisationContestLinks.h"
#include "Customisation/AttachmentEditorScreen.h"
#include "Customisation/CustomizeGunScreen.h"
#include "Guns/GunFiringScreen.h"
#include "Items/ZPItem.h"

void CustomisationSetup::install()
{
    // Held by reference, like the other link objects below: filling a copy would leave the shared
    // slots empty.
    CustomisationContestLinks& contestLimits = customisationContestLinks();
    contestLimits.patternLimitRowsForContest = [](const std::shared_ptr<KaloContest>& contest) {
        // Dereferencing selects the contests area's overload that takes a KaloContest. Passing the
        // shared pointer would call the function that reads this very slot and recurse without
        // end.
        return contest ? getPatternLimitRowsForContest(*contest) : std::vector<ZPRow>();
    };
    contestLimits.attachmentLimitRowsForContest = [](const std::shared_ptr<KaloContest>& contest) {
        // A null contest gives no rows, which for attachments means that nothing is limited.
        return contest ? getAttachmentLimitRowsForContest(*contest) : std::vector<ZPRow>();
    };
    ContestsLinks& contests = contestsLinks();
    contests.startCustomize = [](std::shared_ptr<ZPItem> design, const std::string& acceptText,
                                 std::shared_ptr<KaloContest> contest, ContestsLinks::DesignCallback onAccept,
                                 ContestsLinks::DesignCallback onCancel) {
        CustomizeGunScreen::startCustomizeWithItem(std::move(design), acceptText, std::move(contest),
                                                   std::move(onAccept), std::move(onCancel), nlohmann::json());
    };
    contests.hideCustomize = [] { CustomizeGunScreen::screen()->hide(); };

    GunCardLinks& card = GunCardScreen::links();
    card.startCustomizeWithItem = [](std::shared_ptr<ZPItem> design, const std::string& acceptText,
                                     std::function<void(std::shared_ptr<ZPItem>)> onSave,
                                     std::function<void(std::shared_ptr<ZPItem>)> onCancel) {
        // The nullptr is the contest argument: a design opened from the gun card belongs to none.
        CustomizeGunScreen::startCustomizeWithItem(std::move(design), acceptText, nullptr, std::move(onSave),
                                                   std::move(onCancel), nlohmann::json());
    };
    card.hideCustomize = [](ZPTransitionType transition) {
        CustomizeGunScreen::screen()->hideWithTransition(transition);
    };

    CustomizeGunLinks::AttachmentEditor& attachments = CustomizeGunScreen::links().attachmentEditor;
    attachments.showForItem = [](std::shared_ptr<ZPItem> item, std::shared_ptr<KaloContest> contest,
                                 const nlohmann::json& options) {
        AttachmentEditorScreen::showForItem(std::move(item), std::move(contest), options);
    };
    // The editor is looked up on each call, not captured, so install itself does not request the
    // screen.
    attachments.getValidatedItem = [] { return AttachmentEditorScreen::screen()->getValidatedItem(); };
    attachments.getCurrentItem = [] { return AttachmentEditorScreen::screen()->getCurrentItem(); };
    attachments.finishActiveMove = [] { AttachmentEditorScreen::screen()->finishActiveMove(); };
    attachments.showZPItem = [](std::shared_ptr<ZPItem> item, std::function<void()> completion) {
        AttachmentEditorScreen::screen()->showZPItem(std::move(item), std::move(completion));
    };
    attachments.hide = [] { AttachmentEditorScreen::screen()->hide(); };
    attachments.unloadAll = [] { AttachmentEditorScreen::screen()->unloadAll(); };

    GunFiringLinks& firing = GunFiringScreen::links();
    firing.startCustomize = [](std::shared_ptr<ZPItem> item, const std::string& saveText, const nlohmann::json& options,
                               std::function<void(std::shared_ptr<ZPItem>)> onSave, std::function<void()> onCancel) {
        // The hub's cancel callback delivers an item but this slot's onCancel takes no argument,
        // so a wrapper drops the item. It also checks onCancel, since calling an empty
        // std::function throws.
        CustomizeGunScreen::startCustomizeWithItem(
            std::move(item), saveText, nullptr, std::move(onSave),
            [onCancel = std::move(onCancel)](std::shared_ptr<ZPItem>) {
                if (onCancel)
                    onCancel();
            },
            options);
    };
    // Hides with a fixed fade, while the gun card's slot lets its caller choose the transition.
    firing.hideCustomize = [] { CustomizeGunScreen::screen()->hideWithTransition(ZPTransitionType::Fade); };
}
