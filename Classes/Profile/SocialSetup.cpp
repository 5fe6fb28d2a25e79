/*
 * Connects buttons and counters of other screens to the news, knowledge base, account and chat
 * code by assigning their link functions. The lambdas look up their target screen when they are
 * called, so install itself shows nothing and asks for none of those screens.
 */
#include "Profile/SocialSetup.h"

#include <string>

#include "Collection/CollectionScreen.h"
#include "Contests/ContestsLinks.h"
#include "Home/AppSettingsScreen.h"
#include "Home/HomeScreenV2.h"
#include "Profile/KnowledgeBaseScreen.h"
#include "Profile/ManageAccountScreen.h"
#include "Profile/NewsFeedScreen.h"
#include "Profile/SocialBonusScreen.h"
#include "Profile/SocialScreen.h"
#include "Trading/TradingSeams.h"

void SocialSetup::install()
{
    // This must be a reference, as with settings below: on a copy the assignments would be lost.
    HomeLinks& home = HomeScreenV2::links();
    home.countUnreadNews = [] { return NewsFeedScreen::screen()->countUnreadNews(); };
    home.markAllNewsRead = [] { NewsFeedScreen::screen()->markAllNewsRead(); };
    home.showNews = [] { NewsFeedScreen::screen()->showWithTransition(ZPTransitionType::LayDown); };
    home.showKnowledgeBase = [] { KnowledgeBaseScreen::showTopic(""); };

    const auto showTopic = [](const std::string& topic) { KnowledgeBaseScreen::showTopic(topic); };
    CollectionScreen::links().showKnowledgeBase = showTopic;
    TradingSeams::links().showKnowledgeBase = showTopic;
    TradingSeams::links().genericDiscordButtonTapped = [](const std::string& link) {
        SocialScreen::genericDiscordButtonTapped(link);
    };
    // The contests button goes through the same team and link steps as the others, but with the
    // fixed channel link.
    contestsLinks().openContestChannel = [] { SocialScreen::genericDiscordButtonTapped(SocialScreen::kChannelLink); };

    AppSettingsLinks& settings = AppSettingsScreen::links();
    settings.showManageAccount = [] { ManageAccountScreen::screen()->showWithTransition(ZPTransitionType::LayDown); };
    // Calls the account screen's own handler directly, without showing that screen from here.
    settings.deleteAccount = [] { ManageAccountScreen::screen()->deleteAccountTapped(); };
    settings.openDiscordLink = [](const std::string& key) { SocialScreen::genericDiscordButtonTapped(key); };
    settings.openDiscordAuthorization = [] { SocialScreen::openDiscordAuthorization(); };
    SocialBonusScreen::discordLink() = [](const std::string& key) { SocialScreen::genericDiscordButtonTapped(key); };
}
