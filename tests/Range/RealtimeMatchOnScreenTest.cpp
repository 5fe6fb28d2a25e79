// The match connection with the real screen manager on the headless surface: the server's
// texts reach the player on the main thread (fading text or error popup) until one says to
// stop, and a whole match against the loopback match server, whose record holds the hit the
// connection signed.
#include "../Screens/BundledScreensKit.h"

#include "FakeMatchServer.h"
#include "MatchServer.h"
#include "Range/RealtimeGameConnection.h"
#include "Screens/ZPOverlayScreen.h"
#include "ShownTexts.h"
#include "StandingTargets.h"
#include "Widgets/NodeTextLabel.h"

namespace realtime_match_on_screen_test {

using zpgameserver::MatchServer;
using zptest::FakeMatchServer;
using zptest::PacketBytes;

constexpr const char* kSigning = "Screen-test-signing";  // 19 characters, this test's own

class RealtimeMatchOnScreenTest : public zptest::screens::BundledScreensFixture {
protected:
    void SetUp() override
    {
        BundledScreensFixture::SetUp();
        if (HasFatalFailure())
            return;
        // The overlay the fading texts go on, as the app has it from its first screen.
        ZPScreen::hideAll();
        frames(1);
    }
    static std::string fadingText() { return ZPFadingTextPopup::node ? ZPFadingTextPopup::node->getText() : ""; }
    // Waits until the connection queued the target message with this index.
    static bool queued(RealtimeGameConnection& connection, int index)
    {
        return zptest::eventually([&] {
            std::lock_guard<std::recursive_mutex> lock(connection.messagesMutex);
            for (const RealtimeMessage& message : connection.messages)
                if (message.targetIndex == index)
                    return true;
            return false;
        });
    }
};

TEST_F(RealtimeMatchOnScreenTest, ServerTextsShowOnTheMainThreadUntilOneSaysToStop)
{
    FakeMatchServer server;
    auto connection =
        std::make_unique<RealtimeGameConnection>("127.0.0.1", server.port(), "me", "session-1", "level-hash", kSigning);
    frame();
    connection->sendState(0, 0);
    ASSERT_TRUE(server.waitForDatagrams(1));
    struct Show {
        uint8_t style, stopAfter;
        std::string text;
        std::string fading, popupTitle;  // what the player sees after it
    };
    const std::vector<Show> shows = {
        {0, 0, "Get ready", "Get ready", ""},
        {1, 1, "The match was cancelled", "Get ready", "ERROR"},  // shown, then no more
        {0, 0, "Too late", "Get ready", "ERROR"},
    };
    int marker = 100;
    for (const Show& show : shows) {
        SCOPED_TRACE(show.text);
        PacketBytes packet(134);
        packet.header(134, 23).put<uint8_t>(4, show.style).put<uint8_t>(5, show.stopAfter).text(6, show.text);
        server.sendToClient(packet.bytes);
        PacketBytes mark(92);
        mark.header(92, 22).put<int32_t>(4, ++marker);
        server.sendToClient(mark.bytes);
        ASSERT_TRUE(queued(*connection, marker));
        // Nothing is shown from the receive thread: only the frames show it.
        frames(3);
        settle();
        EXPECT_EQ(fadingText(), show.fading);
        EXPECT_EQ(zptest::easyPopupTitle(), show.popupTitle);
    }
    EXPECT_TRUE(connection->showMessagesStopped.load());
}

TEST_F(RealtimeMatchOnScreenTest, AWholeMatchAgainstTheLoopbackMatchServer)
{
    MatchServer::Timings timings;
    timings.waitSeconds = 0.4;
    timings.playSeconds = 3.0;
    timings.botHitEverySeconds = 0.2;
    MatchServer server(kSigning, timings);
    server.setLogSink([](const std::string&) {});
    MatchServer::Setup setup;
    setup.playerIds = {"me"};
    setup.botIds = {"bot-1", "bot-2", "bot-3"};
    setup.levelHash = "level-hash";
    setup.targets = zptest::standingTargets(8, 40);
    const MatchServer::Started match = server.startMatch(setup);

    auto connection =
        std::make_unique<RealtimeGameConnection>("127.0.0.1", match.port, "me", match.session, "level-hash", kSigning);
    ASSERT_TRUE(connection->isConnected());
    const auto play = [&](const std::function<bool()>& until) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!until() && std::chrono::steady_clock::now() < deadline) {
            frame();
            if (!connection->gameOver)
                connection->sendState(0.1f, 0.2f);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return until();
    };
    // The shooting begins with the server's text.
    ASSERT_TRUE(play([&] { return fadingText() == "SHOOT!"; }));
    EXPECT_LE(connection->getSecondsUntilStart(), 0.1f);
    connection->recordShot();
    connection->sendTargetHit(3, 40);
    ASSERT_TRUE(play([&] {
        std::lock_guard<std::recursive_mutex> lock(connection->messagesMutex);
        for (const RealtimeMessage& message : connection->messages)
            if (message.text == "me")
                return true;
        return false;
    }));
    ASSERT_TRUE(play([&] { return connection->gameOver.load(); }));

    bool echoed = false;
    for (const RealtimeMessage& message : connection->takeMessages()) {
        if (message.text == "me") {
            echoed = true;
            EXPECT_EQ(message.targetIndex, 3);
            EXPECT_EQ(message.intValue, 40);
        } else {
            EXPECT_NE(message.text.rfind("bot-", 0), std::string::npos) << message.text;
        }
    }
    EXPECT_TRUE(echoed);
    {
        std::lock_guard<std::recursive_mutex> lock(connection->playersMutex);
        ASSERT_EQ(connection->players.size(), 4u);
        EXPECT_EQ(connection->players.at("me").score, 40);
        EXPECT_EQ(connection->players.at("me").targetsHit, 1);
        EXPECT_EQ(connection->players.at("me").shotsFired, 1);
        EXPECT_EQ(connection->players.at("bot-2").name, "Unknown");
    }
    const auto hits = server.acceptedHits();
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].sequence, 0);
    EXPECT_EQ(hits[0].signature, MatchServer::hitSignature(match.session, 3, 0, 40, kSigning));
    // A state sent in the frame the results were on their way is turned away as late; nothing else is.
    for (const MatchServer::Refusal& refusal : server.refusals())
        EXPECT_EQ(refusal.reason, "the match is over") << refusal.playerId;
    connection.reset();
}

}  // namespace realtime_match_on_screen_test
