// The range screen in a match against a recording match server on 127.0.0.1: the clock follows
// the server (never the connection's 100 before its first state), the lobby goes 7 s before
// the shooting, targets fall only on the server's messages, the scoreboard and the place follow
// the server's scores, the opponents' markers ease towards their aims and pulse on a shot, and
// the match ends on the results or 5 s after the time ran out.
#include "RangeLobbyKit.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

#include "FakeMatchServer.h"
#include "Networking/ZPIdentityManager.h"
#include "Range/MultiplayerMatchFoundScreen.h"
#include "Range/MultiplayerResultsScreen.h"
#include "Range/NodeTarget.h"
#include "Range/RealtimeGameConnection.h"
#include "Range/RealtimePackets.h"
#include "Range/TargetRangeScreen.h"

namespace match_play_test {

using json = nlohmann::json;

struct Seat {
    std::string id;
    int score = 0;
    float yaw = 0.0f;
    float pitch = 0.0f;
    float lastShot = 0.0f;
};

std::vector<unsigned char> gameState(float timeRemaining, float playDuration, const std::vector<Seat>& seats)
{
    KaloPacketServerGameState packet{};
    packet.length = sizeof packet;
    packet.type = KaloPacketType::ServerGameState;
    packet.timeRemaining = timeRemaining;
    packet.playDuration = playDuration;
    for (std::size_t i = 0; i < seats.size() && i < 4; ++i) {
        std::strncpy(packet.players[i].playerId, seats[i].id.c_str(), sizeof packet.players[i].playerId - 1);
        packet.players[i].score = seats[i].score;
        packet.players[i].aimYaw = seats[i].yaw;
        packet.players[i].aimPitch = seats[i].pitch;
        packet.players[i].lastShotTime = seats[i].lastShot;
    }
    std::vector<unsigned char> bytes(sizeof packet);
    std::memcpy(bytes.data(), &packet, sizeof packet);
    return bytes;
}

std::vector<unsigned char> targetMessage(int target)
{
    KaloPacketServerMessage packet{};
    packet.length = sizeof packet;
    packet.type = KaloPacketType::ServerMessage;
    packet.targetIndex = target;
    std::vector<unsigned char> bytes(sizeof packet);
    std::memcpy(bytes.data(), &packet, sizeof packet);
    return bytes;
}

std::vector<unsigned char> resultsPacket(const std::vector<Seat>& seats)
{
    KaloPacketServerResults packet{};
    packet.length = sizeof packet;
    packet.type = KaloPacketType::ServerResults;
    for (std::size_t i = 0; i < seats.size() && i < 4; ++i) {
        std::strncpy(packet.players[i].playerId, seats[i].id.c_str(), sizeof packet.players[i].playerId - 1);
        packet.players[i].score = seats[i].score;
        packet.players[i].targetsHit = seats[i].score / 10;
        packet.players[i].shotsFired = seats[i].score / 5;
    }
    std::vector<unsigned char> bytes(sizeof packet);
    std::memcpy(bytes.data(), &packet, sizeof packet);
    return bytes;
}

json user(const std::string& name, const std::string& reticle)
{
    return {{"name", name}, {"avatar", "Colts"}, {"points", 100}, {"skill", 1500}, {"stars", 1},
            {"card", "GoldM1911Card"}, {"range", "TrainingFacility"}, {"reticle", reticle}};
}

class MatchPlayTest : public range_lobby_kit::RangeLobbyFixture {
protected:
    void SetUp() override
    {
        RangeLobbyFixture::SetUp();
        if (HasFatalFailure())
            return;
        me = ZPIdentityManager::sharedManager()->currentUser->UserID;
        const json reply = {{"ip", "127.0.0.1"},
                            {"port", match.port()},
                            {"session", "SESSION-1"},
                            {"match", "MATCH-1"},
                            {"userData", {{me, user("Me", "CrossDot")}, {"opp1", user("Ona", "CrossDot")},
                                          {"opp2", user("Oto", "NoSuchReticle")}}},
                            {"rangeRolled", "TrainingFacility"}};
        ASSERT_TRUE(TargetRangeScreen::startMatch(reply));
        range = TargetRangeScreen::screen();
        ASSERT_TRUE(framesUntil([this] { return range->isScreenLoaded(); }));
        settle();
        ASSERT_TRUE(range->connection);
        ASSERT_TRUE(match.waitForDatagrams(1)) << "no state datagram reached the match server";
        ASSERT_FALSE(range->numberedTargets.empty());
    }

    // Sends and waits (real time) until the receive thread has taken it in.
    void serverSends(const std::vector<unsigned char>& bytes, const std::function<bool()>& arrived)
    {
        ASSERT_TRUE(match.sendToClient(bytes));
        ASSERT_TRUE(zptest::eventually(arrived));
    }

    RealtimePlayer tableRow(const std::string& id)
    {
        std::lock_guard<std::recursive_mutex> lock(range->connection->playersMutex);
        return range->connection->players[id];
    }

    std::string label(const std::shared_ptr<NodeBase>& node)
    {
        const auto text = std::dynamic_pointer_cast<NodeTextLabel>(node);
        return text ? text->getText() : "<none>";
    }

    zptest::FakeMatchServer match;
    std::string me;
    TargetRangeScreen* range = nullptr;
};

TEST_F(MatchPlayTest, TheClockTargetsScoreboardAndMarkersFollowTheServer)
{
    // The first aim seen is taken as it is (the table's 0 before any state).
    ASSERT_EQ(range->opponentSmoothedAims.count("opp1"), 1u);
    EXPECT_FLOAT_EQ(range->opponentSmoothedAims["opp1"][0], 0.0f);
    // Before any game state the connection reads 100, which is not the match's clock.
    EXPECT_LE(range->clock, TargetRangeScreen::kMatchStartingClock);
    EXPECT_GT(range->clock, 30.0f);
    EXPECT_TRUE(shown("MultiplayerMatchFoundScreen"));
    EXPECT_TRUE(range->matchFoundPending);

    // 20 s before the shooting: the lobby stays.
    serverSends(gameState(60.0f, 40.0f, {{me}, {"opp1", 0, 0.2f, 0.1f}, {"opp2"}}),
                [&] { return range->connection->timeRemaining.load() == 60.0f; });
    // Each frame eases 35% of the way from the shown aim to the reported one.
    ASSERT_EQ(range->opponentSmoothedAims.count("opp1"), 1u);
    float eased = range->opponentSmoothedAims["opp1"][0];
    frame();
    EXPECT_NEAR(range->clock, 60.0f, 0.5f);
    EXPECT_TRUE(range->matchFoundPending);
    EXPECT_NEAR(range->opponentSmoothedAims["opp1"][0], 0.35f * 0.2f + 0.65f * eased, 1e-5f);
    eased = range->opponentSmoothedAims["opp1"][0];
    ASSERT_EQ(range->opponentAims.count("opp1"), 1u);
    std::vector<std::string> children;
    for (const auto& child : range->opponentAims["opp1"]->getChildren())
        children.push_back(child->getName());
    EXPECT_EQ(children, (std::vector<std::string>{"reticle", "UserName", "UserPoints"}));
    ASSERT_EQ(range->opponentAims.count("opp2"), 1u);
    EXPECT_EQ(range->opponentAims.count(me), 0u);

    // 6.5 s before the shooting: the lobby goes.
    serverSends(gameState(46.5f, 40.0f, {{me}, {"opp1", 0, 0.4f, 0.1f}, {"opp2"}}),
                [&] { return tableRow("opp1").aimYaw == 0.4f; });
    frame();
    EXPECT_FALSE(range->matchFoundPending);
    EXPECT_NEAR(range->opponentSmoothedAims["opp1"][0], 0.35f * 0.4f + 0.65f * eased, 1e-5f);
    settle();
    EXPECT_FALSE(shown("MultiplayerMatchFoundScreen"));

    // A hit counts only when the server's message arrives; indexes outside the level are dropped.
    const std::size_t count = range->numberedTargets.size();
    std::vector<bool> before;
    for (const auto& target : range->numberedTargets)
        before.push_back(target->isHit);
    for (int bad : {-1, static_cast<int>(count)})
        serverSends(targetMessage(bad), [&] { return range->connection->hasMessages(); });
    frame();
    for (std::size_t i = 0; i < count; ++i)
        EXPECT_EQ(range->numberedTargets[i]->isHit, before[i]) << i;
    serverSends(targetMessage(1), [&] { return range->connection->hasMessages(); });
    frame();
    EXPECT_TRUE(range->numberedTargets[1]->isHit);

    // Scores: the own gain pops up when the server's score rises; only players strictly ahead
    // push the place down; the fourth slot is blank. An opponent's shot pulses its marker.
    const float shot = range->connection->getTimeRemaining();
    serverSends(gameState(30.0f, 40.0f, {{me, 30}, {"opp1", 50, 0.4f, 0.1f, 30.0f}, {"opp2", 30}}),
                [&] { return tableRow(me).score == 30; });
    frame();
    EXPECT_EQ(label(range->placeLabel), "2nd");
    EXPECT_EQ(label(range->pointsLabel), "+30");
    EXPECT_EQ(label(range->playerScoreLabels[3]), "");
    EXPECT_EQ(label(range->playerNameLabels[3]), "");
    EXPECT_GT(range->opponentAims["opp1"]->getTransformation().scale.x, 1.0f);
    EXPECT_LE(range->opponentAims["opp1"]->getTransformation().scale.x, 1.5f);
    EXPECT_EQ(label(range->opponentPlaceLabels["opp1"]), "1st");
    EXPECT_EQ(label(range->opponentPlaceLabels["opp2"]), "2nd");
    (void)shot;

    // The results datagram ends the match on the next frame.
    serverSends(resultsPacket({{me, 30}, {"opp1", 50}, {"opp2", 30}}),
                [&] { return range->connection->gameOver.load(); });
    frame();
    EXPECT_TRUE(range->gameOver);
    settle();
    EXPECT_TRUE(shown("MultiplayerResultsScreen"));
    EXPECT_FALSE(shown("TargetRangeScreen"));
    MultiplayerResultsScreen* results = MultiplayerResultsScreen::screen();
    ASSERT_EQ(results->results.size(), 3u);
    EXPECT_EQ(results->results[0].playerId, "opp1");
    EXPECT_FALSE(results->won);
    // The range screen let go of its connection (and its receive thread) when it unloaded.
    EXPECT_FALSE(range->connection);
}

// The match has the players its reply named: a server's state naming others adds no row, no
// scoreboard line and no marker, and the named players' entries still count.
TEST_F(MatchPlayTest, OnlyThePlayersTheReplyNamedEnterTheMatch)
{
    serverSends(gameState(30.0f, 40.0f, {{"stranger-1", 99}, {me, 10}, {"stranger-2", 98}, {"opp1", 20}}),
                [&] { return range->connection->timeRemaining.load() == 30.0f; });
    frame();
    {
        std::lock_guard<std::recursive_mutex> lock(range->connection->playersMutex);
        std::vector<std::string> ids;
        for (const auto& [id, player] : range->connection->players)
            ids.push_back(id);
        std::sort(ids.begin(), ids.end());
        std::vector<std::string> named{me, "opp1", "opp2"};
        std::sort(named.begin(), named.end());
        EXPECT_EQ(ids, named);
        EXPECT_EQ(range->connection->players.at("opp1").score, 20);
        EXPECT_EQ(range->connection->players.at("opp1").name, "Ona");
    }
    EXPECT_EQ(label(range->playerNameLabels[3]), "");
    EXPECT_EQ(range->opponentAims.size(), 2u);
    EXPECT_EQ(label(range->placeLabel), "2nd");
}

// The own shot reports the hit and leaves the target standing: it falls, and the points count,
// only when the server answers. Every shot goes out in the next state's shot count.
TEST_F(MatchPlayTest, OwnHitsAreReportedAndWaitForTheServer)
{
    serverSends(gameState(30.0f, 40.0f, {{me}, {"opp1"}, {"opp2"}}),
                [&] { return range->connection->timeRemaining.load() == 30.0f; });
    frame();
    int shots = 0;
    // Sweeps the view around the ring until a shot meets a target.
    for (int yaw = 0; yaw < 72 && range->connection && match.datagrams().size() < 10000; ++yaw) {
        for (int pitch : {0, -4, 4, -8}) {
            range->aimX = static_cast<float>(yaw) * 5.0f * 0.017453292f;
            range->aimY = static_cast<float>(pitch) * 0.017453292f;
            range->reloadTimer = 0.0f;
            range->roundsLeft = 100;
            frame();
            std::vector<bool> standing;
            for (const auto& target : range->numberedTargets)
                standing.push_back(target->isHit);
            range->tryFire();
            ++shots;
            for (std::size_t i = 0; i < standing.size(); ++i)
                ASSERT_EQ(range->numberedTargets[i]->isHit, standing[i]) << "the shot itself knocked target " << i;
        }
    }
    frame(0.05);
    ASSERT_TRUE(zptest::eventually([&] {
        for (const auto& d : match.datagrams())
            if (zptest::valueAt<uint16_t>(d.bytes, 2) == KaloPacketType::ClientState &&
                zptest::valueAt<int32_t>(d.bytes, offsetof(KaloPacketClientState, shotCount)) == shots)
                return true;
        return false;
    })) << shots;
    std::vector<int> reported;
    for (const auto& d : match.datagrams())
        if (zptest::valueAt<uint16_t>(d.bytes, 2) == KaloPacketType::ClientEvent)
            reported.push_back(zptest::valueAt<int32_t>(d.bytes, offsetof(KaloPacketClientEvent, targetNumber)));
    ASSERT_FALSE(reported.empty()) << "no shot of the sweep met a target";
    for (const int number : reported) {
        ASSERT_GE(number, 0);
        ASSERT_LT(static_cast<std::size_t>(number), range->numberedTargets.size());
    }
    EXPECT_EQ(range->practiceScore, 0);
    EXPECT_EQ(range->myLastScore, 0);
    // The server's echo knocks a standing target down.
    const auto up = std::find_if(range->numberedTargets.begin(), range->numberedTargets.end(),
                                 [](const auto& target) { return !target->isHit; });
    ASSERT_NE(up, range->numberedTargets.end());
    serverSends(targetMessage(static_cast<int>(up - range->numberedTargets.begin())),
                [&] { return range->connection->hasMessages(); });
    frame();
    EXPECT_TRUE((*up)->isHit);
}

// A server that falls silent: the match ends once the clock passed 5 s after the time ran out.
TEST_F(MatchPlayTest, ASilentServerEndsTheMatchFiveSecondsAfterTheTime)
{
    serverSends(gameState(1.0f, 40.0f, {{me, 10}, {"opp1", 20}, {"opp2", 0}}),
                [&] { return range->connection->timeRemaining.load() == 1.0f; });
    int frames = 0;
    while (!range->gameOver && frames < 600) {
        frame(0.1);
        ++frames;
    }
    EXPECT_TRUE(range->gameOver);
    EXPECT_LT(range->clock, -TargetRangeScreen::kMatchTimeOut);
    EXPECT_GE(frames, 55);
    settle();
    EXPECT_TRUE(shown("MultiplayerResultsScreen"));
}

}  // namespace match_play_test
