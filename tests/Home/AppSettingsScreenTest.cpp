// The settings screen over its bundled layout on the headless surface, with the game's own
// command queue against the loopback game server: the volumes and their save, the labels and
// buttons a load sets, the account form's checks and the server's answers, the reload of the
// local store and the debug-data mail through the host's outbox.
#include "../Home/AppSettingsKit.h"

#include <sqlite3.h>

#include <filesystem>

#include "../ObjectStore/ResourcePackageTestKit.h"
#include "MailParts.h"
#include "Product/ZPProductUserManager.h"
#include "Audio/ZPAudioManager.h"
#include "Contests/ChooseTeamScreen.h"
#include "Home/AppSettingsScreen.h"
#include "Profile/SocialFriendsSetup.h"
#include "Profile/SocialSetup.h"
#include "Networking/ZPIdentityManager.h"
#include "Networking/ZPUserObject.h"
#include "ObjectStore/ZPFileManager.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Platform/Host/HostShell.h"
#include "Platform/ZPEnvironmentManager.h"
#include "Platform/ZPLifecycleManager.h"
#include "Platform/ZPPlatform.h"
#include "Screens/ZPEasyPopupScreen.h"
#include "Screens/ZPInputScreen.h"
#include "TextCount.h"
#include "Widgets/NodeSlider.h"
#include "Widgets/NodeTextLabel.h"

namespace app_settings_screen_test {

using json = nlohmann::json;
namespace fs = std::filesystem;

// Works the settings screen from outside: activity() sends it named events, pressInput() answers
// the form it opens, and the messages, labels, journal and link slots show what came of it.
// Requests to the game server pass through the command queue, so a test that expects a reply calls
// waitForQueue() before looking, while settle() serves for screens that appear or close. Messages,
// form and popup are shared by all cases of a test, which is why the table loops clear or hide
// them so that one case can't answer for the next.
class AppSettingsScreenTest : public app_settings_kit::AppSettingsFixture {
protected:

    // A null value is sent as empty activity data, so leaving the argument out and passing null
    // come to the same. A 0.0f is a number and not null, so the volume cases with zero do send
    // their value.
    static bool activity(ZPScreen& screen, const std::string& name, const json& value = json())
    {
        return screen.handleNodeActivity(name, nullptr,
                                         value.is_null() ? NodeActivityData() : NodeActivityData::ofJSON(value));
    }

    static std::string textOf(ZPScreen& screen, const std::string& nodeName)
    {
        // The cast also gives null for a node that is no text label. Either way a marker with the
        // node's name is returned, and the failed comparison then says which label was not found.
        auto label = std::dynamic_pointer_cast<NodeTextLabel>(screen.nodeNamed(nodeName, false, nullptr));
        return label ? label->getText() : "<missing " + nodeName + ">";
    }

    // The title and message of the last message shown; "" when none was.
    std::string lastMessage() const
    {
        if (services.messageBox->shown.empty())
            return "";
        const auto& last = services.messageBox->shown.back();
        // A missing title or text counts as empty, so a message with neither gives ": ", which
        // still differs from the "" for no message at all.
        return last.title.value_or("") + ": " + last.message.value_or("");
    }

    // Presses a button of the input form, as its callback hears it; true when the form closes.
    static bool pressInput(int button, std::vector<std::string> values)
    {
        // The values stand in field order: address and password for the account form, a single
        // text for the reload and referral forms.
        return ZPInputScreen::screen()->inputCallback(button, std::move(values));
    }

    // If the queue doesn't become idle, the ASSERT ends only this helper; the failure is recorded
    // and the calling test goes on.
    void waitForQueue() { ASSERT_TRUE(waitUntilIdle()); }
};

TEST_F(AppSettingsScreenTest, LoadingShowsTheLiveVolumesProfileAndVersionAndTheButtonsThePlayerMayUse)
{
    struct Case {
        const char* name;
        bool canRefer;
        const char* discordID;
        bool referShown;
        bool relinkShown;
    };
    // The two IDs lie on either side of a length limit: with five characters the relink button is
    // shown, with four it is not.
    const std::vector<Case> cases = {
        {"in the referral window, a linked chat account", true, "12345", true, true},
        {"after the referral window, a short chat ID", false, "1234", false, false},
    };
    ZPAudioManager* audio = ZPAudioManager::sharedManager();
    // The soundtrack plays from start-up on; the audio engine drops a volume set before any sound.
    audio->setBackgroundMusicVolume(0.5f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The two volumes differ from each other and from the 0.5 set before, so a slider that
        // shows the wrong one or an old one is noticed.
        audio->setBackgroundMusicVolume(0.3f);
        audio->setEffectsVolume(0.6f);
        // The slot and the chat ID have to be in place before the screen is shown, because loading
        // decides which buttons appear. The slot refers to this round's case, so it is filled anew
        // each time.
        AppSettingsScreen::links().canEnterReferralCode = [&c] { return c.canRefer; };
        ZPProductUserManager::sharedManager()->discordID = c.discordID;
        AppSettingsScreen* settings = showSettings();
        ASSERT_TRUE(settings->musicVolumeSlider && settings->effectsVolumeSlider);
        EXPECT_FLOAT_EQ(settings->musicVolumeSlider->getCurrentStatus(), 0.3f);
        EXPECT_FLOAT_EQ(settings->effectsVolumeSlider->getCurrentStatus(), 0.6f);
        EXPECT_EQ(textOf(*settings, "ProfileIDLabel"), "Profile ID: " + ZPIdentityManager::sharedManager()->profileID());
        EXPECT_EQ(textOf(*settings, "VersionLabel"), "Version: " + ZPPlatform::getVersionAndBuildString());
        // The two buttons disappear in different ways. The referral button is gone from the tree,
        // so looking it up gives null; the relink button must still be found and only has its
        // rendering switched off.
        EXPECT_EQ(settings->nodeNamed("ReferButton", false, nullptr) != nullptr, c.referShown);
        std::shared_ptr<NodeBase> relink = settings->nodeNamed("ReauthorizeDiscordButton", false, nullptr);
        ASSERT_TRUE(relink);
        EXPECT_EQ(relink->getRenderEnabled(), c.relinkShown);
        // Leaves the screen, so that the next case goes through a new showing with its own values.
        activity(*settings, "backButtonTapped");
        settle();
        EXPECT_FALSE(shown("AppSettingsScreen"));
    }
}

TEST_F(AppSettingsScreenTest, SlidersSetTheVolumesAtOnceAndEitherCloseSavesThemToDisk)
{
    ZPAudioManager* audio = ZPAudioManager::sharedManager();
    struct Case {
        const char* activity;
        float sent;
        float music;
        float effects;
    };
    audio->setBackgroundMusicVolume(0.5f);
    audio->setEffectsVolume(0.5f);
    // The rows build on each other: the volume a row doesn't touch is the one left by the rows
    // before, so their order matters. Music may go down to 0, but effects sent as 0 become 0.05.
    // That is no lower limit, since 0.01 passes unchanged; only the zero is replaced.
    const std::vector<Case> cases = {
        {"setMusicVolumeWithValue", 0.0f, 0.0f, 0.5f},
        {"setMusicVolumeWithValue", 0.8f, 0.8f, 0.5f},
        {"setSoundEffectsVolumeWithValue", 0.0f, 0.8f, 0.05f},
        {"setSoundEffectsVolumeWithValue", 0.01f, 0.8f, 0.01f},
        {"setSoundEffectsVolumeWithValue", 0.7f, 0.8f, 0.7f},
    };
    AppSettingsScreen* settings = showSettings();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.activity) + " " + std::to_string(c.sent));
        EXPECT_TRUE(activity(*settings, c.activity, c.sent));
        EXPECT_FLOAT_EQ(audio->getBackgroundMusicVolume(), c.music);
        EXPECT_FLOAT_EQ(audio->getEffectsVolume(), c.effects);
    }
    // A value that is no number changes nothing.
    EXPECT_TRUE(activity(*settings, "setMusicVolumeWithValue", "loud"));
    EXPECT_FLOAT_EQ(audio->getBackgroundMusicVolume(), 0.8f);

    for (const char* close : {"doneTapped", "backButtonTapped"}) {
        SCOPED_TRACE(close);
        settings = showSettings();
        // Each way of closing gets its own music volume, 0.25 and then 0.4. With one value for
        // both, the second round would pass on what the first had saved.
        const float music = std::string(close) == "doneTapped" ? 0.25f : 0.4f;
        activity(*settings, "setMusicVolumeWithValue", music);
        EXPECT_TRUE(activity(*settings, close));
        settle();
        EXPECT_FALSE(shown("AppSettingsScreen"));
        // A fresh environment store reads what the close wrote to disk.
        EXPECT_FLOAT_EQ(ZPEnvironmentManager().getValueForKey<float>("ZP_Volume_Background_Music", -1.0f), music);
        // Nobody touches the effects in this loop, so 0.7 is what the last row of the table left,
        // and it has to be saved along with the music. A -1 would mean that the key was not found.
        EXPECT_FLOAT_EQ(ZPEnvironmentManager().getValueForKey<float>("ZP_Volume_Sound_Effects", -1.0f), 0.7f);
    }
    // False is the answer to an unknown name. A known name with a useless value, like "loud"
    // above, still counts as handled.
    EXPECT_FALSE(activity(*AppSettingsScreen::screen(), "noSuchActivity"));
}

TEST_F(AppSettingsScreenTest, TheAccountFormChecksItsFieldsAndStaysOpenWhereThePlayerMustTryAgain)
{
    struct Case {
        const char* name;
        int button;
        std::vector<std::string> values;
        bool closes;
        const char* message;  // "" when none is shown
    };
    const std::vector<Case> cases = {
        {"register, 4-character address", 0, {"a@b.", "Secret42"}, false,
         "Missing Data: You need to enter a valid email address and valid password that is 6 characters or greater."},
        {"register, 5-character password", 0, {"a@b.c", "Secre"}, false,
         "Missing Data: You need to enter a valid email address and valid password that is 6 characters or greater."},
        {"login, empty password", 1, {"a@b.c", ""}, false, "Error: You must provide a vaild email address and password."},
        {"forgotten password, no address", 2, {"", ""}, false, "Email Required: Please enter an email address first."},
        {"back", -1, {"", ""}, true, ""},
        {"delete", 3, {"", ""}, true, ""},
    };
    AppSettingsScreen* settings = showSettings();
    int deletes = 0;
    // Counts over the whole table. Only the delete row may raise it, hence the 1 expected after
    // the loop.
    AppSettingsScreen::links().deleteAccount = [&deletes] { ++deletes; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        services.messageBox->shown.clear();
        EXPECT_TRUE(activity(*settings, "accountsTapped"));
        settle();
        ASSERT_TRUE(shown("ZPInputScreen"));
        EXPECT_EQ(ZPInputScreen::screen()->title, "REGISTER OR LOGIN");
        EXPECT_EQ(ZPInputScreen::screen()->buttonTexts,
                  (std::vector<std::string>{"REGISTER", "LOGIN", "FORGOT PASSWORD", "DELETE"}));
        EXPECT_EQ(pressInput(c.button, c.values), c.closes);
        EXPECT_EQ(lastMessage(), c.message);
        // The rows end differently, four with the form still open and two with it closed. Hiding
        // it here gives each next row the same start.
        ZPInputScreen::screen()->hide();
        settle();
    }
    EXPECT_EQ(deletes, 1);
    // Nothing of it reached the server.
    for (const auto& body : server.logic().requestBodies())
        EXPECT_EQ(body.find("AuthenticateUser"), std::string::npos);

    // A player with an address goes to the account screen instead.
    int accountScreens = 0;
    AppSettingsScreen::links().showManageAccount = [&accountScreens] { ++accountScreens; };
    // Comes after the table on purpose: once the player has an address, the accounts button no
    // longer opens the form that the rows above need.
    setUserData(json::parse(R"({"email": "player@example.test"})"));
    ASSERT_TRUE(ZPProductUserManager::sharedManager()->hasEmail());
    activity(*settings, "accountsTapped");
    settle();
    EXPECT_EQ(accountScreens, 1);
    EXPECT_FALSE(shown("ZPInputScreen"));
}

TEST_F(AppSettingsScreenTest, TheServerDecidesRegistrationAndLogInAndNoPasswordReachesTheLog)
{
    AppSettingsScreen* settings = showSettings();
    ZPIdentityManager* identity = ZPIdentityManager::sharedManager();
    // Taken from the server instead of being written out, so that the log-in and the search of the
    // log at the end use the same value.
    const std::string demoPassword = server.logic().secrets().demoAccountPassword;
    const std::string firstUser = identity->currentUser->UserID;
    // Everything that handles a password happens inside the capture; the search of the log has to
    // wait until it has ended.
    const std::string log = zptest::capturedStdout([&] {
        // Registering: a new address, then the demo account's (taken).
        activity(*settings, "accountsTapped");
        // Registering closes the form at once, before the server has answered. Logging in, further
        // down, returns false instead and keeps the form up until the reply.
        EXPECT_TRUE(pressInput(0, {"new@example.test", "Fresh1234x"}));
        waitForQueue();
        EXPECT_EQ(lastMessage(), "Check Your Email: Your registration will not be complete until you click the link "
                                 "sent to new@example.test, so we can verify that you own this email account. (You "
                                 "may need to add support@kalovex.example to your spam filter's whitelist.)");
        activity(*settings, "accountsTapped");
        EXPECT_TRUE(pressInput(0, {"demo@kalovex.test", "Other1234x"}));
        waitForQueue();
        // The repeated word comes from joining the parts: the title is "Registration Error", and
        // the message itself begins with "Error: ".
        EXPECT_EQ(lastMessage(), "Registration Error: Error: Email already registered");

        // A refused log-in: the spinner goes, the form stays for another try.
        activity(*settings, "accountsTapped");
        settle();
        EXPECT_FALSE(pressInput(1, {"demo@kalovex.test", "Wrong1234x"}));
        // Counted before the queue is waited for, while the request is still under way. The
        // spinner must be gone after the refusal as well as after the success.
        EXPECT_EQ(spinnerCount(), 1);
        waitForQueue();
        EXPECT_EQ(spinnerCount(), 0);
        EXPECT_EQ(lastMessage(), "Error: Error: Invalid email or password");
        EXPECT_TRUE(shown("ZPInputScreen"));
        // A refusal must leave the player as he was. These two checks also give the later ones
        // their meaning: the changed user and the requested reset can then only come from the
        // second log-in.
        EXPECT_EQ(identity->currentUser->UserID, firstUser);
        EXPECT_FALSE(ZPLifecycleManager::sharedManager()->resetRequested);

        // The demo account: the reply makes it current and a reset starts the game again with it.
        EXPECT_FALSE(pressInput(1, {"demo@kalovex.test", demoPassword}));
        waitForQueue();
        EXPECT_EQ(spinnerCount(), 0);
        EXPECT_NE(identity->currentUser->UserID, firstUser);
        EXPECT_TRUE(ZPLifecycleManager::sharedManager()->resetRequested);
    });
    // All four passwords typed above are looked for, whether the server accepted them or not. The
    // failure text names none of them, so the test's own output doesn't give one away.
    for (const std::string& password : {std::string("Fresh1234x"), std::string("Other1234x"),
                                        std::string("Wrong1234x"), demoPassword})
        EXPECT_EQ(log.find(password), std::string::npos) << "a password was logged";
}

TEST_F(AppSettingsScreenTest, PasswordRecoveryAsksFirstAndShowsTheServersAnswer)
{
    AppSettingsScreen* settings = showSettings();
    struct Case {
        const char* email;
        int button;  // of "FORGOTTEN PASSWORD?"
        const char* message;
    };
    // The last row repeats the known address but answers the question with button 1. No message
    // may follow, which shows that the request depends on the answer and not on the address.
    const std::vector<Case> cases = {
        {"demo@kalovex.test", 0,
         "Email Sent: An email has been sent to demo@kalovex.test. Please check your spam folder if you are unable "
         "to find it."},
        {"nobody@example.test", 0, "Error: Error: No account for that email"},
        {"demo@kalovex.test", 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.email) + " " + std::to_string(c.button));
        services.messageBox->shown.clear();
        activity(*settings, "accountsTapped");
        settle();
        // With an address this button closes the form and goes on to the question. Without one, as
        // in the account form's test, the form stays open with a message.
        EXPECT_TRUE(pressInput(2, {c.email, ""}));
        settle();
        ASSERT_TRUE(shown("ZPEasyPopupScreen"));
        ZPEasyPopupScreen::screen()->buttonCallback(c.button);
        // The declined row needs the wait too: without it, an empty message could just mean that a
        // reply was still on its way.
        waitForQueue();
        EXPECT_EQ(lastMessage(), c.message);
        ZPEasyPopupScreen::screen()->hide();
        settle();
    }
}

TEST_F(AppSettingsScreenTest, ReloadRunsOnlyForTheExactWordsAndThenRebuildsTheStoreAtTheReset)
{
    AppSettingsScreen* settings = showSettings();
    ZPLifecycleManager* lifecycle = ZPLifecycleManager::sharedManager();
    struct Case {
        const char* typed;
        bool reloads;
    };
    // Upper and lower case are treated alike, but blanks are not: one in front or a second one in
    // the middle aborts. An accepted row has to come last, because the part after the loop runs
    // the reset block which that row leaves behind.
    const std::vector<Case> cases = {{" reload data", false}, {"reload  data", false}, {"", false},
                                     {"Reload Data", true},   {"RELOAD DATA", true},    {"reload data", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.typed + "\"");
        services.messageBox->shown.clear();
        // Flag and block are both emptied for each row. An accepted row leaves them set, and the
        // next one would then pass without doing anything.
        lifecycle->resetRequested = false;
        lifecycle->resetBlock = nullptr;
        EXPECT_TRUE(activity(*settings, "reloadDataTapped"));
        settle();
        ASSERT_TRUE(shown("ZPEasyPopupScreen"));
        // Button 1 leads on to the typed confirmation. Button 2 of the same popup, used in the
        // mail test, leads to the debug data instead.
        ZPEasyPopupScreen::screen()->buttonCallback(1);
        settle();
        ASSERT_TRUE(shown("ZPInputScreen"));
        EXPECT_EQ(ZPInputScreen::screen()->title, "TYPE \"RELOAD DATA\" TO RELOAD");
        // The form closes for a refused text as well, so the difference has to be read from the
        // flag, the block and the message.
        EXPECT_TRUE(pressInput(0, {c.typed}));
        EXPECT_EQ(lifecycle->resetRequested, c.reloads);
        EXPECT_EQ(static_cast<bool>(lifecycle->resetBlock), c.reloads);
        EXPECT_EQ(lastMessage(), c.reloads ? "" : "ABORTED: You did not type \"Reload Data\". Aborting");
        ZPInputScreen::screen()->hide();
        settle();
    }

    // The block the reset runs: the local store is made again, without the player's rows.
    ZPZephrinObjectManager* store = ZPZephrinObjectManager::sharedManager();
    ASSERT_TRUE(store->setRowValue(ZPRow("KaloOwnedItems", {{"key", "Player-Item"}, {"name", "x"}})));
    // Makes sure the row really is there, so that the 0 at the end is the work of the block and
    // not of a store that never held it.
    ASSERT_GE(store->itemCountForType("KaloOwnedItems"), 1);
    ASSERT_TRUE(lifecycle->resetBlock);
    // The test calls the block itself, since so far the reset has only been requested. The store
    // is counted again only after the wait for its initialisation.
    lifecycle->resetBlock();
    ASSERT_TRUE(zptest::packagetest::waitForInitialized());
    EXPECT_EQ(store->itemCountForType("KaloOwnedItems"), 0);
}

TEST_F(AppSettingsScreenTest, TheDebugDataMailCarriesTheWholeStoreAndLeavesNoCopyBehind)
{
    const std::string outbox = zptest::freshFolder("settings-outbox");
    struct Case {
        const char* name;
        bool outboxOn;
    };
    for (const Case& c : {Case{"mail goes to the outbox", true}, Case{"no mail can be sent", false}}) {
        SCOPED_TRACE(c.name);
        zhost::HostShell::Config config;
        config.mailOutbox = c.outboxOn;
        config.outboxFolder = outbox;
        config.interactive = false;
        zhost::installForTest({.mailComposer = std::make_shared<zhost::HostShell>(config)});
        // Emptied in each round, so that the second finds no mail entry left over from the first
        // and its single refusal is its own.
        services.journal->entries.clear();

        AppSettingsScreen* settings = showSettings();
        activity(*settings, "reloadDataTapped");
        settle();
        // Two popups follow each other on the same shared screen: button 2 of the first picks the
        // debug data, and button 1 of the second starts the mail. The settle() between them lets
        // the second one appear.
        ZPEasyPopupScreen::screen()->buttonCallback(2);
        settle();
        ASSERT_TRUE(shown("ZPEasyPopupScreen"));
        ZPEasyPopupScreen::screen()->buttonCallback(1);

        const std::string copy = ZPFileManager::getStoragePathForFile(AppSettingsConstants::kDebugDataFile);
        // Checked before the two rounds part ways, so the copy of the store has to be gone whether
        // the mail was written or refused.
        EXPECT_FALSE(fs::exists(copy)) << "the store copy stayed behind";
        const std::vector<json> mails = services.journal->events("mail");
        if (!c.outboxOn) {
            EXPECT_TRUE(mails.empty());
            EXPECT_EQ(services.journal->events("mail.refused").size(), 1u);
            continue;
        }
        ASSERT_EQ(mails.size(), 1u);
        EXPECT_EQ(mails[0]["to"], AppSettingsConstants::kSupportEmail);
        EXPECT_EQ(mails[0]["subject"], "User Account Problems");
        EXPECT_EQ(mails[0]["attachment"], "debuginfo.dat");
        // The journal entry gives the path of the written mail, and both the text and the
        // attachment are taken from that file.
        const std::string eml = zptest::readFile(mails[0]["file"].get<std::string>());
        const std::shared_ptr<ZPUserObject> user = ZPIdentityManager::sharedManager()->currentUser;
        ASSERT_TRUE(user);
        EXPECT_EQ(app_settings_kit::mailPart(eml, "Content-Type: text/plain"),
                  "ADD YOUR PROBLEM DESCRIPTION HERE\n\n Account:" + user->UserID);
        // The attachment is a database that opens and holds the store's tables.
        const std::string bytes = app_settings_kit::mailPart(eml, "filename=\"debuginfo.dat\"");
        // SQLite opens an empty file as a database without tables. This check stops earlier, and
        // prints the start of the mail instead of a puzzling table count.
        ASSERT_GT(bytes.size(), 1000u) << eml.substr(0, 2000);
        const std::string database = outbox + "/attached.db";
        zptest::writeFile(database, bytes);
        sqlite3* db = nullptr;
        // Opened read-only and without the create flag, so a missing file is an error and not a
        // new, empty database. SQLite reads the content only when it is needed, so bytes that are
        // no database show up at the statement below.
        ASSERT_EQ(sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        sqlite3_stmt* statement = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_master WHERE type = 'table'", -1, &statement,
                                     nullptr),
                  SQLITE_OK);
        ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
        EXPECT_GT(sqlite3_column_int(statement, 0), 10);
        // The statement goes first: sqlite3_close refuses with SQLITE_BUSY while one is still
        // open.
        sqlite3_finalize(statement);
        sqlite3_close(db);
    }
}

TEST_F(AppSettingsScreenTest, LinksGoToTheirPagesAndEmptySlotsSaySoOnce)
{
    AppSettingsScreen* settings = showSettings();
    zhost::HostShell::Config config;
    config.interactive = false;
    zhost::installForTest({.urlOpener = std::make_shared<zhost::HostShell>(config)});
    // Emptied after the settings are shown and the opener is in place, so that only the four taps
    // below are counted.
    services.journal->entries.clear();
    for (const char* tap : {"twitterTapped", "facebookTapped", "instagramTapped", "redditTapped"})
        EXPECT_TRUE(activity(*settings, tap));
    std::vector<std::string> urls;
    for (const json& line : services.journal->events("openURL"))
        urls.push_back(line.value("url", ""));
    // Comparing whole lists fixes the number and the order too: one page for each tap, in the
    // order of the taps.
    EXPECT_EQ(urls, (std::vector<std::string>{AppSettingsConstants::kTwitterPage, AppSettingsConstants::kFacebookPage,
                                              AppSettingsConstants::kInstagramPage,
                                              AppSettingsConstants::kRedditPage}));

    // No slot has been filled in this test, so each of the three buttons has to name its own empty
    // one, yet still counts as handled. The referral form opens all the same and is answered
    // inside the capture, so the single line expected covers tap and answer together.
    const std::string log = zptest::capturedStdout([&] {
        EXPECT_TRUE(activity(*settings, "discordTapped"));
        EXPECT_TRUE(activity(*settings, "reauthorizeDiscordTapped"));
        EXPECT_TRUE(activity(*settings, "referTapped"));
        settle();
        EXPECT_EQ(ZPInputScreen::screen()->title, "Enter Referral Code");
        EXPECT_TRUE(pressInput(0, {"KALOFRIEND"}));
    });
    for (const char* what : {"the chat service's link", "the chat service's authorisation", "the referral helper"})
        EXPECT_EQ(zptest::countOf(log, std::string("AppSettingsScreen: no link is installed for ") + what +
                                           "; nothing happens."),
                  1u)
            << log;

    // A filled slot gets the typed code.
    std::vector<std::string> codes;
    AppSettingsScreen::links().setReferrer = [&codes](const std::string& code) { codes.push_back(code); };
    activity(*settings, "referTapped");
    EXPECT_TRUE(pressInput(0, {"KALOFRIEND"}));
    // The way back closes the form as well but hands no code on, so "ignored" must not turn up in
    // the list.
    EXPECT_TRUE(pressInput(-1, {"ignored"}));
    EXPECT_EQ(codes, (std::vector<std::string>{"KALOFRIEND"}));

    EXPECT_TRUE(activity(*settings, "appInfoTapped"));
    settle();
    EXPECT_TRUE(shown("AppInfoScreen"));
}

// With the profile area's set-up the chat button goes to the game's social screen (a player
// with no team picks one first) and the typed referral code reaches the server.
TEST_F(AppSettingsScreenTest, TheProfileAreasSetUpLinksTheChatAndReferralButtons)
{
    // These calls connect the buttons for real. TearDown empties the slots afterwards, so a test
    // that expects them empty doesn't depend on running before this one.
    SocialSetup::install();
    SocialFriendsSetup::install();
    ZPProductUserManager::sharedManager()->teamPicked = false;
    AppSettingsScreen* settings = showSettings();
    EXPECT_TRUE(activity(*settings, "discordTapped"));
    settle();
    EXPECT_TRUE(shown("ChooseTeamScreen"));
    ChooseTeamScreen::screen()->hide();
    settle();

    EXPECT_TRUE(activity(*settings, "referTapped"));
    settle();
    EXPECT_TRUE(pressInput(0, {"KALOFRIEND"}));
    waitForQueue();
    // The size is asserted first because the next line reads element 0. Exactly one command also
    // shows that opening the form sends nothing by itself.
    ASSERT_EQ(server.commandsSent("EnterReferralCode").size(), 1u);
    EXPECT_EQ(server.commandsSent("EnterReferralCode")[0].value("code", ""), "KALOFRIEND");
}

}  // namespace app_settings_screen_test
