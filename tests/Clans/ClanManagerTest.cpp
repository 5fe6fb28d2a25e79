/*
 * Drives a KaloClanManager through its clan chat connection with a recording socket, hand-fed
 * server frames and a virtual clock. The fixture installs the clock, the player's identity, the
 * settings and the socket maker before a test connects; the log then holds the frames, the URL and
 * the number of close requests, while a listener holds the callbacks. A full connection needs a
 * fixed order: lift the suspension, connect, open, receive "Authenticate" with a connection ID,
 * receive the first "UpdateClan". Retries run only when advance moves the clock and updates the
 * scheduler. User, settings and configuration managers are singletons, so state set there is
 * shared with the code under test.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Product/ZPProductConfigManager.h"
#include "Product/ZPProductUserManager.h"
#include "Clans/ClanAreaSetup.h"
#include "Clans/KaloClanManager.h"
#include "FakeCommandQueue.h"
#include "FakeServices.h"
#include "GameConfiguration.h"
#include "Foundation/Core/Director.h"
#include "Foundation/Core/Scheduler.h"
#include "Foundation/ZPCrypto.h"
#include "Foundation/ZPThreading.h"
#include "Networking/ZPIdentityManager.h"
#include "Networking/ZPSynchedTimeManager.h"
#include "Networking/ZPUserObject.h"
#include "ObjectStore/ZPZephrinObjectConfig.h"
#include "ObjectStoreFixture.h"
#include "Platform/Host/HostClock.h"
#include "Platform/ZPEnvironmentManager.h"
#include "RecordingClanSocket.h"
#include "TestFiles.h"
#include "TestPaths.h"

using nlohmann::json;

namespace clan_manager_test {

// The virtual clock starts at this value and the server time is set to it too. The wire uses
// milliseconds, so a "Time" sent at once is expected near 2000000000000.
constexpr double kNow = 2000000000.0;  // server seconds
// SetUp stores this text for the manager and untag hashes it again, so both sides of the tag check
// start from one value.
const char* const kIntegrity = "test-integrity-text-0123456789abcd";  // 34 characters
// Has no trailing slash: the manager is expected to add "/prod" or "/sandbox" directly to it.
const char* const kEndpoint = "wss://127.0.0.1:1/clan-chat";

// Every callback in arrival order, by name.
class RecordingListener : public ClanManagerDelegate {
public:
    void clanMessageAdded(std::shared_ptr<KaloClanMessage> m) override { calls.push_back("added " + m->text); }
    void clanMessageRemoved() override { calls.push_back("removed"); }
    void clanUpdated() override { calls.push_back("updated"); }
    void clanMemberOnline(std::shared_ptr<KaloClanMember> m) override { calls.push_back("online " + m->ID); }
    void clanConnectionClosed() override { calls.push_back("closed"); }
    void clanConnected() override { calls.push_back("connected"); }
    void bootedFromClan() override { calls.push_back("booted"); }
    void clanInvitationsAdded() override { calls.push_back("invitations"); }
    void clanInvitationRemoved() override { calls.push_back("invitation removed"); }
    void clanCountsChanged() override { calls.push_back("counts"); }
    // Compares whole entries, so an entry with a text or an ID must be given in full: "online d"
    // matches that member only, and "online" alone matches nothing.
    int count(const std::string& name) const { return static_cast<int>(std::count(calls.begin(), calls.end(), name)); }
    std::vector<std::string> calls;
};

class ClanManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ZPThreading::setMainThreadToCurrentThread();
        zhost::HostClock::setCurrent(clock);
        // Comes after setCurrent, so the time difference is taken while the virtual clock is the
        // current one.
        ZPSynchedTimeManager::sharedManager()->updateDeltaWithServerTime(kNow);
        ZPIdentityManager::sharedManager()->switchToUser(std::make_shared<ZPUserObject>("player-1", "secret-1"));
        ZPEnvironmentManager* settings = ZPEnvironmentManager::sharedManager();
        // Written again for each test because the settings manager is shared and one test below
        // removes this very key.
        settings->setData(std::string(kIntegrity), KaloClanManager::kIntegrityTextKey, Temporary);
        settings->setData(std::string(kEndpoint), KaloClanManager::kEndpointKey, Temporary);
        // A player without a clan gets no socket, and invitations are sorted by comparing their
        // clan with this one.
        user()->clan = "clan-1";
        manager = std::make_unique<KaloClanManager>();
        // Must come before the first connect, so that the sockets the manager makes are the
        // recorded ones.
        zptest::RecordingClanSocket::installIn(*manager, log);
        manager->delegates.insert(&listener);
    }
    void TearDown() override
    {
        // The manager goes while its clock is still current and while the listener it points to
        // still exists.
        manager.reset();
        zhost::HostClock::setCurrent(nullptr);
    }

    static ZPProductUserManager* user() { return ZPProductUserManager::sharedManager(); }

    // A loaded configuration whose clan section holds the given level table and approve role.
    static void loadClanConfig(const std::string& clanConfig)
    {
        json document = json::parse(zptest::gameConfigurationDocument());
        // Replaces the whole section instead of merging, so callers also pass the keys they leave
        // empty, such as "Emblems". A failed ASSERT below returns only from this helper, not from
        // the test.
        document["ClanConfig"] = json::parse(clanConfig);
        ASSERT_TRUE(zptest::loadGameConfiguration(document.dump()));
    }

    // Looked up again for each call, since onClose drops the socket and a retry makes another. It
    // still returns the socket after disconnect, until the close has arrived.
    zcore::network::WebSocket* ws() { return manager->socket ? manager->socket->webSocket() : nullptr; }

    void receive(const std::string& text)
    {
        // Data only borrows the bytes, so the copy has to live until onMessage returns.
        std::string copy = text;
        zcore::network::WebSocket::Data data;
        data.bytes = copy.data();
        data.len = copy.size();
        manager->onMessage(ws(), data);
    }
    // Raw text must be passed as a std::string: a bare literal would convert equally well to a
    // string or to json, and the call would be ambiguous.
    void receive(const json& message) { receive(message.dump()); }

    // Connected: socket opened, authenticated as connection "c-1", first clan data applied.
    void connectFully(const json& update = {{"Type", "UpdateClan"}})
    {
        // A new manager starts suspended and would refuse the connect below.
        manager->connectionSuspended = false;
        ASSERT_TRUE(manager->connect());
        manager->onOpen(ws());
        // Opening and authenticating each send one frame, so afterwards log->sent holds two and a
        // test's own frames start at index 2.
        receive(json{{"Type", "Authenticate"}, {"ConnectionID", "c-1"}});
        // The connection counts as made only with this first clan data; authentication alone
        // leaves isConnected false.
        receive(update);
        ASSERT_TRUE(manager->isConnected);
    }

    // Lets the virtual time pass in frames, running the scheduler as the frame loop does.
    void advance(double seconds)
    {
        constexpr double kFrame = 1.0 / 60.0;
        // The small tolerance keeps rounding in the sum from adding a frame: advance(1.1) runs 66
        // frames of 1/60 second.
        for (double passed = 0.0; passed < seconds - 1e-9; passed += kFrame) {
            // The clock moves before the scheduler, so a callback that comes due reads the time of
            // its own frame.
            clock->advance(kFrame);
            zcore::Director::getInstance()->getScheduler()->update(static_cast<float>(kFrame));
        }
    }

    static json message(const std::string& user, double date, const std::string& text, int chatType = 0)
    {
        // The tests use chat type 0 for a player's text, 1 for a system line and -1 for a
        // transient message that is not stored.
        return {{"User", user}, {"Name", user + " name"}, {"Date", date}, {"Text", text}, {"ChatType", chatType}};
    }
    static json chat(const std::string& user, double date, const std::string& text)
    {
        // The type sits in the same object as the message fields, whereas "AddInvite" nests its
        // invitation under "Invite".
        json m = message(user, date, text);
        m["Type"] = "AddChat";
        return m;
    }
    static json member(const std::string& id, int role = 0) { return {{"ID", id}, {"name", id}, {"clanRole", role}}; }

    // The frame's JSON text once its "_" and tag are checked against the connection ID.
    static json untag(const std::string& frame, const std::string& connectionID)
    {
        // Eleven is the "_" plus ten tag characters; the JSON text starts right after them, with
        // no separator.
        EXPECT_GE(frame.size(), 11u);
        EXPECT_EQ(frame[0], '_');
        const std::string tag = frame.substr(1, 10);
        const std::string text = frame.substr(11);
        // The tag is the first ten digits of the MD5 over the integrity text, the connection ID
        // and the JSON text, joined without separators. The text is hashed as it was sent, not
        // after parsing, so a changed space or key order would change the tag.
        EXPECT_EQ(tag, ZPCrypto::MD5(std::string(kIntegrity) + connectionID + text).substr(0, 10)) << frame;
        for (char c : tag)
            EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) << tag;
        return json::parse(text);
    }

    // Members are destroyed in reverse order, so the manager at the end of this list goes before
    // the listener, log, clock, services and bundle it may use.
    zptest::ObjectStoreFixture bundle =
        zptest::ObjectStoreFixture::withConfigText(zptest::readFile(zptest::sourceDir() + "/Resources/ZephrinObjectConfig.yaml"));
    zptest::FakeServices services = zptest::FakeServices::install();
    std::shared_ptr<zhost::HostClock> clock = zhost::HostClock::createVirtual(kNow);
    // Shared with the socket maker, and kept over reconnects, so made counts the sockets of a
    // whole test.
    std::shared_ptr<zptest::ClanSocketLog> log = std::make_shared<zptest::ClanSocketLog>();
    RecordingListener listener;
    std::unique_ptr<KaloClanManager> manager;
};

TEST_F(ClanManagerTest, HandshakeSendsTheBareRequestThenTheTaggedAuthenticationForTheNewConnection)
{
    manager->connectionSuspended = false;
    ASSERT_TRUE(manager->connect());
    EXPECT_EQ(log->made, 1);
    EXPECT_EQ(log->url, std::string(kEndpoint) + "/prod") << "any stage but \"sandbox\" uses the production path";
    EXPECT_FALSE(manager->connect()) << "a second connect keeps the socket";
    EXPECT_EQ(log->made, 1);

    // "GetConnection" goes out without a tag because the tag needs the connection ID, which
    // arrives only with the answer.
    manager->onOpen(ws());
    ASSERT_EQ(log->sent.size(), 1u);
    EXPECT_EQ(log->sent[0], "GetConnection");

    receive(json{{"Type", "Authenticate"}, {"ConnectionID", "c-1"}});
    ASSERT_EQ(log->sent.size(), 2u);
    const json auth = untag(log->sent[1], "c-1");
    EXPECT_EQ(auth["Type"], "ClientAuthenticate");
    EXPECT_EQ(auth["User"], "player-1");
    // The key is a hash of the connection ID, "_" and the player's secret, so it differs for each
    // connection ID and the secret itself need not be sent.
    EXPECT_EQ(auth["Key"], ZPCrypto::MD5("c-1_secret-1"));
    ASSERT_TRUE(auth["Time"].is_number_float());
    EXPECT_NEAR(auth["Time"].get<double>(), kNow * 1000.0, 1.0);
    // Parsing and dumping again gives sorted keys and no spaces, so equality shows that the sent
    // text already had that form.
    EXPECT_EQ(log->sent[1].substr(11), auth.dump()) << "compact JSON with sorted keys";
    EXPECT_EQ(log->sent[1].find(std::string(kIntegrity)), std::string::npos) << "the integrity text is never sent";
    EXPECT_EQ(log->sent[1].find("secret-1"), std::string::npos);

    // One character more in the text or the connection ID gives another tag.
    const std::string text = log->sent[1].substr(11);
    const std::string tag = manager->tagFor(text);
    EXPECT_NE(manager->tagFor(text + " "), tag);
    // Set directly, because tagFor reads the current connection ID from the manager; nothing is
    // sent here.
    manager->connectionID = "c-2";
    EXPECT_NE(manager->tagFor(text), tag);
}

TEST_F(ClanManagerTest, TheSandboxStageTakesTheSandboxPath)
{
    std::string yaml = zptest::readFile(zptest::sourceDir() + "/Resources/ZephrinObjectConfig.yaml");
    const std::size_t stage = yaml.find("CurrentStage: prod");
    // Stops here if the bundled configuration no longer holds this exact stage line, as there
    // would be nothing to replace.
    ASSERT_NE(stage, std::string::npos);
    yaml.replace(stage, std::string("CurrentStage: prod").size(), "CurrentStage: sandbox");
    const std::string file = zptest::freshFolder("sandbox-config") + "/ZephrinObjectConfig.yaml";
    zptest::writeFile(file, yaml);
    // Has to be loaded before connect, which builds the URL from the current stage.
    ASSERT_TRUE(ZPZephrinObjectConfig::loadFromFile(file));
    ASSERT_EQ(ZPZephrinObjectConfig::getCurrentStage(), "sandbox");
    manager->connectionSuspended = false;
    ASSERT_TRUE(manager->connect());
    EXPECT_EQ(log->url, std::string(kEndpoint) + "/sandbox");
}

TEST_F(ClanManagerTest, ChatTextsGoOutOnlyOnceTheClanDataArrivedAndCarryTheirOwnTime)
{
    // Goes through the steps by hand instead of with connectFully, to stop between the
    // authentication and the first clan data.
    manager->connectionSuspended = false;
    manager->connect();
    manager->onOpen(ws());
    receive(json{{"Type", "Authenticate"}, {"ConnectionID", "c-1"}});
    EXPECT_FALSE(manager->sendChatMessage("too early")) << "the caller keeps the text";
    // The two frames are the connection request and the authentication; the refused text added
    // none.
    EXPECT_EQ(log->sent.size(), 2u);

    receive(json{{"Type", "UpdateClan"}});
    EXPECT_EQ(listener.count("connected"), 1);
    ASSERT_TRUE(manager->sendChatMessage("héllo"));
    // Both texts are equal, so only the time can tell the frames apart. Five milliseconds change
    // "Time" and with it the tag; at the same instant both frames would be identical.
    clock->advance(0.005);
    ASSERT_TRUE(manager->sendChatMessage("héllo"));
    ASSERT_EQ(log->sent.size(), 4u);
    const json first = untag(log->sent[2], "c-1");
    const json second = untag(log->sent[3], "c-1");
    EXPECT_EQ(first["Type"], "ClanText");
    EXPECT_EQ(first["Text"], "héllo");
    EXPECT_NE(first["Time"], second["Time"]);
    EXPECT_NE(log->sent[2].substr(1, 10), log->sent[3].substr(1, 10));
    EXPECT_TRUE(manager->messages.empty()) << "a sent text shows only when the service sends it back";

    // Without the integrity text nothing can be tagged, and the caller hears so.
    ZPEnvironmentManager::sharedManager()->removeDataForKey(KaloClanManager::kIntegrityTextKey, Temporary);
    EXPECT_FALSE(manager->sendChatMessage("untagged"));
    EXPECT_EQ(log->sent.size(), 4u);
}

TEST_F(ClanManagerTest, UpdateClanListsOfOneEntryAppendAndOfTwoReplace)
{
    // Starts with two entries in each list, which the cases below then append to or replace.
    connectFully({{"Type", "UpdateClan"},
                  {"Clan", {{"ID", "clan-1"}, {"name", "Night Owls"}, {"coins", 5}}},
                  {"Messages", {message("a", 1, "one"), message("b", 2, "two")}},
                  {"AddMembers", {member("a"), member("b")}},
                  {"AddActive", {"a", "b"}}});
    ASSERT_TRUE(manager->clan);
    EXPECT_EQ(manager->clan->name, "Night Owls");

    struct Case {
        const char* what;
        json update;
        std::size_t messages, members, active;
        int online;
    };
    // The cases build on each other, so their order matters. The active list, for example, goes
    // from a, b to three with "d", to four with "zz", is replaced by d, e and shrinks to "e"
    // alone.
    const std::vector<Case> cases = {
        {"one message appends", {{"Messages", {message("c", 3, "three")}}}, 3, 2, 2, 0},
        {"two messages replace", {{"Messages", {message("d", 4, "x"), message("e", 5, "y")}}}, 2, 2, 2, 0},
        {"a transient message is never stored", {{"Messages", {message("f", 6, "z", -1)}}}, 2, 2, 2, 0},
        {"one member appends", {{"AddMembers", {member("c")}}}, 2, 3, 2, 0},
        {"two members replace", {{"AddMembers", {member("d"), member("e")}}}, 2, 2, 2, 0},
        {"one known member online", {{"AddActive", {"d"}}}, 2, 2, 3, 1},
        {"one unknown member online", {{"AddActive", {"zz"}}}, 2, 2, 4, 0},
        {"two online replace and announce none", {{"AddActive", {"d", "e"}}}, 2, 2, 2, 0},
        {"offline ones leave", {{"RemoveActive", {"d", "nobody"}}}, 2, 2, 1, 0},
        {"another member removed", {{"RemoveMember", "e"}}, 2, 1, 1, 0},
    };
    for (const Case& c : cases) {
        // The table leaves out the type, which is the same for all the cases, so it is added to a
        // copy here.
        json update = c.update;
        update["Type"] = "UpdateClan";
        // Cleared for each case, so the counts below belong to this one update.
        listener.calls.clear();
        receive(update);
        EXPECT_EQ(manager->messages.size(), c.messages) << c.what;
        EXPECT_EQ(manager->members.size(), c.members) << c.what;
        EXPECT_EQ(manager->activeMembers.size(), c.active) << c.what;
        // Coming online is announced only for a single entry that names a known member: "d" is
        // reported, while "zz" enters the active list without a callback.
        EXPECT_EQ(listener.count("online d"), c.online) << c.what;
        EXPECT_EQ(listener.count("updated"), 1) << c.what;
        EXPECT_EQ(listener.count("connected"), 0) << c.what << ": connected only on the first";
    }
    EXPECT_EQ(manager->clan->coins, 5) << "a clan update without \"Clan\" keeps the record";
}

TEST_F(ClanManagerTest, FramesThatCannotBeReadChangeNothingAndBadElementsAreSkipped)
{
    connectFully();
    listener.calls.clear();
    receive(std::string("{not json"));
    receive(std::string(""));
    // The array itself is readable, but none of its four elements is a message: a number, a
    // string, a type that is not text, and an object without a type.
    receive(std::string("[1, \"x\", {\"Type\": 7}, {\"NoType\": 1}]"));
    EXPECT_TRUE(listener.calls.empty());
    EXPECT_EQ(log->closeRequests, 0) << "the socket stays open";
    EXPECT_TRUE(manager->isConnected);

    // An array of two chat messages adds both in order; a bad one among them is skipped.
    receive(json::array({chat("a", 10, "first"), json{{"Type", "AddChat"}, {"Text", 5}}, chat("b", 11, "second")}));
    // Three elements arrived, and the one in the middle has a number as its text.
    ASSERT_EQ(manager->messages.size(), 2u);
    EXPECT_EQ(manager->messages[0]->text, "first");
    EXPECT_EQ(manager->messages[1]->text, "second");

    // A member or a message of the wrong type is left out; the rest of the update applies.
    receive(json{{"Type", "UpdateClan"},
                 {"AddMembers", {member("a"), {{"ID", "b"}, {"name", 5}}, member("c")}},
                 {"Messages", {message("a", 1, "x"), {{"Date", "yesterday"}}, message("c", 2, "y")}}});
    // "b" has a number for a name, which leaves a and c of the three.
    EXPECT_EQ(manager->members.size(), 2u);
    EXPECT_EQ(manager->getMember("c")->name, "c");
    // The two readable messages replaced the two from the chat frames; appending would have given
    // four.
    EXPECT_EQ(manager->messages.size(), 2u);

    // The command paths read the same way.
    manager->setMembers(json{{"ID", "x"}});
    EXPECT_EQ(manager->members.size(), 2u) << "an object is not a member list";
    // A real array replaces the list even when only part of it can be read: "m" stays, while 7 is
    // no object and "n" has text where a number belongs.
    manager->setMembers(json::array({member("m"), 7, {{"ID", "n"}, {"skill", "high"}}}));
    EXPECT_TRUE(manager->getMember("m"));
    EXPECT_FALSE(manager->getMember("n"));
    // Had the 7 been read as an empty member, it would be found under the empty ID.
    EXPECT_FALSE(manager->getMember("")) << "a member that is not an object is no member";
}

TEST_F(ClanManagerTest, UpdateClanWhileNotWantedChangesNothingAndFiresNothing)
{
    connectFully({{"Type", "UpdateClan"}, {"AddMembers", {member("a"), member("b")}}});
    // Only asks for the close. The socket stays until onClose, so a late frame can still reach the
    // manager, as the next one does.
    manager->disconnect();
    EXPECT_EQ(log->closeRequests, 1);
    EXPECT_FALSE(manager->isConnected);
    listener.calls.clear();
    // Three members would replace the list if they were applied, so the two still present below
    // show that the update was ignored.
    receive(json{{"Type", "UpdateClan"}, {"AddMembers", {member("c"), member("d"), member("e")}},
                 {"Clan", {{"name", "Other"}}}});
    EXPECT_TRUE(listener.calls.empty());
    EXPECT_EQ(manager->members.size(), 2u);
    EXPECT_FALSE(manager->isConnected);
}

TEST_F(ClanManagerTest, RemoveChatFiresAlsoWithoutADateAndRemovesOnlyTheExactMessage)
{
    // The user "a" occurs twice and the date 100 occurs twice, but only one message has both, so
    // matching on one field alone would remove too much.
    connectFully({{"Type", "UpdateClan"},
                  {"Messages", {message("a", 100, "x"), message("a", 200, "y"), message("b", 100, "z")}}});
    listener.calls.clear();
    // Without a date no message matches, yet the callback still fires once.
    receive(json{{"Type", "RemoveChat"}, {"UserID", "a"}});
    EXPECT_EQ(manager->messages.size(), 3u);
    EXPECT_EQ(listener.count("removed"), 1);
    // The date comes as an integer while the messages hold floating-point dates; 100 still matches
    // 100.0.
    receive(json{{"Type", "RemoveChat"}, {"UserID", "a"}, {"DateModified", 100}});
    ASSERT_EQ(manager->messages.size(), 2u);
    EXPECT_EQ(manager->messages[0]->text, "y");
    EXPECT_EQ(manager->messages[1]->text, "z");
    EXPECT_EQ(listener.count("removed"), 2);
}

TEST_F(ClanManagerTest, InvitationsGoToExactlyOneListWithThePlayerTestFirst)
{
    // The pointer to member lets each row name the one list that must receive the invitation.
    struct Case {
        const char* user;
        const char* clan;
        bool clanToUser, denied;
        std::vector<json> KaloClanManager::*list;
    };
    // The first four rows match by clan only and the last four by player. Two of those, with
    // "player-1" and "clan-1", match both ways, and their lists show that the player test decides.
    const std::vector<Case> cases = {
        {"other", "clan-1", true, false, &KaloClanManager::clanInvitesSent},
        {"other", "clan-1", false, false, &KaloClanManager::clanJoinRequests},
        {"other", "clan-1", true, true, &KaloClanManager::clanInvitesDeclined},
        {"other", "clan-1", false, true, &KaloClanManager::clanJoinRequestsDenied},
        {"player-1", "clan-9", false, false, &KaloClanManager::myJoinRequests},
        {"player-1", "clan-1", true, false, &KaloClanManager::myInvitations},
        {"player-1", "clan-9", true, true, &KaloClanManager::myInvitationsDeclined},
        {"player-1", "clan-1", false, true, &KaloClanManager::myJoinRequestsDenied},
    };
    // All the lists are checked for each row, so an invitation stored in a second list would be
    // noticed too.
    const std::vector<std::vector<json> KaloClanManager::*> all = {
        &KaloClanManager::clanInvitesSent, &KaloClanManager::clanJoinRequests,
        &KaloClanManager::clanInvitesDeclined, &KaloClanManager::clanJoinRequestsDenied,
        &KaloClanManager::myJoinRequests, &KaloClanManager::myInvitations,
        &KaloClanManager::myInvitationsDeclined, &KaloClanManager::myJoinRequestsDenied};
    for (const Case& c : cases) {
        // A new manager for each row keeps earlier invitations out of the sizes.
        KaloClanManager fresh;
        fresh.addInvitation({{"userID", c.user}, {"clanID", c.clan}, {"clanToUser", c.clanToUser}, {"denied", c.denied}});
        for (auto list : all)
            EXPECT_EQ((fresh.*list).size(), list == c.list ? 1u : 0u) << c.user << " " << c.clan << " " << c.clanToUser
                                                                       << " " << c.denied;
    }
    // Neither the player nor the player's clan, or no "clanToUser": stored nowhere.
    KaloClanManager fresh;
    fresh.addInvitation({{"userID", "other"}, {"clanID", "clan-9"}, {"clanToUser", true}, {"denied", false}});
    fresh.addInvitation({{"userID", "player-1"}, {"clanID", "clan-1"}});
    // An array is not an invitation object and has to be ignored like the two before it.
    fresh.addInvitation(json::array());
    for (auto list : all)
        EXPECT_TRUE((fresh.*list).empty());

    // The pushes: one added, then one removed from the three clan lists only.
    connectFully();
    listener.calls.clear();
    receive(json{{"Type", "AddInvite"}, {"Invite", {{"userID", "other"}, {"clanID", "clan-1"}, {"clanToUser", false}, {"denied", true}}}});
    receive(json{{"Type", "AddInvite"}, {"Invite", {{"userID", "other"}, {"clanID", "clan-1"}, {"clanToUser", true}, {"denied", false}}}});
    receive(json{{"Type", "AddInvite"}});
    // Three pushes came in, but the last carried no "Invite" and fires nothing.
    EXPECT_EQ(listener.count("invitations"), 2);
    // Both the sent invitation and the denied request belong to "other"; only the sent one is
    // taken out.
    receive(json{{"Type", "RemoveInvite"}, {"User", "other"}});
    EXPECT_TRUE(manager->clanInvitesSent.empty());
    EXPECT_EQ(manager->clanJoinRequestsDenied.size(), 1u);
    // The user is now left only in a list that is not searched, so nothing is removed and the
    // callback count stays at one.
    receive(json{{"Type", "RemoveInvite"}, {"User", "other"}});
    EXPECT_EQ(manager->clanJoinRequestsDenied.size(), 1u) << "the denied requests are not searched";
    EXPECT_EQ(listener.count("invitation removed"), 1);
}

TEST_F(ClanManagerTest, CountsChangeOnceAndOnlyOnAChange)
{
    // Approving needs role 3, the leader; a co-leader has role 2 and so falls just short.
    loadClanConfig(R"({"ClanXPRewards": {}, "Permissions": {"ApproveInvite": 3}, "Emblems": []})");
    // Filling the lists directly fires no callback, and empty objects are enough because only the
    // sizes are counted.
    manager->clanJoinRequests = {json::object(), json::object()};
    manager->myInvitations = {json::object()};
    user()->clanRole = ClanRole::CoLeader;
    manager->updateCounts();
    // The second call finds the same numbers, so the listener hears of them once.
    manager->updateCounts();
    EXPECT_EQ(listener.count("counts"), 1);
    EXPECT_EQ(manager->joinRequestCount, 0) << "a co-leader below the approve role sees no requests";
    EXPECT_EQ(manager->invitationCount, 1);
    // The lists stay as they are; the new role alone raises the request count from 0 to 2, which
    // is a change and fires again.
    user()->clanRole = ClanRole::Leader;
    manager->updateCounts();
    EXPECT_EQ(manager->joinRequestCount, 2);
    EXPECT_EQ(listener.count("counts"), 2);

    // A message dated exactly when the chat was viewed is read; a system line never counts.
    ZPEnvironmentManager::sharedManager()->setData(5000.0, "LastClanChatViewed", Persistent);
    // With the chat viewed at 5000, the message at 5000 is read, 5001 is new, and 9000 is later
    // but has chat type 1, which leaves one unread.
    manager->messages = {std::make_shared<KaloClanMessage>(message("a", 5000, "seen")),
                         std::make_shared<KaloClanMessage>(message("a", 5001, "new")),
                         std::make_shared<KaloClanMessage>(message("a", 9000, "system", 1))};
    EXPECT_EQ(manager->countUnreadMessages(), 1);
    manager->markChatViewed();
    EXPECT_EQ(manager->unreadMessageCount, 0);
    // A second settings manager does not share the first one's memory, so finding the value here
    // shows that it was saved.
    ZPEnvironmentManager later;
    EXPECT_DOUBLE_EQ(later.getValueForKey<double>("LastClanChatViewed", 0), kNow * 1000.0) << "saved at level 2";
}

TEST_F(ClanManagerTest, LevelsComeFromTheTableWithTheLastEntryRepeating)
{
    // The index is the level and the value is the XP needed to leave it: level 0 costs nothing,
    // level 1 costs 100, level 2 costs 200, and so does each later level.
    loadClanConfig(R"({"ClanXPRewards": {}, "Permissions": {}, "Emblems": [], "ClanXPPerLevel": [0, 100, 200]})");
    struct Case {
        int64_t xp;
        int level;
        int64_t levelXP, into;
    };
    // For 450 XP, taking off 0, 100 and 200 leaves 150, less than the repeated 200, so it is level
    // 3 with 150 into it. With 299, 199 remain in level 2. A negative value cannot even pay the 0
    // of level 0 and stays there.
    for (const Case& c : std::vector<Case>{{0, 1, 100, 0}, {99, 1, 100, 99}, {100, 2, 200, 0}, {299, 2, 200, 199},
                                           {300, 3, 200, 0}, {450, 3, 200, 150}, {-5, 0, 0, -5}}) {
        const ClanLevelInfo info = KaloClanManager::getLevelForXP(c.xp);
        EXPECT_EQ(info.level, c.level) << c.xp;
        EXPECT_EQ(info.xp, c.xp);
        EXPECT_EQ(info.levelXP, c.levelXP) << c.xp;
        EXPECT_EQ(info.xpIntoLevel, c.into) << c.xp;
    }
}

TEST_F(ClanManagerTest, LevelsStopAfterFiveHundredAndWithoutATableEveryXPIsLevelOne)
{
    // The single entry also serves as the cost of level 0, so each XP buys one level and 499 XP
    // end at level 499.
    loadClanConfig(R"({"ClanXPRewards": {}, "Permissions": {}, "Emblems": [], "ClanXPPerLevel": [1]})");
    EXPECT_EQ(KaloClanManager::getLevelForXP(499).level, 499);
    const ClanLevelInfo beyond = KaloClanManager::getLevelForXP(10000000);
    // XP beyond the level limit does not end at the highest level; the result falls back to level
    // 1 with zero for both XP values.
    EXPECT_EQ(beyond.level, 1);
    EXPECT_EQ(beyond.levelXP, 0);
    EXPECT_EQ(beyond.xpIntoLevel, 0);
    // Drops the configuration with the table first, so that the next one is tested without any
    // "ClanXPPerLevel".
    ZPProductConfigManager::sharedManager()->reset();
    loadClanConfig(R"({"ClanXPRewards": {}, "Permissions": {}, "Emblems": []})");
    EXPECT_EQ(KaloClanManager::getLevelForXP(5000).level, 1);
}

TEST_F(ClanManagerTest, ReconnectsBackOffOneTwoFourEightSixteenAndStartAgainAfterAQuietMinute)
{
    manager->connectionSuspended = false;
    manager->connect();
    std::string logged;
    // Each round closes the current socket and waits for its retry, so the next round has a new
    // socket to close.
    for (int attempt = 0; attempt < 6; ++attempt) {
        ASSERT_TRUE(manager->socket) << attempt;
        logged += zptest::capturedStdout([&] { manager->onClose(ws()); });
        EXPECT_FALSE(manager->socket);
        // The waits are 1, 2, 4, 8, 16 and 16 seconds; the extra tenth carries the clock past the
        // moment the retry is due. The closes are thus at most about 16 seconds apart, well below
        // the minute that restarts the series.
        advance((attempt < 4 ? (1 << attempt) : 16) + 0.1);
    }
    for (const char* line : {"Scheduling retry multiplayer server #1 at 1.000000 seconds",
                             "Scheduling retry multiplayer server #2 at 2.000000 seconds",
                             "Scheduling retry multiplayer server #4 at 8.000000 seconds",
                             "Scheduling retry multiplayer server #5 at 16.000000 seconds",
                             "Scheduling retry multiplayer server #6 at 16.000000 seconds"})
        EXPECT_NE(logged.find(line), std::string::npos) << line << "\n" << logged;
    // Seven is the first socket plus one for each of the six closes.
    EXPECT_EQ(log->made, 7) << "each scheduled retry opened a new socket";

    // More than a minute between two closes starts the series again.
    advance(61);
    const std::string again = zptest::capturedStdout([&] { manager->onClose(ws()); });
    // The last close lies the 16.1 seconds of its retry and another 61 seconds back, so the
    // numbering starts at 1 again.
    EXPECT_NE(again.find("server #1 at 1.000000 seconds"), std::string::npos) << again;

    // A retry that finds the connection no longer wanted opens nothing.
    manager->connectionWanted = false;
    advance(2);
    EXPECT_EQ(log->made, 7);
    EXPECT_FALSE(manager->socket);
}

TEST_F(ClanManagerTest, ASecondConnectWhileClosingWaitsForTheCloseAndTheRetryOpensTheNewSocket)
{
    connectFully();
    manager->disconnect();
    // Returns false because a socket still exists, but it renews the wish that disconnect had
    // withdrawn. That is why the close below leads to a retry.
    EXPECT_FALSE(manager->connect()) << "the closing socket stays";
    EXPECT_EQ(log->made, 1);
    manager->onClose(ws());
    EXPECT_EQ(listener.count("closed"), 1);
    // The first retry waits one second, so 1.1 seconds are enough for it.
    advance(1.1);
    EXPECT_EQ(log->made, 2);
    // The old ID went with the old socket; the new one gets its own only when it authenticates.
    EXPECT_TRUE(manager->connectionID.empty());
}

TEST_F(ClanManagerTest, TheBootedPlayerIsNeitherConnectedNorAnnouncedAsUpdated)
{
    // startup normally fills this in. It is set by hand here because the manager recognises its
    // own member record by it.
    manager->userID = "player-1";
    connectFully({{"Type", "UpdateClan"}, {"AddMembers", {member("player-1", 1), member("b")}},
                  {"Messages", {message("b", 1, "x"), message("b", 2, "y")}}});
    EXPECT_EQ(user()->clanRole, 1) << "the player's own member record sets the role";
    // A normal update in this state would count as the first clan data and fire "connected" and
    // "updated", so their absence below shows that a boot ends the handling early.
    manager->isConnected = false;  // as after a reconnect, before the next clan data
    listener.calls.clear();
    receive(json{{"Type", "UpdateClan"}, {"RemoveMember", "player-1"}});
    // Compares the whole list, which checks the order and also that no other callback came.
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"booted", "counts"}));
    EXPECT_FALSE(manager->isConnected);
    EXPECT_FALSE(manager->clan);
    EXPECT_TRUE(manager->members.empty() && manager->messages.empty());
    EXPECT_TRUE(user()->clan.empty());
    EXPECT_EQ(user()->clanRole, 0);
    EXPECT_EQ(log->closeRequests, 1);
    ASSERT_EQ(services.messageBox->shown.size(), 1u);
    EXPECT_EQ(services.messageBox->shown[0].title, "YOU HAVE BEEN BOOTED");
    EXPECT_FALSE(manager->sendChatMessage("hello?"));
    // The close requested by the boot now completes; two seconds would be enough for a first
    // retry, had one been scheduled.
    manager->onClose(ws());
    advance(2);
    EXPECT_EQ(log->made, 1) << "no reconnect after a boot";
}

// Takes another listener out during the call; that one may already be gone.
class RemovingListener : public ClanManagerDelegate {
public:
    void clanUpdated() override
    {
        ++calls;
        // Both entries vanish while the manager is still going round its listeners. A walk that
        // kept an iterator into the live set could be left with an invalid one, and a plain copy
        // would still call the listener taken out.
        manager->delegates.erase(other);
        manager->delegates.erase(this);
    }
    KaloClanManager* manager = nullptr;
    ClanManagerDelegate* other = nullptr;
    int calls = 0;
};

TEST_F(ClanManagerTest, ListenersMayLeaveDuringACallAndOneTakenOutIsNotCalled)
{
    // Takes out the fixture's listener, so that only the two local ones remain and the set can end
    // up empty.
    manager->delegates.clear();
    RecordingListener second;
    RemovingListener first;
    first.manager = manager.get();
    first.other = &second;
    manager->delegates = {&first, &second};
    // The set decides the order, not the test, so the order is read here, before the callbacks
    // empty the set.
    const bool secondComesFirst = *manager->delegates.begin() == &second;
    connectFully();
    EXPECT_EQ(first.calls, 1);
    EXPECT_TRUE(manager->delegates.empty());
    // If the second listener comes first, it is called before its removal and counts one;
    // otherwise it is already gone and counts none.
    EXPECT_EQ(second.count("updated"), secondComesFirst ? 1 : 0) << "called only before it was taken out";
    EXPECT_EQ(second.count("connected"), 1) << "the earlier callback reached both";
    receive(json{{"Type", "UpdateClan"}});
    EXPECT_EQ(first.calls, 1) << "gone for the next update";
}

TEST_F(ClanManagerTest, NoSocketWithoutAClanWhileSuspendedOrAfterAReset)
{
    EXPECT_FALSE(manager->connect()) << "suspended until start-up";
    manager->connectionSuspended = false;
    // The suspension is lifted, so the missing clan is now the only reason for the refusal.
    user()->clan.clear();
    EXPECT_FALSE(manager->connect());
    EXPECT_EQ(log->made, 0);
    user()->clan = "clan-1";
    connectFully();
    // Clears the player's clan, suspends the manager and asks for the close, but the socket itself
    // stays until onClose.
    manager->reset();
    EXPECT_TRUE(manager->connectionWanted) << "a reset keeps the wish";
    EXPECT_TRUE(user()->clan.empty());
    EXPECT_FALSE(manager->isConnected);
    EXPECT_EQ(log->closeRequests, 1);
    // As the wish is still there, the close can schedule a retry; the two seconds run past its
    // delay of one second.
    manager->onClose(ws());
    advance(2);
    EXPECT_EQ(log->made, 1) << "the retry finds the manager suspended";
}

TEST_F(ClanManagerTest, TheLifecycleSuspendsAndResumesTheConnection)
{
    // Created before startup so that it receives the invitation request sent from there.
    zptest::FakeCommandQueue queue;
    const std::string logged = zptest::capturedStdout([&] { EXPECT_TRUE(manager->startup()); });
    EXPECT_EQ(queue.commandNames(), std::vector<std::string>{"GetClanInvitations"});
    EXPECT_EQ(manager->userID, "player-1");
    EXPECT_FALSE(manager->connectionSuspended);
    // The player already has a clan and startup lifts the suspension, so it connects without
    // another call.
    EXPECT_EQ(log->made, 1);
    EXPECT_NE(logged.find("KaloClanManager: no link is installed for the clan notification overlay; not shown"),
              std::string::npos);

    manager->didEnterBackground();
    EXPECT_TRUE(manager->connectionSuspended);
    EXPECT_FALSE(manager->connectionWanted);
    EXPECT_EQ(log->closeRequests, 1);
    // Completes the close, which also clears the way for the new socket on returning to the
    // foreground.
    manager->onClose(ws());
    advance(2);
    EXPECT_EQ(log->made, 1) << "no reconnect in the background";
    manager->willEnterForegroundWithoutReset();
    // The new socket is made during the call itself; no time has to pass as it would for a retry.
    EXPECT_EQ(log->made, 2);
}

TEST_F(ClanManagerTest, ARefreshReplacesTheInvitationListsOnlyWhenItSucceeds)
{
    zptest::FakeCommandQueue queue;
    manager->myInvitations = {json{{"userID", "player-1"}, {"clanID", "old"}}};
    manager->refreshInvitations();
    // The number is the command's place in the queue and goes on counting, so the second refresh
    // below is command 1.
    ASSERT_TRUE(queue.fail(0, json(), "Error: offline"));
    EXPECT_EQ(manager->myInvitations.size(), 1u) << "a failed refresh keeps the lists";
    EXPECT_EQ(listener.count("invitations"), 0);

    manager->refreshInvitations();
    // Only the first and the third element are usable. The others have text for "clanToUser", a
    // number for "userID", or are no object at all.
    ASSERT_TRUE(queue.succeed(1, json::array({
        {{"userID", "player-1"}, {"clanID", "iron"}, {"clanToUser", true}, {"denied", false}},
        {{"userID", "player-1"}, {"clanID", "iron"}, {"clanToUser", "yes"}, {"denied", false}},
        {{"userID", "other"}, {"clanID", "clan-1"}, {"clanToUser", false}, {"denied", false}},
        {{"userID", 5}, {"clanID", "clan-1"}, {"clanToUser", false}, {"denied", false}},
        7})));
    // A size of one also shows that the "old" entry was replaced and not added to.
    ASSERT_EQ(manager->myInvitations.size(), 1u);
    EXPECT_EQ(manager->myInvitations[0]["clanID"], "iron");
    EXPECT_EQ(manager->clanJoinRequests.size(), 1u) << "an invitation read wrongly is left out";
    EXPECT_EQ(manager->invitationCount, 1);
    EXPECT_EQ(listener.count("invitations"), 1);
}

TEST_F(ClanManagerTest, UserDataNamingAClanConnectsTheSharedManager)
{
    // User data connects the shared manager, not the fixture's, so the shared one gets the
    // recording socket and the same log. The fixture's manager never connects in this test.
    KaloClanManager* shared = KaloClanManager::sharedManager();
    zptest::RecordingClanSocket::installIn(*shared, log);
    shared->connectionSuspended = false;
    json withoutClan = {{"name", "Ada"}, {"clan", ""}};
    user()->ingestNewUserData(withoutClan);
    EXPECT_EQ(log->made, 0);
    json withClan = {{"name", "Ada"}, {"clan", "clan-7"}};
    // Until the clan area is set up, the update says so and connects nothing.
    KaloClanConnectHook::registerHook(nullptr);
    const std::string printed = zptest::capturedStdout([&] { user()->ingestNewUserData(withClan); });
    EXPECT_NE(printed.find("ZPProductUserManager: no clan hook is registered; the clan chat does not connect.\n"),
              std::string::npos)
        << printed;
    EXPECT_EQ(log->made, 0);
    ClanAreaSetup::install();
    // The same data as before connects this time, so the connection depends on the registered hook
    // and not on the clan having changed.
    user()->ingestNewUserData(withClan);
    EXPECT_EQ(log->made, 1);
    EXPECT_TRUE(shared->connectionWanted);
    // The shared manager outlives this test, so the maker that writes to this test's log is taken
    // out again.
    shared->socketMaker = nullptr;
}

}  // namespace clan_manager_test
