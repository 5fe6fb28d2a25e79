/*
 * Fills the function hooks of the clan and store screens with the clan emblem screens and nodes,
 * so those callers depend on std::function-style links and never on these classes. Each link is a
 * plain assignment, so running it again sets the same targets.
 */
#include "ClanEmblems/ClanEmblemsSetup.h"

#include "ClanEmblems/ClanRewardsScreen.h"
#include "ClanEmblems/ClanStoreScreen.h"
#include "ClanEmblems/EmblemEditorScreen.h"
#include "ClanEmblems/EmblemUpgradeBuyScreen.h"
#include "ClanEmblems/NodeEmblem.h"
#include "Clans/ClanEmblemLinks.h"
#include "Clans/ClanMenuBar.h"
#include "Clans/CreateClanScreen.h"
#include "Store/CollectableStoreScreen.h"

void ClanEmblemsSetup::install()
{
    ClanEmblemLinks& emblems = clanEmblemLinks();
    // Returns false when the node is null or no NodeEmblem, so the caller learns that no layers
    // were set.
    emblems.setEmblemLayers = [](const std::shared_ptr<NodeBase>& node, const std::vector<std::string>& keys) {
        const auto emblem = std::dynamic_pointer_cast<NodeEmblem>(node);
        if (emblem)
            emblem->setEmblemLayers(keys);
        return emblem != nullptr;
    };
    emblems.showClanStore = &ClanStoreScreen::showClanStore;
    ClanMenuBar::links().rewardsScreen = [] { return static_cast<ZPScreen*>(ClanRewardsScreen::screen()); };
    ClanMenuBar::links().hasUnclaimedReward = &ClanRewardsScreen::hasUnclaimedReward;
    CreateClanLinks& form = CreateClanScreen::links();
    form.editEmblem = &EmblemEditorScreen::startWithImages;
    form.editEmblemForNewClan = &EmblemEditorScreen::startWithImagesForNewClan;
    EmblemUpgradeBuyScreen::links().collectableStoreScreen = [] {
        return static_cast<ZPScreen*>(CollectableStoreScreen::screen());
    };
    // The screen handed in is ignored; the shared store screen is the one scrolled.
    EmblemUpgradeBuyScreen::links().scrollToLastSection = [](ZPScreen*) {
        CollectableStoreScreen::screen()->scrollToLastSection();
    };
}
