// The match connection against a recording stand-in of the match server on 127.0.0.1, on the
// virtual clock: the bytes of both client packets (key, signature, cut IDs, sequence, time),
// the state packets' rate, the server's four packets, malformed datagrams, the end of a match
// and a connection released in the middle of one.
#include "FakeMatchServer.h"
#include "Foundation/HostClock.h"
#include "Foundation/HostHandOver.h"
#include "Foundation/HostRunLoop.h"
#include "GameServerLogic.h"
#include "LoopbackGameServer.h"
#include "MatchServer.h"
#include "Networking/ZPLocalGameServer.h"
#include "Range/RealtimeGameConnection.h"
#include "StandingTargets.h"
#include "TestFiles.h"

namespace realtime_connection_test {

using zptest::eventually;
using zptest::FakeMatchServer;
using zptest::PacketBytes;
using zptest::textAt;
using zptest::valueAt;

// Passed to the constructor so that the tests can work out the expected key and hit signatures
// themselves. The log test also searches the output for this text.
constexpr const char* kSigning = "Test-signing-text19";  // 19 characters, this test's own

// One player's record in a game state, with the members in packet order. The defaults let a test
// write just an ID, as in {"x"}, and leave the numbers at zero.
struct Entry {
    std::string id;
    float yaw = 0, pitch = 0, lastShot = 0;
    int score = 0;
};

// Builds the server's packet type 21. After the two-part header (size, then type) come the two
// times and four records of 80 bytes: a 64-byte ID, yaw, pitch, last shot time and score. They
// start at 12, 92, 172 and 252, and 12 + 4 * 80 = 332, so a fifth entry would not fit.
std::vector<unsigned char> gameState(float timeRemaining, float playDuration, const std::vector<Entry>& entries)
{
    PacketBytes packet(332);
    packet.header(332, 21).put<float>(4, timeRemaining).put<float>(8, playDuration);
    std::size_t offset = 12;
    for (const Entry& e : entries) {
        packet.text(offset, e.id).put<float>(offset + 64, e.yaw).put<float>(offset + 68, e.pitch);
        packet.put<float>(offset + 72, e.lastShot).put<int32_t>(offset + 76, e.score);
        offset += 80;
    }
    return packet.bytes;
}

// Builds packet type 22. The text takes the last 64 bytes, 28 to 91, so a text of 64 characters
// fills the field with no NUL after it. Bytes 12 to 23 are not set here.
std::vector<unsigned char> targetMessage(int target, int intValue, float floatValue, const std::string& text)
{
    PacketBytes packet(92);
    packet.header(92, 22).put<int32_t>(4, target).put<int32_t>(8, intValue).put<float>(24, floatValue).text(28, text);
    return packet.bytes;
}

class RealtimeGameConnectionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Must come before a connection is made, since its throttle and countdown run on the
        // current clock. Time then stands still until a test advances it, which makes exact checks
        // possible.
        clock = zhost::HostClock::createVirtual();
        zhost::HostClock::setCurrent(clock);
    }
    void TearDown() override { zhost::HostClock::setCurrent(nullptr); }

    // The level hash, the session and the signing text make up the connection key, so a test that
    // expects a certain key has to use the same three values.
    std::unique_ptr<RealtimeGameConnection> connect(const std::string& player = "player-1",
                                                    const std::string& session = "session-7")
    {
        return std::make_unique<RealtimeGameConnection>("127.0.0.1", server.port(), player, session, "levelhash",
                                                        kSigning);
    }
    // One state packet past the throttle, so the stand-in knows where the client is.
    void sendState(RealtimeGameConnection& connection, float yaw = 0, float pitch = 0)
    {
        // 0.02 s is longer than the throttle's 1/70 s (about 0.0143 s), so this call does send,
        // whatever was sent just before it.
        clock->advance(0.02);
        // Counted before the send, so the wait below is for one more datagram and works at any
        // point of a test. A failed ASSERT here leaves the helper, not the test that called it.
        const std::size_t before = server.datagrams().size();
        connection.sendState(yaw, pitch);
        ASSERT_TRUE(server.waitForDatagrams(before + 1));
    }
    // The newest datagram the server has recorded, so a test must have waited for its packet
    // before it calls this.
    std::vector<unsigned char> last() { return server.datagrams().back().bytes; }
    // A target message after the datagrams under test: once it is queued, they were handled.
    void markAndWait(RealtimeGameConnection& connection, int marker = 999)
    {
        // The marker's index must differ from the target indices under test. It stays in the
        // queue, so a later takeMessages() returns it too.
        server.sendToClient(targetMessage(marker, 0, 0, "marker"));
        ASSERT_TRUE(eventually([&] {
            // The queue is filled while the test thread polls, so it is looked at under its mutex.
            std::lock_guard<std::recursive_mutex> lock(connection.messagesMutex);
            return !connection.messages.empty() && connection.messages.back().targetIndex == marker;
        }));
    }

    std::shared_ptr<zhost::HostClock> clock;
    FakeMatchServer server;
};

// Checks the 156 bytes of a state packet: size, type, two ID fields of 64 bytes, the
// eight-character key at 132, yaw, pitch, the shot count and the time of the last shot.
TEST_F(RealtimeGameConnectionTest, StatePacketCarriesTheIdentityKeyAimAndShots)
{
    auto connection = connect();
    ASSERT_TRUE(connection->isConnected());
    // The constructor's own state packet waits for the throttle: no time passed yet.
    EXPECT_FALSE(server.waitForDatagrams(1, 0.05));

    sendState(*connection, 0.25f, -0.5f);
    std::vector<unsigned char> packet = last();
    ASSERT_EQ(packet.size(), 156u);
    EXPECT_EQ(valueAt<uint16_t>(packet, 0), 156);
    EXPECT_EQ(valueAt<uint16_t>(packet, 2), 2);
    EXPECT_EQ(textAt(packet, 4, 64), "player-1");
    EXPECT_EQ(textAt(packet, 68, 64), "session-7");
    // The key starts after the header and the two ID fields, 4 + 64 + 64 = 132, and has eight
    // characters with no NUL of its own.
    const std::string key(packet.begin() + 132, packet.begin() + 140);
    EXPECT_EQ(key, zpgameserver::MatchServer::connectionKey("levelhash", "session-7", kSigning));
    EXPECT_EQ(connection->getConnectionKey(), key);
    EXPECT_FLOAT_EQ(valueAt<float>(packet, 140), 0.25f);
    EXPECT_FLOAT_EQ(valueAt<float>(packet, 144), -0.5f);
    EXPECT_EQ(valueAt<int32_t>(packet, 148), 0);
    EXPECT_FLOAT_EQ(valueAt<float>(packet, 152), 0.0f);

    // A shot takes the server's latest time (not advanced by the local clock).
    server.sendToClient(gameState(42.5f, 40.0f, {}));
    // The shots below take whatever time the connection holds, so the state has to be taken in
    // before they are recorded.
    ASSERT_TRUE(eventually([&] { return connection->timeRemaining.load() == 42.5f; }));
    // With this second gone the local countdown would read 41.5, so the 42.5 expected below can
    // only be the server's own value.
    clock->advance(1.0);
    connection->recordShot();
    connection->recordShot();
    sendState(*connection);
    packet = last();
    // The count covers both shots although neither call was followed by a packet of its own: shots
    // add up until a state goes out.
    EXPECT_EQ(valueAt<int32_t>(packet, 148), 2);
    EXPECT_FLOAT_EQ(valueAt<float>(packet, 152), 42.5f);
}

TEST_F(RealtimeGameConnectionTest, StatePacketsKeepToSeventyASecondWhileTheAimFollowsEveryCall)
{
    // Works on virtual time, so the number of packets depends on the throttle and not on how fast
    // the machine runs.
    auto connection = connect();
    sendState(*connection, 1.0f, 1.0f);
    // Within 1/70 s: no packet, but the angles are kept for the next one.
    clock->advance(0.005);
    connection->sendState(2.0f, 2.0f);
    EXPECT_FALSE(server.waitForDatagrams(2, 0.05));

    // A second of frames at 240 Hz.
    for (int i = 0; i < 240; ++i) {
        // A frame lasts about 4.17 ms. Three frames (12.5 ms) are within the 14.3 ms limit and
        // four (16.7 ms) are past it, so a throttle counted from the last packet sends on every
        // fourth frame: 60 in the second, between the two bounds.
        clock->advance(1.0 / 240.0);
        connection->sendState(static_cast<float>(i), 0.0f);
    }
    // The lower bound is waited for (the server's thread may lag behind), the upper one read
    // after a moment for stragglers.
    EXPECT_TRUE(server.waitForDatagrams(1 + 55));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // The packet of the first sendState() above is not part of the measured second.
    const std::size_t sent = server.datagrams().size() - 1;
    EXPECT_LE(sent, 70u);
    EXPECT_GE(sent, 55u);
}

// Checks the 168 bytes of a hit packet. The clock does not move between the three hits, so this
// also shows that hits are not held back by the state packets' throttle.
TEST_F(RealtimeGameConnectionTest, HitPacketsAreSignedAndNumberedFromZero)
{
    auto connection = connect();
    sendState(*connection);
    struct Hit {
        int target, points;
    };
    // A negative target, target zero and negative points must go into both the packet and its
    // signature unchanged.
    const std::vector<Hit> hits = {{4, 100}, {-3, 25}, {0, -7}};
    for (const Hit& hit : hits)
        connection->sendTargetHit(hit.target, hit.points);
    ASSERT_TRUE(server.waitForDatagrams(1 + hits.size()));
    const auto datagrams = server.datagrams();
    for (std::size_t i = 0; i < hits.size(); ++i) {
        SCOPED_TRACE(i);
        // Datagram 0 is the state packet, so hit i is datagram 1 + i.
        const std::vector<unsigned char>& packet = datagrams[1 + i].bytes;
        ASSERT_EQ(packet.size(), 168u);
        EXPECT_EQ(valueAt<uint16_t>(packet, 0), 168);
        EXPECT_EQ(valueAt<uint16_t>(packet, 2), 3);
        EXPECT_EQ(textAt(packet, 4, 64), "player-1");
        EXPECT_EQ(std::string(packet.begin() + 132, packet.begin() + 140), connection->getConnectionKey());
        // No game state yet: the time the connection starts with.
        EXPECT_FLOAT_EQ(valueAt<float>(packet, 140), 100.0f);
        EXPECT_EQ(valueAt<int32_t>(packet, 144), hits[i].target);
        EXPECT_EQ(valueAt<int32_t>(packet, 148), 0);
        // The sequence number counts hits, not packets: the state sent before them does not use up
        // a number.
        EXPECT_EQ(valueAt<int32_t>(packet, 152), static_cast<int>(i));
        EXPECT_EQ(valueAt<int32_t>(packet, 156), hits[i].points);
        // The signature covers the session, target, sequence number, points and signing text. A
        // change to one of these in the packet alone would make the two sides disagree.
        EXPECT_EQ(std::string(packet.begin() + 160, packet.begin() + 168),
                  zpgameserver::MatchServer::hitSignature("session-7", hits[i].target, static_cast<int>(i),
                                                          hits[i].points, kSigning));
    }
}

// An ID field has 64 bytes and its last one must stay zero, which leaves 63 characters. Both kinds
// of client packet are checked, as they share the layout of their first 132 bytes.
TEST_F(RealtimeGameConnectionTest, LongIdentitiesAreCutToSixtyThreeCharacters)
{
    const std::string player(70, 'p');
    // Sixty letters and then different digits show where the cut falls: the 63 characters kept end
    // in "012".
    const std::string session = std::string(60, 's') + "0123456789";
    auto connection = connect(player, session);
    sendState(*connection);
    connection->sendTargetHit(1, 1);
    ASSERT_TRUE(server.waitForDatagrams(2));
    for (const auto& datagram : server.datagrams()) {
        EXPECT_EQ(textAt(datagram.bytes, 4, 64), player.substr(0, 63));
        EXPECT_EQ(datagram.bytes[4 + 63], 0);
        EXPECT_EQ(textAt(datagram.bytes, 68, 64), session.substr(0, 63));
        EXPECT_EQ(datagram.bytes[68 + 63], 0);
    }
}

// Each entry of a game state updates the player its ID names, whichever entry carried that
// player before: entries that change hands, a player added between packets and bytes after an
// ID's end. The table keeps the players in the order they became known.
TEST_F(RealtimeGameConnectionTest, EachEntryUpdatesThePlayerItNamesFromPacketToPacket)
{
    auto connection = connect();
    sendState(*connection);
    server.sendToClient(gameState(30.0f, 20.0f, {{"a", 1, 0, 0, 10}, {"b", 2, 0, 0, 20}}));
    ASSERT_TRUE(eventually([&] { return connection->timeRemaining.load() == 30.0f; }));
    {
        std::lock_guard<std::recursive_mutex> lock(connection->playersMutex);
        // Adds a player from the test's side between two packets. The later states must find this
        // record by its ID and keep its name.
        connection->players["c"].name = "Added";
    }
    // The first packet had "a" in record 0 and "b" in record 1. Now "b" is in record 0, the new
    // "c" in record 1 and "a" in record 2, so an update that went by position would give players
    // each other's numbers.
    std::vector<unsigned char> moved = gameState(29.0f, 20.0f, {{"b", 3, 0, 0, 21}, {"c", 4, 0, 0, 30}, {"a", 5, 0, 0, 11}});
    // Record 0 starts at byte 12, so "b" is at 12, its NUL at 13 and the stray byte at 14. Read as
    // a whole field the ID would look new; read up to the NUL it is still "b".
    moved[12 + 2] = 'x';  // "b", its NUL, then a stray byte
    const struct {
        std::vector<unsigned char> packet;
        float remaining;
        std::map<std::string, std::pair<float, int>> yawAndScore;
    } steps[] = {
        {moved, 29.0f, {{"a", {5, 11}}, {"b", {3, 21}}, {"c", {4, 30}}}},
        // The same entries again, then each one shifted by one.
        {gameState(28.0f, 20.0f, {{"b", 6, 0, 0, 22}, {"c", 7, 0, 0, 31}, {"a", 8, 0, 0, 12}}), 28.0f,
         {{"a", {8, 12}}, {"b", {6, 22}}, {"c", {7, 31}}}},
        {gameState(27.0f, 20.0f, {{"a", 9, 0, 0, 13}, {"b", 10, 0, 0, 23}, {"c", 11, 0, 0, 32}}), 27.0f,
         {{"a", {9, 13}}, {"b", {10, 23}}, {"c", {11, 32}}}},
    };
    // Each step has its own remaining time (29, 28, 27), which is how the wait below tells that
    // this very packet was handled.
    for (const auto& step : steps) {
        server.sendToClient(step.packet);
        // The checks below count on the packet's players being in the table once its time can be
        // seen and the mutex is taken. Keep that so when changing the order in which a state is
        // stored.
        ASSERT_TRUE(eventually([&] { return connection->timeRemaining.load() == step.remaining; }));
        std::lock_guard<std::recursive_mutex> lock(connection->playersMutex);
        std::vector<std::string> order;
        for (const auto& [id, player] : connection->players)
            order.push_back(id);
        EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "c"})) << step.remaining;
        for (const auto& [id, expected] : step.yawAndScore) {
            EXPECT_FLOAT_EQ(connection->players.at(id).aimYaw, expected.first) << id << " " << step.remaining;
            EXPECT_EQ(connection->players.at(id).score, expected.second) << id << " " << step.remaining;
        }
        EXPECT_EQ(connection->players.at("c").name, "Added");
        // A game state carries no names, so a player first met in one is called "Unknown" until
        // someone fills the name in.
        EXPECT_EQ(connection->players.at("b").name, "Unknown");
    }
}

// Follows the two times from their starting values through a game state and along the local
// countdown, and checks which records of that state reach the table.
TEST_F(RealtimeGameConnectionTest, GameStateSetsTheClockAndThePlayersAndAddsUnknownOnes)
{
    auto connection = connect();
    EXPECT_FLOAT_EQ(connection->getTimeRemaining(), 100.0f);
    // The time until the start is the remaining time less the play duration, so 100 and 50 mean
    // the connection starts with a play duration of 50.
    EXPECT_FLOAT_EQ(connection->getSecondsUntilStart(), 50.0f);
    {
        std::lock_guard<std::recursive_mutex> lock(connection->playersMutex);
        connection->players["player-1"].name = "Me";
    }
    sendState(*connection);
    const std::string longId(64, 'z');  // fills the field: read to its end, no further
    // Four records but three players afterwards: the one with the empty ID is passed over, and its
    // nines must not turn up anywhere.
    server.sendToClient(gameState(30.0f, 20.0f,
                                  {{"player-1", 0.5f, 0.25f, 31.0f, 300}, {"", 9, 9, 9, 9}, {"bot-2", -1, 1, 29.5f, 120},
                                   {longId, 0, 0, 0, 7}}));
    ASSERT_TRUE(eventually([&] { return connection->timeRemaining.load() == 30.0f; }));
    EXPECT_FLOAT_EQ(connection->playDuration.load(), 20.0f);
    {
        std::lock_guard<std::recursive_mutex> lock(connection->playersMutex);
        ASSERT_EQ(connection->players.size(), 3u);
        const RealtimePlayer& me = connection->players.at("player-1");
        EXPECT_EQ(me.name, "Me");
        EXPECT_FLOAT_EQ(me.aimYaw, 0.5f);
        EXPECT_FLOAT_EQ(me.aimPitch, 0.25f);
        EXPECT_FLOAT_EQ(me.lastShotTime, 31.0f);
        EXPECT_EQ(me.score, 300);
        const RealtimePlayer& bot = connection->players.at("bot-2");
        EXPECT_EQ(bot.name, "Unknown");
        // The ID is the table's key; the record's own playerId is not filled in by a game state.
        EXPECT_EQ(bot.playerId, "");
        EXPECT_EQ(bot.score, 120);
        EXPECT_EQ(connection->players.at(longId).score, 7);
    }
    struct Step {
        double advance;
        float remaining, untilStart;
    };
    // From 30 s remaining and 20 s of play: after 4 s 26 remain and 26 - 20 = 6 until the start.
    // After 12 more 14 remain, less than the play time, so the start stays at 0. After 20 more the
    // remaining time is -6: it runs below zero, while the time until the start does not.
    for (const Step& step : {Step{4, 26, 6}, Step{12, 14, 0}, Step{20, -6, 0}}) {
        clock->advance(step.advance);
        EXPECT_NEAR(connection->getTimeRemaining(), step.remaining, 1e-3);
        EXPECT_NEAR(connection->getSecondsUntilStart(), step.untilStart, 1e-3);
    }
    // A hit carries the server's time, not the local countdown.
    connection->sendTargetHit(2, 10);
    ASSERT_TRUE(server.waitForDatagrams(2));
    EXPECT_FLOAT_EQ(valueAt<float>(last(), 140), 30.0f);
}

// Messages are queued as they arrive and handed over together, in the order they came, by
// takeMessages(), which leaves the queue empty.
TEST_F(RealtimeGameConnectionTest, TargetMessagesQueueInOrderUntilTaken)
{
    auto connection = connect();
    sendState(*connection);
    EXPECT_FALSE(connection->hasMessages());
    server.sendToClient(targetMessage(3, 50, 12.5f, "bot-1"));
    // The second text fills its field to the last byte, so the reader must stop at 64 characters
    // without finding a NUL.
    server.sendToClient(targetMessage(7, 10, 11.0f, std::string(64, 'x')));
    ASSERT_TRUE(eventually([&] {
        std::lock_guard<std::recursive_mutex> lock(connection->messagesMutex);
        return connection->messages.size() == 2;
    }));
    EXPECT_TRUE(connection->hasMessages());
    const std::vector<RealtimeMessage> taken = connection->takeMessages();
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(taken[0].targetIndex, 3);
    EXPECT_EQ(taken[0].intValue, 50);
    EXPECT_FLOAT_EQ(taken[0].floatValue, 12.5f);
    EXPECT_EQ(taken[0].text, "bot-1");
    EXPECT_EQ(taken[1].targetIndex, 7);
    EXPECT_EQ(taken[1].text, std::string(64, 'x'));
    EXPECT_FALSE(connection->hasMessages());
    EXPECT_TRUE(connection->takeMessages().empty());
}

// A datagram must hold the four-byte header, then have a known type, and its real length, its size
// field and the length of its type must agree. One that fails is logged and changes neither the
// times, the players nor the queue.
TEST_F(RealtimeGameConnectionTest, MalformedDatagramsAreDroppedWithTheirAlertAndTheConnectionCarriesOn)
{
    auto connection = connect();
    sendState(*connection);
    const std::string tooSmall = "Too small of UDP packet found. This should not be possible";
    const std::string mismatch = "SIZE MISSMATCH IN PACKET STRUCTURE";
    const std::string illegal = "Illegal Packet Type!";
    // A proper game state with one byte too many. Had it been taken in, the remaining time would
    // be 1 and player "x" would be in the table, which the checks below rule out.
    std::vector<unsigned char> longer = gameState(1, 1, {{"x"}});
    longer.push_back(0);
    struct Case {
        std::vector<unsigned char> bytes;
        std::string alert;
    };
    // The first three are shorter than the header; the empty one is a valid UDP datagram and must
    // not be taken for the end of the connection. In the 134-byte case length and field agree, but
    // type 24 needs 308. Types 20 and 25 lie on either side of the server's range, and type 2 is
    // the client's own state packet.
    const std::vector<Case> cases = {
        {{}, tooSmall},
        {{21, 0}, tooSmall},
        {{0x4c, 0x01, 21}, tooSmall},
        {PacketBytes(332).header(331, 21).bytes, mismatch},
        {longer, mismatch},  // 333 bytes, the field says 332
        {PacketBytes(92).header(93, 22).bytes, mismatch},
        {PacketBytes(134).header(134, 24).bytes, mismatch},
        {PacketBytes(332).header(332, 20).bytes, illegal},
        {PacketBytes(332).header(332, 25).bytes, illegal},
        {PacketBytes(156).header(156, 2).bytes, illegal},
    };
    const std::string out = zptest::capturedStdout([&] {
        for (const Case& c : cases)
            server.sendToClient(c.bytes);
        // Waited for inside the capture, so the alerts of the datagrams before the marker are
        // already in the captured text.
        markAndWait(*connection);
    });
    std::size_t from = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes.size());
        const std::size_t at = out.find(c.alert, from);
        ASSERT_NE(at, std::string::npos) << out;
        // The search goes on behind the alert just found, so several cases with the same text each
        // need an alert of their own, in the order sent.
        from = at + c.alert.size();
    }
    EXPECT_FLOAT_EQ(connection->timeRemaining.load(), 100.0f);
    EXPECT_EQ(connection->takeMessages().size(), 1u);  // the marker only
    {
        std::lock_guard<std::recursive_mutex> lock(connection->playersMutex);
        EXPECT_TRUE(connection->players.empty());
    }
    server.sendToClient(gameState(12.0f, 40.0f, {}));
    EXPECT_TRUE(eventually([&] { return connection->timeRemaining.load() == 12.0f; }));
}

// The results are the last packet a connection takes in: they set the final scores, set the
// remaining time to zero, raise gameOver and close the socket.
TEST_F(RealtimeGameConnectionTest, ResultsEndTheMatchAndCloseTheSocket)
{
    auto connection = connect();
    sendState(*connection);
    server.sendToClient(gameState(3.0f, 40.0f, {{"player-1", 0, 0, 0, 10}}));
    ASSERT_TRUE(eventually([&] { return connection->timeRemaining.load() == 3.0f; }));
    // Two seconds pass between the last game state and the results, so the countdown check below
    // can tell whether the results restarted the clock.
    clock->advance(2.0);

    // Packet type 24: the header and four records of 76 bytes, each a 64-byte ID, score, targets
    // hit and shots fired. They start at 4, 80, 156 and 232 and end at 308. "bot-3" goes into the
    // third, so the unused second record must not stop the reading.
    PacketBytes results(308);
    results.header(308, 24);
    results.text(4, "player-1").put<int32_t>(4 + 64, 500).put<int32_t>(4 + 68, 5).put<int32_t>(4 + 72, 9);
    results.text(80 + 76, "bot-3").put<int32_t>(156 + 64, 300).put<int32_t>(156 + 68, 3).put<int32_t>(156 + 72, 3);
    server.sendToClient(results.bytes);
    ASSERT_TRUE(eventually([&] { return connection->gameOver.load(); }));
    EXPECT_FLOAT_EQ(connection->timeRemaining.load(), 0.0f);
    // The results do not restart the clock of the latest game state.
    EXPECT_NEAR(connection->getTimeRemaining(), -2.0f, 1e-3);
    {
        std::lock_guard<std::recursive_mutex> lock(connection->playersMutex);
        const RealtimePlayer& me = connection->players.at("player-1");
        EXPECT_EQ(me.score, 500);
        EXPECT_EQ(me.targetsHit, 5);
        EXPECT_EQ(me.shotsFired, 9);
        EXPECT_EQ(connection->players.at("bot-3").name, "Unknown");
        EXPECT_EQ(connection->players.at("bot-3").targetsHit, 3);
    }
    // Nothing is heard any more, and a state send fails on the closed socket.
    server.sendToClient(gameState(50.0f, 40.0f, {}));
    const std::string out = zptest::capturedStdout([&] {
        // Past the throttle, so that the call really tries the closed socket; a throttled call
        // would print nothing.
        clock->advance(0.02);
        connection->sendState(0, 0);
    });
    EXPECT_NE(out.find("Error sending packet with error:-1\n"), std::string::npos) << out;
    // Real time, for the state sent above to arrive if anything were still listening. It would set
    // the time to 50.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FLOAT_EQ(connection->timeRemaining.load(), 0.0f);
    // One line says the match's socket is closed; the frames after it send nothing.
    const std::string later = zptest::capturedStdout([&] {
        for (int frame = 0; frame < 5; ++frame) {
            clock->advance(0.02);
            connection->sendState(0, 0);
        }
    });
    EXPECT_EQ(later.find("Error sending packet"), std::string::npos) << later;
}

// A hostile server names new players in every game state (the client once kept every one: 25,000
// states made 100,000 records). Until the match's players are named at most four are taken in;
// once they are, only they are, the others taken in before are dropped, and one log line says so.
TEST_F(RealtimeGameConnectionTest, AServersStrangersNeverGrowTheTableBeyondTheMatchsPlayers)
{
    auto connection = connect();
    sendState(*connection);
    // Numbers the states and is also their remaining time, so each has a value of its own to wait
    // for. It is part of the strangers' IDs too, so no ID comes twice.
    int sent = 0;
    // Batches small enough for the loopback's buffer; the last state of each is waited for. A
    // loaded machine may still drop a datagram, so the last one is sent again until it is heard.
    const auto flood = [&](int states, const std::vector<Entry>& named) {
        // Whole batches of 100, so the number of states should be a multiple of 100; a remainder
        // would not be sent.
        for (int batch = 0; batch < states / 100; ++batch) {
            std::vector<unsigned char> last;
            for (int i = 0; i < 100; ++i) {
                // The named players come first and strangers fill the rest of the four records.
                // With two named, 3000 states bring 6000 different strangers.
                std::vector<Entry> entries = named;
                while (entries.size() < 4)
                    entries.push_back({"stranger-" + std::to_string(sent) + "-" + std::to_string(entries.size())});
                ++sent;
                last = gameState(static_cast<float>(sent), 20.0f, entries);
                server.sendToClient(last);
            }
            int polls = 0;
            ASSERT_TRUE(eventually([&] {
                // Sending the same state again is harmless: it has the same time and the same IDs.
                if (++polls % 50 == 0)
                    server.sendToClient(last);
                return connection->timeRemaining.load() == static_cast<float>(sent);
            }));
        }
    };
    // Copies the IDs under the mutex so that the checks can compare them without holding it.
    const auto tableIds = [&] {
        std::lock_guard<std::recursive_mutex> lock(connection->playersMutex);
        std::vector<std::string> ids;
        for (const auto& [id, player] : connection->players)
            ids.push_back(id);
        return ids;
    };
    const std::string out = zptest::capturedStdout([&] {
        flood(300, {});
        EXPECT_EQ(tableIds().size(), RealtimeGameConnection::kMaxPlayers) << "before the match names its players";

        // From here on the named IDs alone may enter. The table is empty at first: naming a player
        // allows it in but does not add it, the next state that carries it does.
        connection->expectPlayers({"player-1", "bot-2"});
        EXPECT_TRUE(tableIds().empty()) << "the strangers taken in before are dropped";
        flood(3000, {{"player-1", 0, 0, 0, 40}, {"bot-2", 0, 0, 0, 30}});
        EXPECT_EQ(tableIds(), (std::vector<std::string>{"player-1", "bot-2"}));

        PacketBytes results(308);
        results.header(308, 24);
        // A stranger in the results is kept out just as in a game state, while "bot-2" in the next
        // record must still get its final numbers.
        results.text(4, "stranger-x").put<int32_t>(4 + 64, 900);
        results.text(80, "bot-2").put<int32_t>(80 + 64, 300).put<int32_t>(80 + 68, 3).put<int32_t>(80 + 72, 4);
        server.sendToClient(results.bytes);
        ASSERT_TRUE(eventually([&] { return connection->gameOver.load(); }));
    });
    EXPECT_EQ(tableIds(), (std::vector<std::string>{"player-1", "bot-2"}));
    {
        std::lock_guard<std::recursive_mutex> lock(connection->playersMutex);
        // "player-1" is not in the results and keeps the 40 of the last game state.
        EXPECT_EQ(connection->players.at("player-1").score, 40);
        EXPECT_EQ(connection->players.at("bot-2").score, 300);
        EXPECT_EQ(connection->players.at("bot-2").shotsFired, 4);
        EXPECT_EQ(connection->players.at("bot-2").name, "Unknown") << "named, not yet filled by the range screen";
    }
    const std::string line = "a player this match does not have";
    const std::size_t first = out.find(line);
    EXPECT_NE(first, std::string::npos) << out.substr(0, 2000);
    // Thousands of strangers were turned away, yet a second search behind the first hit finds
    // nothing.
    EXPECT_EQ(out.find(line, first + 1), std::string::npos) << "logged once";
}

// A headless run (the ordered hand-over on): each state sent is a request, and the server's
// packets up to its next game state are taken in on the main thread at that request's
// refresh, timed by the virtual clock then. The results end the requests still open, so the
// frames after the match wait for nothing.
TEST_F(RealtimeGameConnectionTest, InAHeadlessRunAStatesAnswerIsTakenInAtItsOwnRefresh)
{
    // The run loop and the hand-over are shared by the whole process, so the test starts from a
    // reset loop and has to put both back at its end.
    zhost::HostRunLoop& loop = zhost::HostRunLoop::main();
    loop.reset();
    constexpr std::uint64_t kLatency = 3;
    zhost::HostHandOver::instance().enable(kLatency, 2.0);
    // A destructor does the clearing up, so it also happens when an ASSERT leaves the test early.
    // It is declared before the connection and so runs after the connection is gone.
    struct HandOverOff {
        ~HandOverOff()
        {
            zhost::HostHandOver::instance().disable();
            zhost::HostRunLoop::main().reset();
        }
    } off;
    auto connection = connect();
    // Each pass moves the virtual clock by 1/60 s. Two passes take it beyond the throttle, so the
    // sendState() below is not held back.
    loop.runOnce();
    loop.runOnce();
    const std::uint64_t asked = loop.currentRefresh();
    connection->sendState(0.1f, 0.2f);
    ASSERT_TRUE(server.waitForDatagrams(1));
    server.sendToClient(targetMessage(4, 25, 1.5f, "bot-1"));
    // The target message goes out before the game state that completes the answer, so both belong
    // to this request and appear at the same refresh.
    server.sendToClient(gameState(30.0f, 40.0f, {{"player-1", 0, 0, 0, 70}}));
    // Real time for both packets to reach the client. The loop below can then show that they are
    // held back and not merely late.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    while (loop.refreshCount() < asked + kLatency) {
        EXPECT_FALSE(connection->hasMessages()) << loop.refreshCount();
        EXPECT_FLOAT_EQ(connection->timeRemaining.load(), 100.0f);
        loop.runOnce();
    }
    loop.runOnce();  // the request's refresh
    ASSERT_TRUE(connection->hasMessages());
    EXPECT_EQ(connection->takeMessages().front().targetIndex, 4);
    // Exactly 30, although real time has passed and several refreshes went by since the request:
    // the countdown starts when the state is taken in, not when it was received.
    EXPECT_FLOAT_EQ(connection->getTimeRemaining(), 30.0f);
    loop.runOnce();
    EXPECT_FLOAT_EQ(connection->getTimeRemaining(), 30.0f - 1.0f / 60.0f);

    // Two states on their way when the results come: the second is never answered.
    connection->sendState(0, 0);
    // One pass is 16.7 ms, longer than the 14.3 ms throttle, so the second state is a packet and a
    // request of its own.
    loop.runOnce();
    connection->sendState(0, 0);
    ASSERT_TRUE(server.waitForDatagrams(3));
    PacketBytes results(308);
    results.header(308, 24).text(4, "player-1").put<int32_t>(4 + 64, 70);
    server.sendToClient(results.bytes);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const auto start = std::chrono::steady_clock::now();
    // Six refreshes go past the point where both requests are due, at a latency of three. The
    // limit below is in real time: the loop must not stand waiting for an answer that will not
    // come.
    for (int i = 0; i < 6; ++i)
        loop.runOnce();
    EXPECT_TRUE(connection->gameOver.load());
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 1.0);
    EXPECT_EQ(zhost::HostHandOver::instance().heldCount(), 0u);
}

// Destroys the connection while packets keep pouring in, so its receiving side has to be stopped
// before the members it writes to are gone. Three rounds give the two threads more than one chance
// to meet badly.
TEST_F(RealtimeGameConnectionTest, ReleasedInTheMiddleOfAMatchWhileStatesArriveLeavesNothingBehind)
{
    for (int round = 0; round < 3; ++round) {
        auto connection = connect();
        sendState(*connection);
        std::atomic<bool> stop{false};
        std::thread flood([&] {
            while (!stop)
                server.sendToClient(gameState(20.0f, 10.0f, {{"a"}, {"b"}, {"c"}, {"d"}}));
        });
        // Makes sure that packets are being handled before the connection is released; a new
        // connection starts at 100.
        ASSERT_TRUE(eventually([&] { return connection->timeRemaining.load() == 20.0f; }));
        connection.reset();
        // Set after the release, so the flood goes on all through the destructor.
        stop = true;
        flood.join();
    }
}

TEST_F(RealtimeGameConnectionTest, ANameThatDoesNotResolveLeavesItUnconnectedAndTheLogWithoutSecrets)
{
    std::unique_ptr<RealtimeGameConnection> connection;
    const std::string failed = zptest::capturedStdout([&] {
        connection = std::make_unique<RealtimeGameConnection>("", server.port(), "player-1", "session-7", "levelhash",
                                                              kSigning);
        // Past the throttle, so the silence checked below comes from having no connection and not
        // from a state sent too early.
        clock->advance(0.02);
        connection->sendState(0, 0);
        connection->sendTargetHit(1, 1);
    });
    EXPECT_FALSE(connection->isConnected());
    EXPECT_NE(failed.find("Invalid address."), std::string::npos) << failed;
    // Without a connection the sends are skipped, not tried and reported as failed.
    EXPECT_EQ(failed.find("Error sending packet"), std::string::npos) << failed;
    EXPECT_FALSE(server.waitForDatagrams(1, 0.05));

    // The second half is a working connection that sends both kinds of packet, so the search for
    // secrets covers the normal log as well as the failing one.
    const std::string fine = zptest::capturedStdout([&] {
        auto reached = connect();
        sendState(*reached);
        reached->sendTargetHit(1, 1);
        ASSERT_TRUE(server.waitForDatagrams(2));
    });
    // The search also covers the digest of the level hash, session and signing text, and its first
    // eight characters, which is the length of a connection key.
    const std::string digest = zpgameserver::GameServerLogic::digestMD5(std::string("levelhash--session-7") + kSigning);
    for (const std::string& secret : {std::string(kSigning), digest, digest.substr(0, 8)})
        EXPECT_EQ((failed + fine).find(secret), std::string::npos) << secret;
}

TEST_F(RealtimeGameConnectionTest, TheRunsSigningTextComesFromTheGameServersDescriptor)
{
    zptest::InProcessGameServer game;
    std::string error;
    // Must come before the connection is made: the constructor below gets no signing text and
    // depends on the one from this descriptor.
    ASSERT_TRUE(ZPLocalGameServer::useDescriptorFile(game.descriptorPath(), error)) << error;
    zpgameserver::MatchServer& matches = game.logic().matchServer();
    matches.setLogSink([](const std::string&) {});
    zpgameserver::MatchServer::Timings timings;
    // The shooting starts at once (a hit before it is refused) and lasts the test.
    timings.waitSeconds = 0;
    timings.playSeconds = 30;
    matches.setTimings(timings);
    zpgameserver::MatchServer::Setup setup;
    setup.playerIds = {"me"};
    setup.botIds = {"bot-1"};
    setup.levelHash = "levelhash";
    setup.targets = zptest::standingTargets(4, 30);
    const auto match = matches.startMatch(setup);

    // Here the constructor's last argument is left out, and the peer is the real match server,
    // which checks the key and signature itself.
    RealtimeGameConnection connection("127.0.0.1", match.port, "me", match.session, "levelhash");
    clock->advance(0.02);
    connection.sendState(0, 0);
    // Any value other than the starting 100 shows that a first game state came back, so the server
    // knows this client before the hit is sent.
    ASSERT_TRUE(eventually([&] { return connection.timeRemaining.load() != 100.0f; }));
    connection.sendTargetHit(1, 30);
    ASSERT_TRUE(eventually([&] { return matches.acceptedHits().size() == 1; }));
    // The hit was accepted and nothing was refused, so both sides signed with the same text.
    EXPECT_TRUE(matches.refusals().empty());
    EXPECT_EQ(connection.getConnectionKey(),
              zpgameserver::MatchServer::connectionKey("levelhash", match.session, game.logic().secrets().matchSigningText));
}

}  // namespace realtime_connection_test
