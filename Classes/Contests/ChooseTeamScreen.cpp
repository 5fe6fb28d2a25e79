/*
 * Offers a teamless player two teams and turns the tapped one into a server request. showIfNeeded
 * either answers straight away or stores the callback on the shared screen and shows it.
 * didLoadAll then decides which team each slot stands for, handleNodeActivity turns a tapped slot
 * back into a team number, and selectTeam sends it. Both answer handlers look the shared screen up
 * again and take the callback out of it, so one stored callback cannot run twice.
 */
#include "Contests/ChooseTeamScreen.h"

#include <nlohmann/json.hpp>

#include "Product/KaloServerCommand.h"
#include "Product/ZPProductUserManager.h"
#include "Contests/ContestsMyEntriesScreen.h"
#include "Contests/KaloTeamStats.h"
#include "Foundation/ZPMessages.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "Screens/ZPQuickSpinnerScreen.h"
#include "Widgets/NodeTextLabel.h"

ChooseTeamScreen::ChooseTeamScreen()
{
    cameraTransform = std::make_shared<ZPOpenGLTransformation>(zcore::Rect(0, 0, 0, 1500), 0.0f, 0.0f, false, false);
    baseResourceInfo = new ZPBaseResourceInfo("KaloMenu+V3_ChooseTeam");
    screenLayer = 58.0f;
    passesTouchesThrough = false;
    coversScreensBelow = true;
    unloadOnStop = true;
}

ChooseTeamScreen::~ChooseTeamScreen() = default;

ChooseTeamScreen* ChooseTeamScreen::screen()
{
    return sharedScreen<ChooseTeamScreen>("ChooseTeamScreen");
}

void ChooseTeamScreen::showIfNeeded(std::function<void(bool)> completion)
{
    const ZPProductUserManager* user = ZPProductUserManager::sharedManager();
    if (user->discordID.size() > 4 || user->teamPicked) {
        if (completion)
            completion(true);
        return;
    }
    ChooseTeamScreen* shared = screen();
    shared->completion = std::move(completion);
    shared->showWithTransition(ZPTransitionType::LayDown);
}

void ChooseTeamScreen::didLoadAll()
{
    ZPScreen::didLoadAll();
    const int hidden = getMostJoinedTeamThisMonth();
    int slot = 0;
    // Fills the slots in list order and leaves out the hidden team: hidden 1 gives slots {0, 2},
    // hidden 0 gives {1, 2}. The slot < 2 bound keeps the writes inside the array when hidden
    // matches no index, which gives {0, 1}.
    for (int index = 0; index < 3 && slot < 2; ++index)
        if (index != hidden)
            slotTeams[static_cast<std::size_t>(slot++)] = index;
    for (std::size_t s = 0; s < 2; ++s) {
        const std::string number = std::to_string(s + 1);
        nameNodes[s] = nodeNamed("Team" + number + "Name", true, nullptr);
        patchNodes[s] = nodeNamed("Team" + number + "Patch", true, nullptr);
        const auto team = static_cast<std::size_t>(slotTeams[s]);
        if (const auto label = std::dynamic_pointer_cast<NodeTextLabel>(nameNodes[s]))
            label->setText(KaloTeamConstants::kTeamNames[team]);
        if (patchNodes[s])
            patchNodes[s]->setSprite(KaloTeamConstants::kTeamPatchSprites[team]);
    }
}

bool ChooseTeamScreen::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase>, const NodeActivityData&)
{
    // The slots hold list indexes from 0 while selectTeam takes 1 to 3, hence the + 1. With slots
    // {0, 2}, a tap on the second one sends team 3.
    if (activity == "tappedTeam1")
        selectTeam(slotTeams[0] + 1);
    else if (activity == "tappedTeam2")
        selectTeam(slotTeams[1] + 1);
    else
        return false;
    return true;
}

void ChooseTeamScreen::selectTeam(int team)
{
    ZPQuickSpinnerScreen::addQuickSpinnerScreen();
    KaloServerCommand::joinTeam(
        team,
        [](const nlohmann::json&) {
            ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
            // Built again with the player's team the next time it shows.
            ContestsMyEntriesScreen::screen()->unloadAll();
            ChooseTeamScreen* shared = screen();
            // The member is emptied before the call, so a callback that stores a new completion
            // does not have it wiped afterwards.
            if (auto done = std::exchange(shared->completion, nullptr))
                done(true);
            shared->hideWithTransition(ZPTransitionType::PickUp);
        },
        [](const nlohmann::json&, const std::string& message) {
            ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
            ChooseTeamScreen* shared = screen();
            shared->hideWithTransition(ZPTransitionType::PickUp);
            ZPShowMessage(message, "Error");
            if (auto done = std::exchange(shared->completion, nullptr))
                done(false);
        });
}
