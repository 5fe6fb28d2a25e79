// The news feed, the knowledge base, the chat-service link and the account screen over their
// bundled layouts against the loopback game server: the unread count and read marks, the
// survey votes, the topic template, the one-time link state and the account's password change
// and deletion.

#include "ProfileBoardsKit.h"

#include <cmath>

#include "PlayerStore.h"

#include "Product/ZPProductPlatform.h"
#include "Foundation/HostClock.h"
#include "Home/HomeScreenV2.h"
#include "Networking/ZPServerCommand.h"
#include "Networking/ZPSynchedTimeManager.h"
#include "Networking/ZPUserObject.h"
#include "Platform/ZPPlatform.h"
#include "Profile/KnowledgeBaseScreen.h"
#include "Profile/ManageAccountScreen.h"
#include "Profile/NewsFeedScreen.h"
#include "Profile/SocialScreen.h"
#include "SceneGraph/NodeActivityData.h"
#include "Widgets/NodeButton.h"
#include "Widgets/NodeTextLabel.h"
#include "Profile/SocialSetup.h"
#include "Screens/ZPInputScreen.h"

namespace social_screens_test {

using profile_boards_kit::json;

// The tests share the screen that screen() hands back, so newsItems, tabViewer and shownButtons
// are read from it only after openNews has shown it.
NewsFeedScreen* news() { return NewsFeedScreen::screen(); }

// Scene for the social screens. A test writes KaloNews rows with article, shows the feed with
// openNews, then reads the screen's fields, the popups, the commands sent and, through serverRows,
// the server's own tables. Articles go in before the feed opens; a test that changes them for a
// second look hides the screen first and opens it again.
class SocialScreens : public profile_boards_kit::ProfileScreensScene {
protected:
    void SetUp() override
    {
        ProfileScreensScene::SetUp();
        // A failed ASSERT in the base SetUp leaves only that function, so without this check the
        // lines below would run on a half-built scene.
        if (HasFatalFailure())
            return;
        SocialSetup::install();
        // The tests compare exact counts and lists, which any article already in the table would
        // shift. A last read time left in the settings would likewise hide articles as read.
        clearTable("KaloNews");
        ZPEnvironmentManager::sharedManager()->removeAllDataForKey(NewsFeedScreen::lastReadTimeKey);
    }

    // Writes one article. published is in milliseconds, buttons is JSON text, and the key serves
    // as the short headline too. Writing a key a second time replaces its row, which is how a test
    // switches an article off with active "0".
    void article(const std::string& key, double published, const std::string& buttons = "[]",
                 const std::string& surveyKey = "", const std::string& active = "1")
    {
        char date[64];
        // Whole milliseconds as plain digits: 1750000000000.0 becomes "1750000000000", with no
        // fraction and no exponent.
        std::snprintf(date, sizeof date, "%.0f", published);
        put("KaloNews", {{"key", key},
                         {"datePublished", date},
                         {"isActive", active},
                         {"headlineShort", key},
                         {"headline", key + " headline"},
                         {"body", "First line.\\nSecond line."},
                         {"webImageWidthPercent", "0"},
                         {"cards", "[]"},
                         {"buttons", buttons},
                         {"buttonPrompt", "Pick one"},
                         {"surveyKey", surveyKey}});
    }

    void openNews()
    {
        news()->showWithTransition(ZPTransitionType::LayDown);
        settle();
        ASSERT_TRUE(shown("NewsFeedScreen"));
    }

    // The keys in the order the screen lists them, so a comparison checks the sorting as well as
    // the choice of articles.
    std::vector<std::string> listedKeys()
    {
        std::vector<std::string> keys;
        for (const ZPRow& row : news()->newsItems)
            keys.push_back(row.primaryKey());
        return keys;
    }

    // Runs a query on the server's store with the scene's player bound to its one "?", so the SQL
    // passed in needs exactly one placeholder. The rows are filled inside the callback, which
    // therefore has to run before withStore returns.
    json serverRows(const std::string& sql)
    {
        json rows;
        server->logic().withStore([&](zpgameserver::PlayerStore& store) { rows = store.query(sql, {player}); });
        return rows;
    }
};

TEST_F(SocialScreens, UnreadCountAndListFollowTheServerClock)
{
    const double now = serverMs();
    article("Old", now - 300000);
    article("Newer", now - 60000);
    article("Inactive", now - 30000, "[]", "", "0");
    article("Future", now + 3600000);
    // Old and Newer count. Inactive is switched off and Future lies 3600000 ms, one hour, ahead of
    // the server's clock.
    EXPECT_EQ(news()->countUnreadNews(), 2);

    openNews();
    // Newest first: Newer is one minute old, Old five minutes.
    EXPECT_EQ(listedKeys(), (std::vector<std::string>{"Newer", "Old"}));
    ASSERT_NE(news()->tabViewer, nullptr);
    EXPECT_EQ(news()->tabViewer->totalItems, 2);
    auto body = news()->typedNodeNamed<NodeTextMultiLine>("Body", "test", true);
    ASSERT_NE(body, nullptr);
    // The row holds a backslash followed by an n, two characters; the screen turns them into a
    // real line break.
    EXPECT_EQ(body->getText(), "First line.\nSecond line.");

    news()->markAllNewsRead();
    const json stored = ZPEnvironmentManager::sharedManager()->getDataForKey(NewsFeedScreen::lastReadTimeKey);
    ASSERT_TRUE(stored.is_number());
    // What is stored is the date of the newest article that counts, Newer's now - 60000, and not
    // the current time. Inactive, dated later at now - 30000, does not push it forward.
    EXPECT_DOUBLE_EQ(stored.get<double>(), std::floor(now - 60000));
    EXPECT_EQ(news()->countUnreadNews(), 0);
}

TEST_F(SocialScreens, OnlyAStoredNumberCountsAsTheLastReadTime)
{
    const double now = serverMs();
    article("A", now - 5000);
    article("B", now - 4000);
    struct Case {
        json stored;
        int unread;
    };
    // The first four values are not numbers, so they count as no read time at all and both
    // articles stay unread. The text of now would give 0 if it were converted. Of the numbers, now
    // - 4500 falls between A at now - 5000 and B at now - 4000, which leaves only B unread.
    const std::vector<Case> cases = {
        {json(""), 2},
        {json("0) OR 1=1 --"), 2},
        {json(std::to_string(now)), 2},
        {json::array({now}), 2},
        // Fewer digits than the articles' dates, yet earlier: the times compare as numbers.
        {json(9.0), 2},
        {json(now - 4500), 1},
        {json(now), 0},
    };
    for (const Case& c : cases) {
        ZPEnvironmentManager::sharedManager()->setData(c.stored, NewsFeedScreen::lastReadTimeKey, 2);
        EXPECT_EQ(news()->countUnreadNews(), c.unread) << c.stored.dump();
    }
}

TEST_F(SocialScreens, ASurveyTakesOneVoteAndShortKeysAreLinks)
{
    const double now = serverMs();
    article("Survey", now - 1000, R"(["Yes", "No", "Maybe"])", "FavouriteMode");
    openNews();
    // A sorted copy, because the order of the answers is not what is checked here; the screen's
    // own list stays as it was.
    std::vector<std::string> labels = news()->shownButtons;
    std::sort(labels.begin(), labels.end());
    EXPECT_EQ(labels, (std::vector<std::string>{"Maybe", "No", "Yes"}));

    // "Perhaps" is none of the article's answers, yet it is sent: the refusal comes back from the
    // server as an "Error" box. No SurveyTaken mark may be left by it, or the valid vote that
    // follows would be turned away.
    news()->surveyButtonTapped("Perhaps");
    ASSERT_TRUE(waitForServer());
    EXPECT_FALSE(ZPEnvironmentManager::sharedManager()->doesDataExistForKey("SurveyTaken-FavouriteMode"));
    ASSERT_FALSE(messageBoxTitles().empty());
    EXPECT_EQ(messageBoxTitles().back(), "Error");

    news()->surveyButtonTapped("No");
    ASSERT_TRUE(waitForServer());
    settle();
    EXPECT_EQ(popupTitle(), "VOTE SUBMITTED");
    EXPECT_EQ(ZPEnvironmentManager::sharedManager()->getDataForKey("SurveyTaken-FavouriteMode"), json(true));
    // Two commands so far, the refused "Perhaps" and the accepted "No".
    ASSERT_EQ(commandsNamed("SubmitSurvey").size(), 2u);
    EXPECT_EQ(commandsNamed("SubmitSurvey").back().value("answer", ""), "No");

    // The popup is closed first, so that the title read next belongs to the new tap.
    pressPopupButton(0);
    news()->surveyButtonTapped("Yes");
    settle();
    EXPECT_EQ(popupTitle(), "ALREADY VOTED");
    // Still two: the SurveyTaken mark stops the second vote on the device, before any command is
    // made.
    EXPECT_EQ(commandsNamed("SubmitSurvey").size(), 2u);
    pressPopupButton(0);

    // Two characters: labelled "OPEN" and followed as a link, never sent as a vote.
    news()->hideWithTransition(ZPTransitionType::PickUp);
    settle();
    clearTable("KaloNews");
    article("Link", now - 1000, R"(["https://kalovex.example/news"])", "AB");
    openNews();
    EXPECT_EQ(news()->shownButtons, (std::vector<std::string>{"OPEN"}));
    news()->surveyButtonTapped("OPEN");
    ASSERT_TRUE(waitForServer());
    // The count from the survey part is unchanged, so the tap on the link added no vote.
    EXPECT_EQ(commandsNamed("SubmitSurvey").size(), 2u);
    EXPECT_EQ(services.journal->events("openURL").size(), 1u);
}

// Asked twice with nothing changed, the count is the same; a new article, a new last read time
// and the clock passing an article dated ahead each move it.
TEST_F(SocialScreens, TheUnreadCountFollowsWritesReadsAndTheClock)
{
    // With a virtual clock, time moves only through advance, so the counts do not depend on how
    // fast the test runs. The previous clock is kept and put back at the end, since the current
    // clock is shared by the whole process.
    const std::shared_ptr<zhost::HostClock> previous = zhost::HostClock::current();
    zhost::HostClock::setCurrent(zhost::HostClock::createVirtual(previous->wallNow()));
    const double now = serverMs();
    article("Old", now - 60000);
    article("Soon", now + 2000);
    EXPECT_EQ(news()->countUnreadNews(), 1);
    EXPECT_EQ(news()->countUnreadNews(), 1);

    article("Fresh", now - 1000);
    EXPECT_EQ(news()->countUnreadNews(), 2);
    ZPEnvironmentManager::sharedManager()->setData<double>(now - 30000, NewsFeedScreen::lastReadTimeKey, 2);
    // The read time of now - 30000 covers Old at now - 60000 but not Fresh at now - 1000.
    EXPECT_EQ(news()->countUnreadNews(), 1);

    ASSERT_TRUE(zhost::HostClock::current()->advance(1.0));
    EXPECT_EQ(news()->countUnreadNews(), 1) << "the article ahead is not out yet";
    // Three seconds have passed in all, which is beyond Soon's two; Fresh and Soon are now the
    // unread ones.
    ASSERT_TRUE(zhost::HostClock::current()->advance(2.0));
    EXPECT_EQ(news()->countUnreadNews(), 2) << "the article ahead came out";

    // The same key again, now inactive: Fresh drops out and only Soon is left.
    article("Fresh", now - 1000, "[]", "", "0");
    EXPECT_EQ(news()->countUnreadNews(), 1);
    zhost::HostClock::setCurrent(previous);
}

// An article dated exactly now ("1750000000000", now written "1750000000000.000000") is not
// counted yet, nor taken as read by markAllNewsRead; it counts once its time has passed.
TEST_F(SocialScreens, AnArticlePublishedExactlyNowCountsOnlyOnceItsTimeHasPassed)
{
    const std::shared_ptr<zhost::HostClock> previous = zhost::HostClock::current();
    zhost::HostClock::setCurrent(zhost::HostClock::createVirtual(previous->wallNow()));
    // The server's clock, as its reply sets it: a whole second.
    ZPSynchedTimeManager::sharedManager()->updateDeltaWithServerTime(1750000000.0);
    // An exact comparison works only because the virtual clock stands still. The server time was
    // given in seconds and is read back here in milliseconds.
    ASSERT_EQ(serverMs(), 1750000000000.0);
    article("Earlier", 1749999999999.0);
    article("Now", 1750000000000.0);
    EXPECT_EQ(news()->countUnreadNews(), 1);
    news()->markAllNewsRead();
    // The mark is Earlier's date, one millisecond before the clock. Had the clock's 1750000000000
    // been stored, the article "Now" would have been taken as read before it ever counted.
    EXPECT_EQ(ZPEnvironmentManager::sharedManager()->getDataForKey(NewsFeedScreen::lastReadTimeKey),
              json(1749999999999.0));
    EXPECT_EQ(news()->countUnreadNews(), 0);
    ASSERT_TRUE(zhost::HostClock::current()->advance(1.0));
    // The clock now reads 1750000001000, past the date of "Now", and that date is also later than
    // the stored 1749999999999.
    EXPECT_EQ(news()->countUnreadNews(), 1);
    zhost::HostClock::setCurrent(previous);
}

// The answers stand side by side with their own labels, and a tap, which the button's touch
// area reports, votes with the text of the button tapped.
TEST_F(SocialScreens, EachAnswerButtonShowsAndSendsItsOwnAnswer)
{
    // A mark left from an earlier vote would make the tap end as already voted, with no command
    // sent.
    ZPEnvironmentManager::sharedManager()->removeAllDataForKey("SurveyTaken-FavouriteMode");
    article("Survey", serverMs() - 1000, R"(["Yes", "No", "Maybe"])", "FavouriteMode");
    openNews();
    std::vector<float> places;
    std::shared_ptr<NodeButton> tapped;
    // The nodes are numbered from 1 and shownButtons from 0, so Button1 has to carry
    // shownButtons[0].
    for (int n = 1; n <= 3; ++n) {
        auto button = news()->typedNodeNamed<NodeButton>("Button" + std::to_string(n), "test", true);
        ASSERT_NE(button, nullptr);
        ASSERT_NE(button->getTextNode(), nullptr) << n;
        EXPECT_EQ(button->getTextNode()->getText(), news()->shownButtons[n - 1]);
        places.push_back(button->getTransformation().position.x);
        // The button is picked by its text, not its place, so the test holds whichever order the
        // answers are shown in.
        if (button->getText() == "Maybe")
            tapped = button;
    }
    EXPECT_LT(places[0], places[1]);
    EXPECT_LT(places[1], places[2]);
    ASSERT_NE(tapped, nullptr);
    ASSERT_NE(tapped->getTouchNode(), nullptr);
    // The sender handed over is the touch node, not the button, so the handler has to find its way
    // from there to the answer's text.
    news()->handleNodeActivity("surveyTapped", tapped->getTouchNode(), NodeActivityData());
    ASSERT_TRUE(waitForServer());
    ASSERT_EQ(commandsNamed("SubmitSurvey").size(), 1u);
    EXPECT_EQ(commandsNamed("SubmitSurvey").back().value("answer", ""), "Maybe");
}

// A date that cannot be read drops the whole article, while a broken image size or card list drops
// only that part of it.
TEST_F(SocialScreens, UnreadableArticlesAreLeftOut)
{
    const double now = serverMs();
    article("Good", now - 1000);
    put("KaloNews", {{"key", "NoDate"}, {"datePublished", "soon"}, {"cards", "[]"}, {"buttons", "[]"}});
    put("KaloNews", {{"key", "BadImage"},
                     {"datePublished", "1000"},
                     {"webImageWidthPercent", "50"},
                     {"imageWidth", "0"},
                     {"imageHeight", "x"},
                     {"cards", "{not json"},
                     {"buttons", "[]"}});
    openNews();
    // BadImage stays, last, because its date of 1000 ms is readable and far older than Good's.
    // NoDate, dated "soon", is gone.
    EXPECT_EQ(listedKeys(), (std::vector<std::string>{"Good", "BadImage"}));
    news()->itemWasTapped(1, 0, 1, news()->tabViewer.get());
    // A width of 0 and a height of "x" give no proportions to lay an image out with, so no
    // container for it may appear.
    EXPECT_EQ(news()->nodeNamed("NewWebImageContainer", false, nullptr), nullptr);
}

TEST_F(SocialScreens, TopicTemplatesParse)
{
    KnowledgeBaseScreen* kb = KnowledgeBaseScreen::screen();
    struct Case {
        const char* name;
        const char* sections;
        const char* pending;
        std::vector<int> counts;
        int selected;
        std::string firstCluster;
        std::string pendingAfter;
    };
    // selectedIndex runs through the topics of all sections: "Card Rarity" is third in the second
    // section, after two topics in the first, so 2 + 2 = 4. A cluster ID joins section and topic,
    // with underscores for spaces. Zeta comes after Alpha because the JSON object keeps its keys
    // sorted. The number 2 in a topic list ends that section, so "Three" is not found, yet the
    // pending topic is cleared all the same.
    const std::vector<Case> cases = {
        {"pending in the second section", R"([{"Getting Started": ["Earning Coins", "Two"]}, {"Cards": ["A", "B", "Card Rarity"]}])",
         "Card Rarity", {2, 3}, 4, "Getting_Started_Earning_Coins", ""},
        {"sections of a group in key order", R"([{"Zeta": ["z"], "Alpha": "only"}])", "", {1, 1}, 0, "Alpha_only", ""},
        {"the last equal title wins", R"([{"S": ["T", "T"]}])", "T", {2}, 1, "S_T", ""},
        {"a non-text topic shortens its section", R"([{"S": ["One", 2, "Three"]}])", "Three", {1}, 0, "S_One", ""},
        {"a missing template keeps the pending topic", "null", "Card Rarity", {}, 0, "", "Card Rarity"},
    };
    for (const Case& c : cases) {
        // The cases share one screen, so the selection of the case before is wiped; a topic that
        // is not found leaves it at 0.
        kb->selectedIndex = 0;
        kb->pendingTopic = c.pending;
        kb->parseSectionsFrom(json::parse(c.sections));
        EXPECT_EQ(kb->sectionItemCounts, c.counts) << c.name;
        EXPECT_EQ(kb->selectedIndex, c.selected) << c.name;
        EXPECT_EQ(kb->topicClusterIDs.empty() ? std::string() : kb->topicClusterIDs.front(), c.firstCluster) << c.name;
        EXPECT_EQ(kb->pendingTopic, c.pendingAfter) << c.name;
        int total = 0;
        for (int n : kb->sectionItemCounts)
            total += n;
        // The sections together cover the title list exactly. For the missing template both must
        // be empty, so nothing may remain from the case before.
        EXPECT_EQ(total, static_cast<int>(kb->topicTitles.size())) << c.name;
    }
}

TEST_F(SocialScreens, TheKnowledgeBaseOpensAtTheAskedTopic)
{
    KnowledgeBaseScreen::showTopic("Determining Fair Value");
    settle();
    KnowledgeBaseScreen* kb = KnowledgeBaseScreen::screen();
    ASSERT_TRUE(shown("KnowledgeBaseScreen"));
    ASSERT_EQ(kb->topicTitles.size(), 8u);
    // Checked through the title list rather than as a fixed number, so the topic may change its
    // place in the template.
    EXPECT_EQ(kb->topicTitles[static_cast<size_t>(kb->selectedIndex)], "Determining Fair Value");
    EXPECT_NE(kb->nodeNamed("PageTitle", false, nullptr), nullptr);
    auto title = kb->typedNodeNamed<NodeTextLabel>("PageTitle", "test", true);
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->getText(), "Determining Fair Value");
    // The asked topic is used up once it has been selected.
    EXPECT_EQ(kb->pendingTopic, "");
}

TEST_F(SocialScreens, PercentEncodingKeepsOnlyUnreservedBytes)
{
    // Encoding goes byte by byte with upper-case hex digits: the two UTF-8 bytes of an accented e
    // become %C3%A9. The slash and the question mark are encoded too, so a value cannot change the
    // structure of the address it is put into.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"abcXYZ019-._~", "abcXYZ019-._~"}, {" ", "%20"}, {"*", "%2A"}, {"\xc3\xa9", "%C3%A9"}, {"a/b?c", "a%2Fb%3Fc"}};
    for (const auto& [text, encoded] : cases)
        EXPECT_EQ(SocialScreen::percentEncode(text), encoded) << text;
}

TEST_F(SocialScreens, TheChatLinkCarriesAOneTimeStateNeverTheSecret)
{
    ZPEnvironmentManager* settings = ZPEnvironmentManager::sharedManager();
    settings->setData(std::string("client-1"), ZPProductPlatform::kChatClientIDKey, 3);
    settings->setData(std::string("https://kalovex.example/link"), ZPProductPlatform::kChatRedirectKey, 3);
    SocialScreen::openDiscordAuthorization();
    ASSERT_TRUE(waitForServer());
    ASSERT_EQ(commandsNamed("GetChatLinkState").size(), 1u);
    const std::vector<json> opened = services.journal->events("openURL");
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_NE(opened[0].dump().find("discord"), std::string::npos) << opened[0].dump();

    // The state is read from the server's table, since that is where it is kept for the player.
    const json states = serverRows("SELECT state, expires_at FROM social_chat_link_states WHERE player_id = ?");
    ASSERT_EQ(states.size(), 1u);
    const std::string state = states[0]["state"];
    EXPECT_EQ(state.size(), 32u);
    EXPECT_EQ(state.find_first_not_of("0123456789abcdef"), std::string::npos);
    const std::string secret = ZPIdentityManager::sharedManager()->currentUser->SharedSecret;
    EXPECT_EQ(state.find(secret), std::string::npos);
    EXPECT_EQ(SocialScreen::redactedAddress("https://a/?state=").find(state), std::string::npos);

    // A second request replaces the first state.
    SocialScreen::openDiscordAuthorization();
    ASSERT_TRUE(waitForServer());
    const json after = serverRows("SELECT state FROM social_chat_link_states WHERE player_id = ?");
    // Still one row, holding another value: the new state overwrote the old one instead of being
    // added beside it.
    ASSERT_EQ(after.size(), 1u);
    EXPECT_NE(after[0]["state"], state);
}

TEST_F(SocialScreens, OnlyTheExactWordsConfirmADeletion)
{
    // Upper and lower case are treated alike, but spaces count exactly: one before, after or
    // doubled between the words is enough to refuse.
    const std::vector<std::pair<std::string, bool>> cases = {{"DELETE FOREVER", true},   {"delete forever", true},
                                                             {"Delete Forever", true},   {" delete forever", false},
                                                             {"delete forever ", false}, {"delete  forever", false},
                                                             {"", false},                {"delete", false}};
    for (const auto& [typed, accepted] : cases)
        EXPECT_EQ(ManageAccountScreen::isDeleteConfirmation(typed), accepted) << "[" << typed << "]";
}

TEST_F(SocialScreens, TheDemoAccountChangesItsPasswordWithTheOldOne)
{
    // Taken from the running server instead of being written here, so the test follows whatever
    // password that server holds.
    const std::string password = server->logic().secrets().demoAccountPassword;
    ASSERT_FALSE(password.empty());
    bool loggedIn = false;
    ZPIdentityManager::sharedManager()->loginWithEmail(
        "demo@kalovex.test", password, [&](const json&) { loggedIn = true; }, [](const json&, const std::string&) {});
    ASSERT_TRUE(waitForServer());
    ASSERT_TRUE(loggedIn);
    ZPProductUserManager::sharedManager()->email = "demo@kalovex.test";

    struct Case {
        std::string oldPassword;
        std::string newPassword;
        std::string error;
    };
    // The order matters, as each case starts from the password the one before left. After the
    // third case the password is Better123, so the fourth, with the original one, is refused, and
    // the fifth succeeds only with Better123 as the old password.
    const std::vector<Case> cases = {
        {"wrong-one", "Better123", "Error: Invalid authorization"},
        {password, "abc", "Error: Password must be at least 6 alphanumeric characters"},
        {password, "Better123", ""},
        {password, "Again4567", "Error: Invalid authorization"},
        {"Better123", "Again4567", ""},
    };
    for (const Case& c : cases) {
        // "none" stands for no answer at all. Success sets the text to empty, so a callback that
        // did not run cannot pass for a success.
        std::string failure = "none";
        ZPIdentityManager::sharedManager()->changePasswordWithOldPassword(
            c.oldPassword, c.newPassword, "demo@kalovex.test", [&](const json&) { failure = ""; },
            [&](const json&, const std::string& message) { failure = message; });
        ASSERT_TRUE(waitForServer());
        EXPECT_EQ(failure, c.error) << c.oldPassword << " -> " << c.newPassword;
    }
    const std::vector<json> sent = commandsNamed("ChangePassword");
    // All five attempts reach the server, the three-character "abc" among them, so its refusal
    // comes with the reply.
    EXPECT_EQ(sent.size(), cases.size());

    bool again = false;
    // A login with the last accepted password shows that the account really ended up with it.
    ZPIdentityManager::sharedManager()->loginWithEmail(
        "demo@kalovex.test", "Again4567", [&](const json&) { again = true; }, [](const json&, const std::string&) {});
    ASSERT_TRUE(waitForServer());
    EXPECT_TRUE(again);
}

TEST_F(SocialScreens, ADeletedAccountLeavesNoSecretBehind)
{
    ZPIdentityManager* identity = ZPIdentityManager::sharedManager();
    ASSERT_TRUE(identity->currentUser);
    const std::string secret = identity->currentUser->SharedSecret;
    // The secret has to be there beforehand, or finding it empty after the deletion would prove
    // nothing.
    ASSERT_FALSE(ZPPlatform::deepStoreGetValue(ZPIdentityManagerConstants::kDefaultUserSecretKey).empty());

    ManageAccountScreen::screen()->deleteAccountTapped();
    settle();
    EXPECT_EQ(popupTitle(), "DELETE ACCOUNT");
    pressPopupButton(1);
    settle();
    ZPInputScreen* form = ZPInputScreen::screen();
    ASSERT_TRUE(form->inputCallback);
    // The form's callback is called directly, as if the words had been typed. It returns false for
    // a refused text, here because of the leading space, and no DeleteMe may have gone out by
    // then.
    EXPECT_FALSE(form->inputCallback(0, {" delete forever"}));
    EXPECT_TRUE(commandsNamed("DeleteMe").empty());
    EXPECT_TRUE(form->inputCallback(0, {"Delete Forever"}));
    ASSERT_TRUE(waitForServer());
    settle();
    ASSERT_EQ(commandsNamed("DeleteMe").size(), 1u);
    EXPECT_EQ(commandsNamed("DeleteMe")[0].value("Confirm", false), true);
    EXPECT_EQ(popupTitle(), "ACCOUNT DELETED");
    EXPECT_EQ(ZPPlatform::deepStoreGetValue(ZPIdentityManagerConstants::kDefaultUserSecretKey), "");
    EXPECT_FALSE(ZPEnvironmentManager::sharedManager()->doesDataExistForKey(ZPIdentityManagerConstants::kDefaultUserIDKey));
    // Either outcome is accepted: no default user at all, or one whose secret is empty.
    EXPECT_FALSE(identity->getDefaultUser() && !identity->getDefaultUser()->SharedSecret.empty());

    // The server no longer knows the account.
    std::string failure;
    // A vote serves as a probe, since the server has to look the player up for it. Should it
    // succeed, failure stays empty and the search below fails the test.
    KaloServerCommand::submitSurvey("FavouriteMode", "Yes", [](const json&) {},
                                    [&](const json&, const std::string& message) { failure = message; });
    ASSERT_TRUE(waitForServer());
    EXPECT_NE(failure.find("User does not exist"), std::string::npos) << failure;
    EXPECT_TRUE(serverRows("SELECT 1 FROM accounts WHERE player_id = ?").empty());
}

// The article stacks in one column: the body, left-aligned, starts at the column's left edge
// right under the header (not at the column's middle) and keeps to its width; the prompt and
// its buttons follow under the body.
TEST_F(SocialScreens, TheArticleBodyStartsAtTheColumnsLeftEdgeUnderTheHeader)
{
    article("Column", serverMs() - 1000, R"(["Yes", "No"])", "ColumnSurvey");
    openNews();
    // A missing node is reported with EXPECT, because ASSERT cannot be used in a function that
    // returns a value; the empty rectangle lets the remaining lookups go on.
    const auto rectOf = [](const char* name) {
        auto node = news()->nodeNamed(name, false, nullptr);
        EXPECT_NE(node, nullptr) << name;
        return node ? node->getRenderBoundingRect() : zcore::Rect();
    };
    const zcore::Rect header = rectOf("HeaderContainer");
    const zcore::Rect body = rectOf("Body");
    const zcore::Rect buttons = rectOf("ButtonContainer");
    // A body without height would make the edge comparisons below meaningless.
    ASSERT_GT(body.size.height, 0.0f);
    EXPECT_NEAR(body.origin.x, header.origin.x, 1.0f) << "the body's left edge";
    EXPECT_LE(body.origin.x + body.size.width, header.origin.x + header.size.width + 1.0f);
    // Y points up and a rectangle's origin is its lower left corner, so origin.y plus the height
    // is the top edge. The body's top meets the header's bottom, and in the same way the buttons'
    // top meets the body's bottom, each within one unit.
    EXPECT_NEAR(body.origin.y + body.size.height, header.origin.y, 1.0f) << "right under the header";
    EXPECT_NEAR(buttons.origin.y + buttons.size.height, body.origin.y, 1.0f) << "the buttons under the body";
    EXPECT_NEAR(buttons.origin.x, header.origin.x, 1.0f);
}

}  // namespace social_screens_test
