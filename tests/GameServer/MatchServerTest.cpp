// The range's match server on 127.0.0.1 with short timings, driven by clients that craft their
// datagrams byte by byte: a whole match (game states, the start text, bot hits, an echoed hit,
// the results), what it refuses, and what its log never holds.
#include <limits>
#include <map>

#include "FakeMatchServer.h"
#include "LocalGameServer.h"
#include "LoopbackGameServer.h"
#include "GameContent.h"
#include "MatchServer.h"
#include "RangeLevel.h"
#include "StandingTargets.h"
#include "TestFiles.h"
#include "TestPaths.h"

namespace match_server_test {

using zpgameserver::MatchServer;
using zptest::FakeMatchServer;
using zptest::PacketBytes;
using zptest::textAt;
using zptest::valueAt;

// The fixture's server and the helpers below derive connection keys and hit signatures from the
// same text, so a datagram built here passes the server's checks unless a test spoils it on
// purpose.
constexpr const char* kSigning = "Match-test-signing!";  // 19 characters, this test's own

// A match lasts 0.3 + 0.9 = 1.2 s in real time, with no seed and no frame length set. The
// expectations on the countdown further down are worked out from these numbers, so change them
// together.
MatchServer::Timings quick()
{
    MatchServer::Timings timings;
    timings.waitSeconds = 0.3;
    timings.playSeconds = 0.9;
    timings.tickSeconds = 0.05;
    timings.botHitEverySeconds = 0.15;
    return timings;
}

// Lays out the part that every client datagram shares: its size at 0, its type at 2, the player at
// 4, the session at 68 (4 + 64) and the first eight characters of the connection key at 132. A
// packet's own fields therefore start at 140.
std::vector<unsigned char> header(std::size_t size, uint16_t type, const std::string& player, const std::string& session,
                                  const std::string& key)
{
    PacketBytes packet(size);
    packet.header(static_cast<uint16_t>(size), type).text(4, player).text(68, session).text(132, key.substr(0, 8));
    return packet.bytes;
}

// A client state is type 2: the shared 140 bytes, then four values of 4 bytes each, which makes
// 156. The shot count at 148 is what the results later report for the player.
std::vector<unsigned char> state(const std::string& player, const std::string& session, const std::string& key,
                                 float yaw = 0.5f, int shots = 0)
{
    PacketBytes packet(156);
    // The header's bytes replace the packet's own buffer. Both are 156 bytes long, so the offsets
    // written next stay inside it.
    packet.bytes = header(156, 2, player, session, key);
    packet.put<float>(140, yaw).put<float>(144, -0.25f).put<int32_t>(148, shots).put<float>(152, 0.0f);
    return packet.bytes;
}

// A hit is type 3. Leaving the signature empty gives one that matches the target, sequence and
// points passed in; a test passes its own text to send a hit that does not verify.
std::vector<unsigned char> hit(const std::string& player, const std::string& session, const std::string& key, int target,
                               int sequence, int points, std::string signature = "")
{
    // Computed from the same values that go into the packet, for a signature covers all of them:
    // changing the points after signing makes the server refuse the hit.
    if (signature.empty())
        signature = MatchServer::hitSignature(session, target, sequence, points, kSigning);
    PacketBytes packet(168);
    packet.bytes = header(168, 3, player, session, key);
    packet.put<float>(140, 10.0f).put<int32_t>(144, target).put<int32_t>(152, sequence).put<int32_t>(156, points);
    // The datagram has room for eight characters of the signature, from 160 to the end at 168.
    packet.text(160, signature.substr(0, 8));
    return packet.bytes;
}

// Takes the port in host order, as the server reports it, and turns port and address into network
// order for the socket call.
sockaddr_in serverAddress(uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// Picks the client's received datagrams of one type, in the order they are stored. The types the
// server sends are 21 for a game state, 22 for a hit, 23 for the text on the screen and 24 for the
// results.
std::vector<std::vector<unsigned char>> ofType(const FakeMatchServer& client, uint16_t type)
{
    std::vector<std::vector<unsigned char>> found;
    // The type sits in bytes 2 and 3, so a datagram shorter than four bytes is passed over before
    // the type is read.
    for (const auto& datagram : client.datagrams())
        if (datagram.bytes.size() >= 4 && valueAt<uint16_t>(datagram.bytes, 2) == type)
            found.push_back(datagram.bytes);
    return found;
}

// The judge tests' clock follows the first player's states, an eighth of a second each, after a
// wait of half a second; the bots keep off the targets.
MatchServer::Timings judgedTimings()
{
    MatchServer::Timings timings;
    // At an eighth of a second per state the wait takes four states, and the whole match (0.5 +
    // 3.0) / 0.125 = 28.
    timings.waitSeconds = 0.5;
    timings.playSeconds = 3.0;
    // Far longer than the three seconds of shooting, so no bot takes a target that a test wants to
    // hit.
    timings.botHitEverySeconds = 1000.0;
    timings.frameSeconds = 0.125;
    timings.seed = 7;
    return timings;
}

// Moves a judged match on to this time of the shooting phase with the player's states.
void moveJudgedMatchTo(double time, FakeMatchServer& me, const sockaddr_in& to, const std::string& s,
                       const std::string& k, int& states)
{
    // After n states the clock stands at -0.5 + 0.125 n, where 0 is the start of the shooting. For
    // a time of 0.25 the loop stops at six states. The steps are whole binary fractions, so the
    // comparison is exact; a time already reached sends nothing.
    while (-0.5 + 0.125 * states < time) {
        ++states;
        me.sendTo(to, state("me", s, k, 0.5f, states));
        // Each state is answered by one game state or, at the end, by the results, so the two
        // counts together must equal the states sent. Waiting here keeps the clock known before
        // the next datagram goes out. A failed assertion leaves this helper but not the test that
        // called it.
        ASSERT_TRUE(zptest::eventually(
            [&] { return ofType(me, 21).size() + ofType(me, 24).size() == static_cast<std::size_t>(states); }));
    }
}

class MatchServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Lines are gathered under the lock because the server may log from its own thread while
        // the test reads the text.
        server.setLogSink([this](const std::string& line) {
            std::lock_guard<std::mutex> lock(logMutex);
            log += line + "\n";
        });
    }
    std::string logText()
    {
        // The text is copied while the lock is held, so the caller can search it while more lines
        // come in.
        std::lock_guard<std::mutex> lock(logMutex);
        return log;
    }
    std::vector<std::string> reasons()
    {
        std::vector<std::string> all;
        for (const MatchServer::Refusal& refusal : server.refusals())
            all.push_back(refusal.reason);
        return all;
    }
    // Starts a match with standing targets and the level hash that key() uses too. The bots' 25
    // points differ from the targets' 10 or 40, so a score shows who earned it. Magazine and
    // reload stay at the setup's defaults.
    MatchServer::Started start(std::vector<std::string> players, std::vector<std::string> bots, int targets = 6,
                               int points = 10)
    {
        MatchServer::Setup setup;
        setup.playerIds = std::move(players);
        setup.botIds = std::move(bots);
        setup.levelHash = "level-hash";
        setup.targets = zptest::standingTargets(targets, points);
        setup.botPoints = 25;
        return server.startMatch(setup);
    }
    // The hash must be the one given to start(), or the server refuses each datagram for a wrong
    // connection key.
    std::string key(const std::string& session) { return MatchServer::connectionKey("level-hash", session, kSigning); }

    MatchServer server{kSigning, quick()};
    std::mutex logMutex;
    std::string log;
};

// Plays one whole match in real time and then reads the received datagrams by their offsets, so it
// also pins down the layout of the server's messages.
TEST_F(MatchServerTest, AMatchSendsStatesTheStartTextBotHitsTheEchoAndTheResults)
{
    const MatchServer::Started match = start({"me"}, {"bot-1", "bot-2"}, 6, 40);
    ASSERT_NE(match.port, 0);
    EXPECT_EQ(server.port(), match.port);
    FakeMatchServer client;
    const sockaddr_in to = serverAddress(match.port);
    // The first valid state ties the player to this socket's address. Its three shots turn up
    // again in the results.
    client.sendTo(to, state("me", match.session, key(match.session), 0.5f, 3));
    // The start text marks the beginning of the shooting phase, and a hit sent before it would be
    // refused.
    ASSERT_TRUE(zptest::eventually([&] { return !ofType(client, 23).empty(); }));
    client.sendTo(to, hit("me", match.session, key(match.session), 2, 0, 40));
    ASSERT_TRUE(zptest::eventually([&] { return server.isMatchOver(match.session); }, 5.0));
    // The server can count the match as over before the client has read the last datagram. The
    // pause also gives anything wrongly sent after the results time to arrive.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));

    const auto states = ofType(client, 21);
    // 1.2 s at a tick of 0.05 s makes about 24 states; asking for ten leaves room for a slow
    // machine.
    ASSERT_GE(states.size(), 10u);
    // The countdown at 4 covers wait and shooting together, at most 0.3 + 0.9 = 1.2 s, and falls
    // from state to state. The value at 8 is the length of the shooting phase alone.
    EXPECT_LE(valueAt<float>(states.front(), 4), 1.2f);
    EXPECT_GT(valueAt<float>(states.front(), 4), valueAt<float>(states.back(), 4));
    EXPECT_FLOAT_EQ(valueAt<float>(states.front(), 8), 0.9f);
    EXPECT_EQ(textAt(states.front(), 12, 64), "me");
    EXPECT_FLOAT_EQ(valueAt<float>(states.front(), 12 + 64), 0.5f);
    // Player entries are 80 bytes apart from 12 on: 12, 92, 172 and 252. With one player and two
    // bots the fourth entry is empty, so its name starts with a zero byte.
    EXPECT_EQ(textAt(states.front(), 92, 64), "bot-1");
    EXPECT_EQ(textAt(states.front(), 172, 64), "bot-2");
    EXPECT_EQ(states.front()[252], 0);
    // The start text comes once, when the shooting begins.
    const auto shows = ofType(client, 23);
    ASSERT_EQ(shows.size(), 1u);
    EXPECT_EQ(shows[0].size(), 134u);
    EXPECT_EQ(textAt(shows[0], 6, 128), "SHOOT!");
    EXPECT_LE(valueAt<float>(states.back(), 4), 0.9f);

    std::vector<std::string> hitters;
    bool echoed = false;
    for (const auto& message : ofType(client, 22)) {
        // A hit message carries the target at 4, the points at 8 and the name of who hit it at 28,
        // which ends it at 28 + 64 = 92.
        ASSERT_EQ(message.size(), 92u);
        const std::string who = textAt(message, 28, 64);
        hitters.push_back(who);
        EXPECT_GE(valueAt<int32_t>(message, 4), 0);
        EXPECT_LT(valueAt<int32_t>(message, 4), 6);
        if (who == "me") {
            echoed = true;
            EXPECT_EQ(valueAt<int32_t>(message, 4), 2);
            EXPECT_EQ(valueAt<int32_t>(message, 8), 40);
        } else {
            EXPECT_EQ(valueAt<int32_t>(message, 8), 25);
        }
    }
    EXPECT_TRUE(echoed);
    EXPECT_NE(std::find(hitters.begin(), hitters.end(), "bot-1"), hitters.end());

    // The results come last, and nothing after them.
    const auto datagrams = client.datagrams();
    // The vector above is a copy of its own, so this reference stays valid while the results are
    // read.
    const std::vector<unsigned char>& results = datagrams.back().bytes;
    // Four bytes of size and type and four rows of 76 bytes make 308. A row holds the name, then
    // the score at 64, the targets hit at 68 and the shots at 72; rows start at 4, 80, 156 and
    // 232, and the last is empty here.
    ASSERT_EQ(results.size(), 308u);
    EXPECT_EQ(valueAt<uint16_t>(results, 0), 308);
    EXPECT_EQ(valueAt<uint16_t>(results, 2), 24);
    EXPECT_EQ(ofType(client, 24).size(), 1u);
    EXPECT_EQ(textAt(results, 4, 64), "me");
    EXPECT_EQ(valueAt<int32_t>(results, 4 + 64), 40);
    EXPECT_EQ(valueAt<int32_t>(results, 4 + 68), 1);
    EXPECT_EQ(valueAt<int32_t>(results, 4 + 72), 3);
    EXPECT_EQ(textAt(results, 80, 64), "bot-1");
    EXPECT_EQ(results[232], 0);
    // The server's own table must agree with the datagram: the bot's score is 25 times the number
    // of hits its row reports.
    const auto table = server.results(match.session);
    ASSERT_TRUE(table.has_value());
    ASSERT_EQ(table->size(), 3u);
    EXPECT_EQ((*table)[0].score, 40);
    EXPECT_TRUE((*table)[1].bot);
    EXPECT_EQ((*table)[1].score, 25 * valueAt<int32_t>(results, 80 + 68));

    ASSERT_EQ(server.acceptedHits().size(), 1u);
    const MatchServer::AcceptedHit accepted = server.acceptedHits()[0];
    EXPECT_EQ(accepted.session, match.session);
    EXPECT_EQ(accepted.playerId, "me");
    // The record keeps the signature as hitSignature() makes it, while the datagram carried its
    // first eight characters.
    EXPECT_EQ(accepted.signature, MatchServer::hitSignature(match.session, 2, 0, 40, kSigning));
    EXPECT_TRUE(server.refusals().empty()) << logText();
}

// Sends one spoiled datagram after another into an open match and compares the reasons for refusal
// in order, then shows that valid play goes on afterwards.
TEST_F(MatchServerTest, RefusesWhatAPlayerOfTheMatchCouldNotHaveSent)
{
    server.setTimings([] {
        MatchServer::Timings slow = quick();
        // Without a wait the shooting starts at once, so no hit is refused merely for coming too
        // early.
        slow.waitSeconds = 0;
        slow.playSeconds = 30;             // the match stays open for the whole test
        slow.botHitEverySeconds = 1000.0;  // and its targets stand for the players
        return slow;
    }());
    const MatchServer::Started match = start({"me", "you"}, {"bot-1"});
    const std::string s = match.session;
    const std::string k = key(s);
    FakeMatchServer me;
    FakeMatchServer you;
    FakeMatchServer intruder;
    const sockaddr_in to = serverAddress(match.port);
    me.sendTo(to, state("me", s, k));
    // An answer shows that the player is bound to this socket. The hit that follows uses up
    // sequence 0, which one of the cases below repeats.
    ASSERT_TRUE(me.waitForDatagrams(1));
    me.sendTo(to, hit("me", s, k, 0, 0, 10));
    ASSERT_TRUE(zptest::eventually([&] { return server.acceptedHits().size() == 1; }));

    struct Case {
        FakeMatchServer* from;
        std::vector<unsigned char> bytes;
        std::string reason;
    };
    // The header still says 168 bytes while 169 are sent.
    std::vector<unsigned char> longer = hit("me", s, k, 1, 1, 10);
    longer.push_back(0);
    // Each entry is wrong in the one way its reason names. "you" has sent no state yet, so its hit
    // comes from an unbound player. The hit worth 99 points bears the signature for 10. The
    // sequence limit is 30 + 30 x (30 / 0.4) = 2280, so 2281 is the first number past it.
    const std::vector<Case> cases = {
        {&you, hit("you", s, k, 1, 0, 10), "a hit before the player's first state"},
        {&intruder, hit("me", s, k, 1, 1, 10), "sent from another address than the player's"},
        {&intruder, state("me", s, k), "sent from another address than the player's"},
        {&me, hit("me", "no-such-session", k, 1, 1, 10), "unknown session"},
        {&me, hit("stranger", s, k, 1, 1, 10), "not a player of the session"},
        {&me, hit("bot-1", s, k, 1, 1, 10), "not a player of the session"},
        {&me, hit("me", s, "00000000", 1, 1, 10), "wrong connection key"},
        {&me, state("me", s, key("another-session")), "wrong connection key"},
        {&me, hit("me", s, k, 1, 1, 10, "abcdef12"), "wrong hit signature"},
        {&me, hit("me", s, k, 1, 1, 99, MatchServer::hitSignature(s, 1, 1, 10, kSigning)), "wrong hit signature"},
        {&me, hit("me", s, k, 1, 0, 10), "repeated sequence 0"},
        // 30 rounds, a 0.4 s reload and 30 s of match: 30 + 30 x 75 shots at most.
        {&me, hit("me", s, k, 1, -1, 10), "sequence -1 is past the shots the player's gun can fire"},
        {&me, hit("me", s, k, 1, 2281, 10), "sequence 2281 is past the shots the player's gun can fire"},
        {&me, hit("me", s, k, 6, 1, 10), "target 6 is outside the level"},
        {&me, hit("me", s, k, -1, 1, 10), "target -1 is outside the level"},
        {&me, longer, "size mismatch"},
        {&me, PacketBytes(168).header(167, 3).bytes, "size mismatch"},
        {&me, PacketBytes(92).header(92, 22).bytes, "unknown packet type 22"},
        {&me, {1, 2}, "too small"},
    };
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        c.from->sendTo(to, c.bytes);
        expected.push_back(c.reason);
        // The datagrams come from three sockets, so each refusal is awaited before the next is
        // sent; otherwise their order could differ from the expected list.
        ASSERT_TRUE(zptest::eventually([&] { return server.refusals().size() == expected.size(); })) << c.reason;
    }
    EXPECT_EQ(reasons(), expected);
    // Refused datagrams change nothing: one accepted hit, and the sequences still free are.
    me.sendTo(to, hit("me", s, k, 5, 1, 10));
    // Sequence 1 appeared in many refused hits and is still free, so a refusal uses up no number.
    ASSERT_TRUE(zptest::eventually([&] { return server.acceptedHits().size() == 2; }));
    EXPECT_EQ(server.acceptedHits()[1].targetNumber, 5);
    // The second player binds with its first valid state; its hits count from then on.
    you.sendTo(to, state("you", s, k));
    // Sequence 0 is free for this player although the other one has used it: the numbers are
    // counted per player.
    you.sendTo(to, hit("you", s, k, 3, 0, 10));
    ASSERT_TRUE(zptest::eventually([&] { return server.acceptedHits().size() == 3; }));
    // Every accepted hit is echoed to every bound player.
    ASSERT_TRUE(zptest::eventually([&] { return ofType(me, 22).size() == 3 && ofType(you, 22).size() == 1; }));
    EXPECT_TRUE(ofType(intruder, 22).empty());
    EXPECT_TRUE(intruder.datagrams().empty());
}

// Every client holds the signing text, so the server judges each signed hit itself. The clock
// follows the first player's states (an eighth of a second each), so each hit lands at a known
// time of the shooting phase. The level: targets 0, 1, 4, 5 and 6 stand all match, 2 never
// comes up, 3 comes up twice (0 to 0.5 s and 1.5 to 2 s); the gun holds 2 rounds and reloads
// in a quarter of a second.
TEST(MatchServerJudgeTest, RefusesHitsTheGameCouldNotHaveScored)
{
    // The largest value that a score can hold, given to two targets so that their sum would
    // overflow.
    constexpr int kMost = std::numeric_limits<int>::max();
    MatchServer server(kSigning, judgedTimings());
    std::string log;
    server.setLogSink([&](const std::string& line) { log += line + "\n"; });
    MatchServer::Setup setup;
    setup.playerIds = {"me", "you"};
    setup.botIds = {"bot-1"};
    setup.levelHash = "level-hash";
    setup.targets = zptest::standingTargets(7, 10);
    setup.targets[1].points = 20;
    // A delay far past the three seconds of shooting keeps this target down for the whole match.
    setup.targets[2].startDelay = 1000.0f;
    // Starts again from a default target: up for 0.5 s, hidden for 1 s, up again from 1.5 to 2 s,
    // with no time lost between.
    setup.targets[3] = MatchServer::Target{};
    setup.targets[3].showCount = 2.0f;
    setup.targets[3].showTime = 0.5f;
    setup.targets[3].hideTime = 1.0f;
    setup.targets[3].transitionTime = 0.0f;
    setup.targets[5].points = kMost;
    setup.targets[6].points = kMost;
    // Two hits at one moment empty the gun, and a quarter of a second, two states, fills it again.
    setup.magazineRounds = 2;
    setup.reloadSeconds = 0.25;
    const MatchServer::Started match = server.startMatch(setup);
    const std::string s = match.session;
    const std::string k = MatchServer::connectionKey("level-hash", s, kSigning);
    FakeMatchServer me;
    FakeMatchServer you;
    const sockaddr_in to = serverAddress(match.port);
    int states = 0;
    const auto at = [&](double time) { moveJudgedMatchTo(time, me, to, s, k, states); };
    // Binds the second player. The clock follows the first player, so this state moves nothing on
    // and stays out of the count.
    you.sendTo(to, state("you", s, k));
    struct Case {
        double time;
        FakeMatchServer* from;
        std::string player;
        int target, points;
        std::string refused;  // "" for a hit that scores
    };
    // The times must not fall, as the match cannot go back. At 0.25 targets 0 and 1 use up both
    // rounds, so target 4 is refused, and at 0.5 it scores after the reload. The refused hits
    // before target 1 cost no round, or it could not have scored. A standing target that was hit
    // is spent for the other player too.
    const std::vector<Case> cases = {
        {-0.25, &me, "me", 0, 10, "a hit before the shooting phase"},
        {0.25, &me, "me", 0, 1000000, "target 0 scores 10, not 1000000"},
        {0.25, &me, "me", 0, -5000, "target 0 scores 10, not -5000"},
        {0.25, &me, "me", 2, 10, "target 2 is not up"},
        {0.25, &me, "me", 0, 10, ""},
        {0.25, &me, "me", 0, 10, "target 0 was already hit while up"},
        {0.25, &you, "you", 0, 10, "target 0 was already hit while up"},
        {0.25, &me, "me", 1, 20, ""},
        {0.25, &me, "me", 4, 10, "hits faster than the player's gun fires"},
        {0.5, &me, "me", 4, 10, ""},
        {1.0, &me, "me", 3, 10, "target 3 is not up"},
        {1.5, &me, "me", 3, 10, ""},
        {1.75, &me, "me", 3, 10, "target 3 was already hit while up"},
        {2.5, &me, "me", 3, 10, "target 3 is not up"},
        {2.5, &me, "me", 5, kMost, ""},
        {2.5, &me, "me", 6, kMost, ""},
    };
    std::vector<std::string> expected;
    // Every hit takes the next number of its player, refused or not, so none is turned down as a
    // repeat.
    std::map<std::string, int> sequences;
    std::size_t handled = 0;
    for (const Case& c : cases) {
        at(c.time);
        c.from->sendTo(to, hit(c.player, s, k, c.target, sequences[c.player]++, c.points));
        if (!c.refused.empty())
            expected.push_back(c.refused);
        ++handled;
        // Each hit ends up in exactly one of the two lists, so their sum tells when the server has
        // dealt with it, before the clock moves again.
        ASSERT_TRUE(zptest::eventually([&] { return server.refusals().size() + server.acceptedHits().size() == handled; }))
            << c.time << " target " << c.target;
    }
    std::vector<std::string> reasons;
    for (const MatchServer::Refusal& refusal : server.refusals())
        reasons.push_back(refusal.reason);
    EXPECT_EQ(reasons, expected);
    EXPECT_NE(log.find("player \"me\": target 2 is not up"), std::string::npos) << log;
    std::vector<int> scored;
    for (const MatchServer::AcceptedHit& accepted : server.acceptedHits())
        scored.push_back(accepted.targetNumber);
    // Scored hits are kept in the order they came, which is that of the cases without a refusal.
    EXPECT_EQ(scored, (std::vector<int>{0, 1, 4, 3, 5, 6}));
    // Only the scored hits were echoed; the score saturates instead of wrapping.
    at(3.0);
    ASSERT_TRUE(server.isMatchOver(s));
    EXPECT_EQ(ofType(me, 22).size(), 6u);
    const auto table = server.results(s);
    ASSERT_TRUE(table.has_value());
    // The first four hits bring 10 + 20 + 10 + 10 = 50. Adding the largest value twice must leave
    // the score at that value, while the count of hits still reaches six.
    EXPECT_EQ((*table)[0].score, kMost);
    EXPECT_EQ((*table)[0].targetsHit, 6);
    EXPECT_EQ((*table)[1].score, 0);
    EXPECT_EQ(valueAt<int32_t>(ofType(me, 24).front(), 4 + 64), kMost);
}

// The range client fires on every press of the trigger, whatever the gun's rate (the rate only
// repeats a held trigger), so a fast tapper empties the M1 Garand's magazine (8 rounds, 45 a
// minute) in a moment and every hit counts; what the gun has not fired cannot score, and the
// next magazine comes a reload later (0.4 s at the quickest on the training range).
TEST(MatchServerJudgeTest, AFastTapperScoresAWholeMagazineOfASlowSemiAutomaticAndNoMore)
{
    const zpgameserver::GameContent content(zpgameserver::GameContent::loadFolder(zptest::gameServerContentDir()));
    const zpgameserver::range_level::Firing garand =
        zpgameserver::range_level::firingOf(content, "OldM1GarandCommon", "TrainingFacility");
    EXPECT_EQ(garand.magazineRounds, 8);
    EXPECT_NEAR(garand.reloadSeconds, 0.4, 1e-6);
    const zpgameserver::range_level::Firing dusk =
        zpgameserver::range_level::firingOf(content, "OldM1GarandCommon", "TrainingFacilityDusk");
    EXPECT_NEAR(dusk.reloadSeconds, 0.8, 1e-6) << "the range's own quickest reload";

    MatchServer server(kSigning, judgedTimings());
    server.setLogSink([](const std::string&) {});
    MatchServer::Setup setup;
    setup.playerIds = {"me"};
    setup.botIds = {"bot-1"};
    setup.levelHash = "level-hash";
    // More targets than the two bursts use: each takes eight hits and one refusal, 18 in all, so a
    // burst ends with a refusal and not for lack of targets.
    setup.targets = zptest::standingTargets(24, 10);
    setup.magazineRounds = garand.magazineRounds;
    setup.reloadSeconds = garand.reloadSeconds;
    const MatchServer::Started match = server.startMatch(setup);
    const std::string s = match.session;
    const std::string k = MatchServer::connectionKey("level-hash", s, kSigning);
    FakeMatchServer me;
    const sockaddr_in to = serverAddress(match.port);
    int states = 0;
    const auto at = [&](double time) { moveJudgedMatchTo(time, me, to, s, k, states); };
    int target = 0;
    // Hits on standing targets at one moment until one is refused; the number scored.
    const auto burst = [&] {
        const std::size_t scored = server.acceptedHits().size();
        const std::size_t refused = server.refusals().size();
        while (server.refusals().size() == refused && target < 24) {
            const std::size_t handled = server.acceptedHits().size() + server.refusals().size();
            me.sendTo(to, hit("me", s, k, target, target, 10));
            ++target;
            EXPECT_TRUE(zptest::eventually(
                [&] { return server.acceptedHits().size() + server.refusals().size() == handled + 1; }));
        }
        return server.acceptedHits().size() - scored;
    };
    at(0.125);
    // A magazine; the way here may bring hits 0.04 s closer, under one round of the next.
    EXPECT_EQ(burst(), 8u);
    ASSERT_EQ(server.refusals().size(), 1u);
    EXPECT_EQ(server.refusals()[0].reason, "hits faster than the player's gun fires");
    // Half a second after the first burst: longer than one reload of 0.4 s and shorter than two,
    // so exactly one more magazine is ready.
    at(0.625);
    EXPECT_EQ(burst(), 8u) << "a reload later the next magazine scores";
}

// Refused in turn: no players, no bots, four bots, five participants in all, and no targets.
TEST_F(MatchServerTest, RefusesSetupsOutsideOneToThreeBotsAndFourPlayers)
{
    struct Case {
        std::vector<std::string> players, bots;
        int targets;
    };
    for (const Case& c : {Case{{}, {"b"}, 3}, Case{{"p"}, {}, 3}, Case{{"p"}, {"a", "b", "c", "d"}, 3},
                          Case{{"p", "q"}, {"a", "b", "c"}, 3}, Case{{"p"}, {"b"}, 0}}) {
        EXPECT_THROW(start(c.players, c.bots, c.targets), std::invalid_argument);
    }
    MatchServer::Setup silent;
    silent.playerIds = {"p"};
    silent.botIds = {"b"};
    silent.targets = zptest::standingTargets(3, 10);
    // Everything else in this setup is valid, so the empty magazine is what gets it refused.
    silent.magazineRounds = 0;
    EXPECT_THROW(server.startMatch(silent), std::invalid_argument) << "a gun that never fires";
    EXPECT_EQ(server.port(), 0) << "no port opens for a refused setup";
    // One player and three bots are just within the limit of four. Both matches run on one port
    // and are told apart by their sessions, even with the same player in both.
    const MatchServer::Started a = start({"p"}, {"a", "b", "c"});
    const MatchServer::Started b = start({"p"}, {"a"});
    EXPECT_NE(a.session, b.session);
    EXPECT_EQ(a.port, b.port);
    // A match that is not over has no results yet.
    EXPECT_FALSE(server.results(a.session).has_value());
}

// Provokes refusals that make the server compare keys and signatures, then searches the whole log
// for the values it compared with.
TEST_F(MatchServerTest, ItsLogNeverHoldsTheSigningTextOrADigestMadeWithIt)
{
    const MatchServer::Started match = start({"me"}, {"bot-1"});
    FakeMatchServer client;
    const sockaddr_in to = serverAddress(match.port);
    client.sendTo(to, state("me", match.session, key(match.session)));
    client.sendTo(to, hit("me", match.session, key(match.session), 1, 0, 10, "deadbeef"));
    client.sendTo(to, hit("me", match.session, "ffffffff", 1, 0, 10));
    // The name holds a line break followed by what looks like a log line. The log must show a
    // question mark in place of the break.
    client.sendTo(to, hit("x\nmatch server: forged line", match.session, key(match.session), 1, 0, 10));
    ASSERT_TRUE(zptest::eventually([&] { return server.isMatchOver(match.session); }, 5.0));
    const std::string text = logText();
    EXPECT_NE(text.find("wrong hit signature"), std::string::npos) << text;
    // A datagram's text cannot start a line of its own.
    EXPECT_NE(text.find("player \"x?match server: forged line\""), std::string::npos) << text;
    // The signature is for target 1, sequence 0 and 10 points, the same values as the hit sent
    // with a wrong one, so it is the text the server had to compare against.
    for (const std::string& secret : {std::string(kSigning), key(match.session),
                                      MatchServer::hitSignature(match.session, 1, 0, 10, kSigning)})
        EXPECT_EQ(text.find(secret), std::string::npos) << secret;
}

// Goes through the full game server to show that its options reach the match server: the first
// state must report 0.5 s of shooting and at most 0.25 + 0.5 = 0.75 s left.
TEST(MatchServerTimingsTest, TheGameServersOptionsSetTheWaitAndTheShootingPhase)
{
    zpgameserver::LocalGameServer::Options options;
    options.folder = zptest::freshFolder("match-timings") + "/server";
    options.contentFolder = zptest::gameServerContentDir();
    options.matchWaitSeconds = 0.25;
    options.matchPlaySeconds = 0.5;
    zpgameserver::LocalGameServer game(options);
    MatchServer& matches = game.logic().matchServer();
    matches.setLogSink([](const std::string&) {});
    MatchServer::Setup setup;
    setup.playerIds = {"me"};
    setup.botIds = {"bot-1"};
    setup.levelHash = "level-hash";
    setup.targets = zptest::standingTargets(3, 10);
    const MatchServer::Started match = matches.startMatch(setup);
    FakeMatchServer client;
    // This server signs with its own text, so the key is made from its secrets and not from this
    // file's constant.
    client.sendTo(serverAddress(match.port),
                  state("me", match.session,
                        MatchServer::connectionKey("level-hash", match.session, game.logic().secrets().matchSigningText)));
    ASSERT_TRUE(zptest::eventually([&] { return !ofType(client, 21).empty(); }));
    const auto first = ofType(client, 21).front();
    EXPECT_FLOAT_EQ(valueAt<float>(first, 8), 0.5f);
    EXPECT_LE(valueAt<float>(first, 4), 0.75f);
    EXPECT_TRUE(zptest::eventually([&] { return matches.isMatchOver(match.session); }, 3.0));
}

// One match against a server whose clock follows the player: a state at a time, each waited
// for until its answer (a game state, or the results) came; a hit after the twelfth state.
struct FollowedMatch {
    std::string session;
    // Whole datagrams in the order received, so two matches can be compared byte for byte.
    std::vector<std::vector<unsigned char>> datagrams;
    std::vector<std::size_t> answeredAfter;  // datagrams received once each state was answered
    std::size_t beforeEchoAnswer = 0;        // datagrams received a while after the hit was sent
    int64_t draw = 0;
};

// Plays a match to its end and returns all that the client saw. The server's draw and the
// datagrams come in the same order on each call, so two calls with one seed can be compared.
FollowedMatch playFollowedMatch(uint32_t seed)
{
    MatchServer::Timings timings;
    // Whole binary fractions, so the frames add up to the phases exactly.
    timings.waitSeconds = 0.125;
    // At 64 frames a second the wait takes 8 states and the shooting 16, so state 24 brings the
    // results.
    timings.playSeconds = 0.25;
    timings.botHitEverySeconds = 0.05;
    timings.frameSeconds = 1.0 / 64.0;
    timings.seed = seed;
    MatchServer server(kSigning, timings);
    server.setLogSink([](const std::string&) {});
    FollowedMatch played;
    played.draw = server.pairingDraw(1234);
    MatchServer::Setup setup;
    setup.playerIds = {"me"};
    setup.botIds = {"bot-1", "bot-2"};
    setup.levelHash = "level-hash";
    setup.targets = zptest::standingTargets(6, 40);
    const MatchServer::Started match = server.startMatch(setup);
    played.session = match.session;
    const std::string key = MatchServer::connectionKey("level-hash", match.session, kSigning);
    FakeMatchServer client;
    const sockaddr_in to = serverAddress(match.port);
    const auto answers = [&] { return ofType(client, 21).size() + ofType(client, 24).size(); };
    // The limit of 40 lies well above the 24 states needed and ends the loop if no results come.
    for (int frame = 1; frame <= 40 && ofType(client, 24).empty(); ++frame) {
        // The angle and the shots change as the match goes on, so the comparison covers changing
        // values as well.
        client.sendTo(to, state("me", match.session, key, 0.01f * static_cast<float>(frame), frame / 4));
        EXPECT_TRUE(zptest::eventually([&] { return answers() == static_cast<std::size_t>(frame); }, 2.0)) << frame;
        played.answeredAfter.push_back(client.datagrams().size());
        // Four frames into the shooting phase, which begins with state 8, so the hit can score.
        if (frame == 12) {
            client.sendTo(to, hit("me", match.session, key, 2, 0, 40));
            EXPECT_TRUE(zptest::eventually([&] { return server.acceptedHits().size() == 1; }, 2.0));
            // Real time passing moves nothing on.
            std::this_thread::sleep_for(std::chrono::milliseconds(60));
            // Counted after the hit was accepted and 60 ms have passed. If the server sent the
            // echo at once, it would be included here.
            played.beforeEchoAnswer = client.datagrams().size();
        }
    }
    for (const auto& datagram : client.datagrams())
        played.datagrams.push_back(datagram.bytes);
    return played;
}

// Following its first player (a headless run's frames), the match server answers each state
// at once with one game state one frame on, holds an echoed hit for that answer, and with the
// same seed plays the same match byte for byte.
TEST(MatchServerFollowingTest, EachStateMovesTheMatchOneFrameAndTheSeedRepeatsIt)
{
    const FollowedMatch first = playFollowedMatch(95);
    ASSERT_EQ(first.answeredAfter.size(), 24u);
    std::vector<std::vector<unsigned char>> states;
    for (const auto& datagram : first.datagrams)
        if (valueAt<uint16_t>(datagram, 2) == 21)
            states.push_back(datagram);
    // One fewer than the states sent, because the last one is answered by the results.
    ASSERT_EQ(states.size(), 23u);
    // The countdown starts at 0.125 + 0.25 = 0.375 s and loses 1/64 s with each state: 23/64 in
    // the first answer, 1/64 in the last game state.
    for (std::size_t i = 0; i < states.size(); ++i)
        EXPECT_FLOAT_EQ(valueAt<float>(states[i], 4), 0.375f - static_cast<float>(i + 1) / 64.0f) << i;
    EXPECT_EQ(valueAt<uint16_t>(first.datagrams.back(), 2), 24);
    EXPECT_EQ(valueAt<int32_t>(first.datagrams.back(), 4 + 64), 40);

    // The start text and the bots' hits come with the answers of the shooting phase only.
    std::size_t received = 0;
    int botHits = 0;
    // Splits the datagrams by the counts noted after each answer. The position runs on from frame
    // to frame, so every datagram is matched to the state whose answer it came with.
    for (std::size_t frame = 0; frame < first.answeredAfter.size(); ++frame) {
        for (; received < first.answeredAfter[frame]; ++received) {
            const auto& datagram = first.datagrams[received];
            const uint16_t type = valueAt<uint16_t>(datagram, 2);
            const std::size_t answeredState = frame + 1;
            if (type == 23) {
                // Eight frames of 1/64 s are the 0.125 s of the wait.
                EXPECT_EQ(answeredState, 8u);
            } else if (type == 22 && textAt(datagram, 28, 64) == "me") {
                EXPECT_EQ(answeredState, 13u) << "the echo goes with the answer after the hit";
            } else if (type == 22) {
                EXPECT_GE(answeredState, 8u);
                botHits += 1;
            }
        }
    }
    EXPECT_GT(botHits, 0);
    // Index 11 belongs to state 12, after which the hit was sent. Equal counts mean that nothing
    // arrived until state 13 asked for it.
    EXPECT_EQ(first.beforeEchoAnswer, first.answeredAfter[11]);

    // The same seed must repeat the session, the draw and each byte. The session also goes into
    // the key and the signatures, so a different one would change what the client sends. Another
    // seed must give another session.
    const FollowedMatch again = playFollowedMatch(95);
    EXPECT_EQ(again.session, first.session);
    EXPECT_EQ(again.draw, first.draw);
    EXPECT_EQ(again.datagrams, first.datagrams);
    EXPECT_NE(playFollowedMatch(96).session, first.session);
}

// With no seed in the timings the draw hands back the seconds it was given, 1234 here.
TEST(MatchServerFollowingTest, WithoutASeedThePairingDrawIsTheServersSeconds)
{
    MatchServer server(kSigning, quick());
    EXPECT_EQ(server.pairingDraw(1234), 1234);
}

}  // namespace match_server_test
