/*
 * Runs the real-time match on top of the range screen. startMatch copies the server's reply into
 * the screen and brings it up with the match-found screen; loadMatchPlayers then fills the
 * connection's player table from that reply. During play the update methods read that table and
 * the queued messages to knock down targets, refresh scores and places, and steer a marker for
 * each opponent. Code that touches the table holds playersMutex while it does so. endMatch hands a
 * copy of the table to the results screen.
 */
#include "Range/TargetRangeScreen.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <exception>
#include <mutex>
#include <unordered_map>

#include "Actions/ZPInterpolate.h"
#include "Audio/ZPAudioManager.h"
#include "Foundation/ZPMath.h"
#include "Foundation/ZPMessages.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Range/KaloScreenTransition.h"
#include "Range/MultiplayerFindOpponentsScreen.h"
#include "Range/MultiplayerMatchFoundScreen.h"
#include "Range/MultiplayerResultsScreen.h"
#include "Range/NodeTarget.h"
#include "Range/RangeNodeText.h"
#include "Range/RealtimeGameConnection.h"
#include "Range/TargetRangeScreenDetail.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/ZPNodeController.h"
#include "SceneGraph/ZPNodeFactory.h"
#include "Widgets/NodeTextLabel.h"
#include "Widgets/NodeWebImage.h"

// The real-time match: its start from the server's reply, the players, the hits the server
// echoes, the scoreboard, the opponents' markers and the results.

bool TargetRangeScreen::startMatch(nlohmann::json reply)
{
    const auto ip = reply.is_object() ? reply.find("ip") : reply.end();
    // The address must be a string of at least six characters; anything shorter counts as a match
    // that is not ready. This is tested before the range screen is touched, so a refusal here
    // leaves its state alone.
    if (!reply.is_object() || ip == reply.end() || !ip->is_string() || ip->get<std::string>().size() <= 5) {
        ZPShowMessage("ERROR", "Match Not Ready!");
        return false;
    }
    TargetRangeScreen* range = screen();
    try {
        range->practiceMode = false;
        range->matchAddress = reply.at("ip").get<std::string>();
        range->matchPort = reply.at("port").get<std::int32_t>();
        range->sessionID = reply.at("session").get<std::string>();
        range->matchID = reply.at("match").get<std::string>();
        range->matchUserData = reply.at("userData");
        range->matchFoundPending = true;
        range->rangeKey = "TrainingFacility";
        const std::string rolled = reply.at("rangeRolled").get<std::string>();
        // A rolled range of "." keeps the TrainingFacility set above; any other string replaces
        // it.
        if (rolled != ".")
            range->rangeKey = rolled;
    } catch (const nlohmann::json::exception&) {
        MultiplayerMatchFoundScreen::screen()->hideWithTransition(ZPTransitionType::PickUp);
        ZPShowMessage("ERROR", "Problem Reading Match Data!");
        return false;
    }
    // Comes after the try block because only then is rangeKey settled for this match.
    loadRangeRules();
    MultiplayerMatchFoundScreen::setMatchData(range->matchUserData, range->rangeKey);
    // The manager refuses an outgoing screen that is not shown (a match started from elsewhere).
    std::vector<ZPScreen*> out;
    if (MultiplayerFindOpponentsScreen::screen()->isScreenActive())
        out.push_back(MultiplayerFindOpponentsScreen::screen());
    transitionScreens(ZPTransitionType::SlideUpReplace, {range, MultiplayerMatchFoundScreen::screen()}, out);
    return true;
}

void TargetRangeScreen::loadMatchPlayers()
{
    if (!connection || !matchUserData.is_object())
        return;
    // These two helpers forgive what startMatch does not: a missing or wrongly typed field becomes
    // an empty string or 0, so one poor profile entry cannot stop the match. Fractions are cut
    // off, 12.9 giving 12.
    const auto text = [](const nlohmann::json& user, const char* key) {
        const auto it = user.find(key);
        return it != user.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    const auto number = [](const nlohmann::json& user, const char* key) {
        const auto it = user.find(key);
        return it != user.end() && it->is_number() ? static_cast<std::int32_t>(it->get<double>()) : 0;
    };
    std::lock_guard<std::recursive_mutex> lock(connection->playersMutex);
    // The match has the players its reply names and no others, whatever the server sends later.
    std::vector<std::string> named;
    for (const auto& [id, user] : matchUserData.items())
        if (user.is_object())
            named.push_back(id);
    connection->expectPlayers(named);
    for (const auto& [id, user] : matchUserData.items()) {
        if (!user.is_object())
            continue;
        // Finds the row or creates it, then writes only the profile fields; the score, aim and
        // shot time already in a row stay as they are.
        RealtimePlayer& player = connection->players[id];
        player.playerId = id;
        player.name = text(user, "name");
        player.avatar = text(user, "avatar");
        player.reticle = text(user, "reticle");
        player.range = text(user, "range");
        player.points = number(user, "points");
        player.stars = number(user, "stars");
        player.skill = number(user, "skill");
    }
}

void TargetRangeScreen::applyRemoteTargetHits()
{
    if (!connection || !connection->hasMessages())
        return;
    for (const RealtimeMessage& message : connection->takeMessages()) {
        // The index is a position in numberedTargets, so the order of that list must agree with
        // the server's numbering. With 10 targets, 0 to 9 are accepted; a bad index is reported
        // and skipped, and the remaining messages are still applied.
        if (message.targetIndex < 0 || static_cast<std::size_t>(message.targetIndex) >= numberedTargets.size()) {
            report("Out of bound target from server!");
            continue;
        }
        numberedTargets[static_cast<std::size_t>(message.targetIndex)]->registerHit();
    }
}

void TargetRangeScreen::updateScoreboard()
{
    if (!connection)
        return;
    std::int32_t gained = 0;
    std::int32_t place = 1;
    std::vector<std::int32_t> opponentScores;
    bool pointsHeard = false;
    bool shotHeard = false;
    {
        std::lock_guard<std::recursive_mutex> lock(connection->playersMutex);
        std::size_t slot = 0;
        for (const auto& [id, player] : connection->players) {
            if (slot < playerScoreLabels.size()) {
                RangeNodeText::setText(playerScoreLabels[slot], std::to_string(player.score));
                RangeNodeText::setText(playerNameLabels[slot], player.name);
            }
            // Counts rows beyond the four labels too. Those players are not listed, but their
            // scores still affect the place and the sounds, and the clearing loop below then has
            // nothing to do.
            ++slot;
            if (player.playerId == myUserID) {
                // The gain is the change since the previous scan: 30 after 20 shows "+10" once,
                // and the next scan finds 0. Without an own row it stays 0 and no points are
                // shown.
                gained = player.score - myLastScore;
                myLastScore = player.score;
                continue;
            }
            // A player seen for the first time starts from 0, so an opponent without points makes
            // no sound, while one who already has some is heard once. The shot time below works
            // the same way.
            auto [score, firstScore] = lastScoreByPlayer.try_emplace(player.playerId, 0);
            if (score->second != player.score) {
                score->second = player.score;
                pointsHeard = true;
            }
            auto [shot, firstShot] = lastShotTimeByPlayer.try_emplace(player.playerId, 0.0f);
            if (shot->second != player.lastShotTime) {
                shot->second = player.lastShotTime;
                shotHeard = true;
            }
            opponentScores.push_back(player.score);
        }
        // Counted against the own score of this scan, wherever the own row stands in the table.
        for (const std::int32_t score : opponentScores)
            if (myLastScore < score)
                place += 1;
        for (; slot < playerScoreLabels.size(); ++slot) {
            RangeNodeText::setText(playerScoreLabels[slot], "");
            RangeNodeText::setText(playerNameLabels[slot], "");
        }
    }
    if (gained > 0 && pointsLabel) {
        RangeNodeText::setText(pointsLabel, "+" + std::to_string(gained));
        runLayoutAction("ShowPoints", pointsLabel);
    }
    if (placeLabel)
        RangeNodeText::setText(placeLabel, ZPMath::numberToOrdinal(place));
    ZPAudioManager* audio = ZPAudioManager::sharedManager();
    // The flags are gathered over the whole scan, so several opponents firing at once give one
    // shot sound, and it is played after the lock is released.
    if (shotHeard)
        audio->playEffectWithResourceID("FiringSound.wav", 1.0f, kOpponentGain, false);
    if (pointsHeard)
        audio->playEffectWithResourceID(target_range_detail::kTing, 1.0f, kOpponentGain, false);
}

void TargetRangeScreen::buildOpponentMarker(const RealtimePlayer& opponent)
{
    if (!nodeController || !nodeController->getRootNode())
        return;
    const zcore::Vec3 cam = target_range_detail::cameraPositionOf(cameraTransform);
    const std::shared_ptr<NodeBase> mount = ZPNodeFactory::createAndLoad<NodeBase>(
        "BaseMount", nodeController->getRootNode(), {{"RenderEnabled", false}, {"Sprite", "1x1"}});
    if (!mount)
        return;
    // Stored before the aim node is built, since updateOpponentMarkers builds only for players
    // without an entry. If the aim fails it is not tried again, whereas a failed mount leaves no
    // entry and is retried on the next update.
    opponentMounts[opponent.playerId] = mount;
    const ZPRow row = ZPZephrinObjectManager::sharedManager()->getPackageForType("KaloReticle", opponent.reticle);
    std::shared_ptr<NodeBase> aim;
    float off = 100.0f;
    if (row.exists) {
        double scale = 0.0;
        try {
            scale = std::stod(row["scale"]);
        } catch (const std::exception&) {
            // Text that is not a number, or is out of range for a double, gives a scale of 0
            // instead of ending the build.
            scale = 0.0;
        }
        const float w = cameraTransform ? cameraTransform->getWidth() : 0.0f;
        const float h = cameraTransform ? cameraTransform->getHeight() : 0.0f;
        char size[64];
        // The reticle's scale becomes a percentage: 1.5 gives "12.000000%SW".
        std::snprintf(size, sizeof size, "%.6f%%SW", scale * 8.0);
        aim = ZPNodeFactory::createAndLoad<NodeBase>(
            "Aim", mount,
            {{"Transformation", {{"Position", {{"X", 0}, {"Y", 0}, {"Z", -cam.z}}}, {"Scale", {size, size, 1}}}},
             {"Sprite", "1x1"},
             {"RenderEnabled", false},
             {"LayerField", kMarkerLayer}});
        if (aim)
            ZPNodeFactory::createAndLoad<NodeWebImage>("reticle", aim,
                                                       {{"ResizeToAlpha", false},
                                                        {"ItemPreview", "KaloReticle+" + opponent.reticle},
                                                        {"UseItemSize", true},
                                                        {"Transformation", {{"Scale", {"100%PSW", "100%PSW", 1}}}}});
        // Half the reticle's width plus 2% of the screen height, so the labels clear its edge.
        // With scale 1.5, width 1000 and height 600 this is 60 + 12 = 72. The fallback marker
        // keeps the 100 set above.
        off = h * 0.02f + w * static_cast<float>(scale * 8.0 / 100.0) * 0.5f;
    } else {
        aim = ZPNodeFactory::createAndLoad<NodeBase>(
            "Aim", mount,
            {{"Transformation", {{"Position", {{"X", 0}, {"Y", 0}, {"Z", -cam.z}}}, {"Scale", {{"X", 1}, {"Y", 1}}}}},
             {"Sprite", "fire"},
             {"LayerField", kMarkerLayer}});
        report("FAILED TO FIND RETICLE");
    }
    if (!aim)
        return;
    opponentAims[opponent.playerId] = aim;
    const auto label = [&](const char* name, const char* font, float y, const char* fontSize) {
        return ZPNodeFactory::createAndLoad<NodeTextLabel>(name, aim,
                                                           {{"Transformation", {{"Position", {{"X", 0}, {"Y", y}}}}},
                                                            {"Text", opponent.name},
                                                            {"Font", font},
                                                            {"FontSize", fontSize},
                                                            {"LayerField", 2},
                                                            {"Color", {{"A", 0.3}}},
                                                            {"TextAlignment", 1}});
    };
    label("UserName", "Bold", off, "3%SH");
    // Shows the player's name only at first; updateOpponentMarkers overwrites it with the place in
    // the same pass that built the marker.
    opponentPlaceLabels[opponent.playerId] = label("UserPoints", "Standard", -off, "2.3%SH");
}

void TargetRangeScreen::updateOpponentMarkers()
{
    if (!connection)
        return;
    std::lock_guard<std::recursive_mutex> lock(connection->playersMutex);
    const float left = connection->getTimeRemaining();
    const zcore::Vec3 cam = target_range_detail::cameraPositionOf(cameraTransform);
    std::vector<std::int32_t> scores;
    // Gathered before the loop under the same lock, so all places are worked out from one state of
    // the table.
    for (const auto& [id, player] : connection->players)
        scores.push_back(player.score);
    for (const auto& [id, player] : connection->players) {
        if (player.playerId.empty() || player.playerId == myUserID)
            continue;
        if (opponentMounts.find(player.playerId) == opponentMounts.end())
            buildOpponentMarker(player);
        const auto mountIt = opponentMounts.find(player.playerId);
        if (mountIt == opponentMounts.end() || !mountIt->second)
            continue;
        const auto aimIt = opponentAims.find(player.playerId);
        if (aimIt != opponentAims.end() && aimIt->second) {
            const float t = player.lastShotTime;
            float pulse = 1.0f;
            // Shot times are compared with the remaining time, which counts down, so t - left is
            // the time since the shot. A shot at 20.0 with 19.8 left is 0.2 s old and passes 0.4
            // to the curve; after half a second the scale is 1 again. Zero means no shot yet.
            if (t != 0.0f && t - left < 0.5f)
                pulse = 1.0f + 0.5f * ZPInterpolate::GetInterpolatedValue((t - left) * 2.0f, IN_FSDown);
            ZPTransformation& transform = aimIt->second->getTransformation();
            transform.scale.x = pulse;
            transform.scale.y = pulse;
        }
        ZPTransformation& mount = mountIt->second->getTransformation();
        // The mount sits at the camera and the aim hangs at -cam.z from it, so turning the mount
        // swings the marker around the viewer.
        mount.position = cam;
        std::array<float, 2> smoothed{player.aimYaw, player.aimPitch};
        const auto stored = opponentSmoothedAims.find(player.playerId);
        if (stored != opponentSmoothedAims.end())
            for (std::size_t i = 0; i < 2; ++i)
                smoothed[i] = static_cast<float>(0.35 * static_cast<double>(smoothed[i]) +
                                                 0.65 * static_cast<double>(stored->second[i]));
        opponentSmoothedAims[player.playerId] = smoothed;
        // The angle is relative to the player's own view, sway included, and is turned from
        // radians into degrees. A difference of 0.1 gives about 5.7; when both aim alike it is 0
        // and the marker is centred.
        mount.rotation.y = (aimX + swayX - smoothed[0]) * 180.0f / 3.1415927f;
        mount.rotation.x = (aimY + swayY - smoothed[1]) * 180.0f / 3.1415927f;
        const auto placeIt = opponentPlaceLabels.find(player.playerId);
        if (placeIt != opponentPlaceLabels.end()) {
            // Copied out: clang 14 cannot capture a structured binding.
            const std::int32_t own = player.score;
            const auto ahead = std::count_if(scores.begin(), scores.end(), [own](std::int32_t s) { return s > own; });
            RangeNodeText::setText(placeIt->second, ZPMath::numberToOrdinal(1 + static_cast<long>(ahead)));
        }
    }
}

// Must be called with a connection set. The table is copied under the lock, so its rows cannot
// change while they are being read, and the results are shown before this screen hides.
void TargetRangeScreen::endMatch()
{
    gameOver = true;
    {
        std::lock_guard<std::recursive_mutex> lock(connection->playersMutex);
        const std::unordered_map<std::string, RealtimePlayer> table(connection->players.begin(), connection->players.end());
        MultiplayerResultsScreen::setResults(table, rangeKey, gunKey);
        MultiplayerResultsScreen::screen()->showWithTransition(ZPTransitionType::LayDown);
    }
    hideWithTransition(ZPTransitionType::PickUp);
}
