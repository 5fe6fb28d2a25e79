#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "Foundation/Core/Geometry.h"
#include "Foundation/ZPNotificationManager.h"
#include "Screens/ZPMultiTouchInformation.h"
#include "Screens/ZPScreen.h"

class NodeTarget;
class RealtimeGameConnection;
struct RealtimePlayer;

// The rules a range level plays by, one float per key of its "rules" JSON, in this order.
struct KaloRangeRules {
    float stabilityMin = 0.002f;
    float stabilityMax = 0.025f;
    float verticalRecoilMin = 0.01f;
    float verticalRecoilMax = 0.08f;
    float horizontalRecoilMin = 0.01f;
    float horizontalRecoilMax = 0.08f;
    float reloadTimeMin = 0.4f;
    float reloadTimeMax = 5.0f;
    float rofAlteration = 1.0f;
    float magSizeAlteration = 1.0f;
    float rotationXStart = 0.0f;
    float rotationYStart = 0.0f;
    // 360 and 180 leave the view unlimited.
    float rotationXSize = 360.0f;
    float rotationYSize = 180.0f;
    float meshR = 1.0f;
    float meshG = 1.0f;
    float meshB = 1.0f;
    float meshA = 1.0f;

    // Resets every field, then reads each key the object holds as a number; throws for a
    // value that is not one. Anything but an object leaves the defaults.
    void readFrom(const nlohmann::json& rules);
};

enum class TargetRangeTouchRegion : int { None = 0, Aim = 1, Fire = 2, Reload = 3, Settings = 5, Back = 6 };

// The screen the range is shot on: the level around a camera, a drag to aim, a fire button
// that repeats by the gun's firing mode, a reload, and targets knocked down by a pick of the
// pixel under the centre. A practice game runs 60 s after a 5 s countdown on a fixed schedule
// and ends on the range leaderboards; the real-time match joins later.
//
// Registered as "TargetRangeScreen" and kept for the process; one game per load; modal.
// Main thread only.
//
// Files: TargetRangeScreen.cpp (life cycle, the load, the practice game, the running game and
// the shots), TargetRangeScreenMatch.cpp (the real-time match), TargetRangeScreenInput.cpp (the
// touches and the fire key), TargetRangeScreenPick.cpp (the GL pick of the target under a
// point); TargetRangeScreenDetail.h holds what they share.
class TargetRangeScreen : public ZPScreen, public MultiTouchDelegate, public ZPNotificationConsumer {
public:
    static constexpr const char* kPracticeLayoutName = "KaloMenu+TargetRangePracticeScreen";
    static constexpr const char* kMatchLayoutName = "KaloMenu+TargetRangeScreen";
    static constexpr const char* kPracticeSeed = "PRACTICE-SEED";
    static constexpr const char* kFirePressedNotification = "MacDownPressed";
    static constexpr float kCountdown = 5.0f;
    static constexpr float kVerticalLimit = 1.5707964f;
    static constexpr float kPickConeDegrees = 30.0f;
    static constexpr float kMatchStartingClock = 40.0f;
    static constexpr float kConnectionStartingTime = 100.0f;
    static constexpr float kLobbyHandOver = 7.0f;
    static constexpr float kMatchTimeOut = 5.0f;
    static constexpr float kOpponentGain = 0.2f;
    static constexpr float kMarkerLayer = 100000.0f;

    TargetRangeScreen();
    ~TargetRangeScreen() override;

    static TargetRangeScreen* screen();
    // Fills the links other pieces reach the range through (the options popup).
    static void install();

    static bool startPracticeForRange(std::string rangeKey, ZPScreen* screenToReplace);
    static bool startMatch(nlohmann::json reply);
    static void setGunKey(std::string key);
    static void setReticleKey(std::string key);
    static void loadRangeRules();
    static void applyRangeRules(nlohmann::json rulesJson);
    static void resetRangeRules();

    // True when the angle lies outside the window [start, start + size] (degrees) as the view
    // tests see it; modulus 360 for the horizontal window, 180 for the vertical one.
    static bool outsideWindow(float angle, float start, float size, double modulus);
    static float windowValue(float angle, float start, double modulus);

    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;
    void start() override;
    void stop() override;
    void loadAll() override;
    void didLoadAll() override;
    void unloadAll() override;
    void advanceByTime(float dt) override;
    bool touchBegin(float x, float y, long touchID) override;
    bool touchEnd(float x, float y) override;
    bool touchMove(float x, float y) override;
    bool touchCancelled(float x, float y) override;
    bool multiTouchBegan(std::unordered_map<int, zcore::Vec2> touches) override;
    void multiTouchUpdated(ZPMultiTouchInformation& info) override;
    void receiveNotification(std::string name, void* data) override;

    void loadAimSettings();
    void findAndAssignTargetValues();
    void findAndSortTargets();
    std::string computeLevelHash();
    void applyGunStats();
    void addCrosshairReticle();
    void addSkyboxBounds();
    void collectTouchRegions();
    void faceLevelChildren(std::shared_ptr<NodeBase> mount);
    void updateRoundsLabel();
    void loadMatchPlayers();
    void applyRemoteTargetHits();
    void updateScoreboard();
    void updateOpponentMarkers();
    void buildOpponentMarker(const RealtimePlayer& opponent);
    void endMatch();

    void updateCountdown(float secondsToStart);
    void updateTimeLabel();
    void updateSway(float dt);
    void updateReload(float dt);
    void updateRecoil(float dt);
    void updateLevelMount();
    void updateAutoFire(float dt);
    void updateView();

    TargetRangeTouchRegion regionForTouch(float x, float y);
    void touchBeganInRegion(TargetRangeTouchRegion region, float x, float y);
    void touchMovedInRegion(TargetRangeTouchRegion region, float x, float y);
    void touchEndedInRegion(TargetRangeTouchRegion region);
    void setTouchFraction(float x, float y);

    void tryFire();
    void fireShot();
    void startReload();
    std::shared_ptr<NodeBase> pickTargetAtPoint(float x, float y);

    // "A before B" of the target numbering: world X, Y, Z, larger first, then the greater name.
    static bool compareTargetPositions(const std::shared_ptr<NodeBase>& a, const std::shared_ptr<NodeBase>& b);

    bool practiceMode = false;
    std::int32_t practiceScore = 0;
    float practiceLength = 60.0f;
    std::shared_ptr<RealtimeGameConnection> connection;
    std::unordered_map<std::string, std::int32_t> lastScoreByPlayer;
    std::unordered_map<std::string, float> lastShotTimeByPlayer;
    std::unordered_map<std::string, std::shared_ptr<NodeBase>> opponentMounts;
    std::unordered_map<std::string, std::shared_ptr<NodeBase>> opponentAims;
    std::unordered_map<std::string, std::shared_ptr<NodeBase>> opponentPlaceLabels;
    std::unordered_map<std::string, std::array<float, 2>> opponentSmoothedAims;
    std::string rangeKey;
    std::string reticleKey;
    bool invertVertical = false;
    bool invertHorizontal = false;
    float sensitivity = 1.0f;
    float aimX = 0.0f;
    float aimY = 0.0f;
    float swayX = 0.0f;
    float swayY = 0.0f;
    float swayTime = 0.0f;
    std::int32_t roundsLeft = 30;
    float recoilTimer = 0.0f;
    float reloadTimer = 0.0f;
    KaloRangeRules rules;
    KaloRangeRules defaultRules;
    std::string gunKey = "ACR";
    float stability = 0.01f;
    float reloadTime = 1.5f;
    float verticalRecoil = 0.04f;
    float horizontalRecoil = 0.03f;
    std::int32_t magazineSize = 12;
    std::int32_t rateOfFire = 300;
    int firingMode = 0;
    float recoilDuration = 0.24f;
    std::string matchAddress;
    std::int32_t matchPort = 0;
    std::string sessionID;
    std::string matchID;
    nlohmann::json matchUserData;
    std::string myUserID;
    std::int32_t myLastScore = 0;
    float verticalRecoilRate = 0.0f;
    float horizontalRecoilRate = 0.0f;
    float recoilDirection = 0.0f;
    std::shared_ptr<NodeBase> placeLabel;
    std::shared_ptr<NodeBase> scoreLabel;
    std::shared_ptr<NodeBase> roundsLabel;
    std::array<std::shared_ptr<NodeBase>, 4> playerScoreLabels;
    std::array<std::shared_ptr<NodeBase>, 4> playerNameLabels;
    std::shared_ptr<NodeBase> pointsLabel;
    std::shared_ptr<NodeBase> timeLabel;
    std::shared_ptr<NodeBase> levelMount;
    float clock = 0.0f;
    bool gameOver = false;
    bool matchFoundPending = true;
    std::int32_t lastCountdownValue = -1;
    std::int32_t singleTouchID = 0;
    std::unordered_map<std::int32_t, TargetRangeTouchRegion> activeTouches;
    // Ordered by region, so the first free region under a point is always the same one.
    std::map<TargetRangeTouchRegion, zcore::Rect> regionRects;
    bool triggerHeld = false;
    std::int32_t burstCount = 0;
    float autoFireTime = 0.0f;
    std::vector<std::shared_ptr<NodeBase>> hitTestTargets;
    std::array<float, 2> touchFraction{0.0f, 0.0f};
    std::vector<std::shared_ptr<NodeTarget>> numberedTargets;

private:
    void runLayoutAction(const std::string& action, const std::shared_ptr<NodeBase>& callingNode);
    void playEffect(const std::string& resourceID);
    std::vector<std::string> preloadedEffects() const;
    bool viewOutsideWindow() const;
    // The gun's own shot sound, or the bundle's shot when the gun has none.
    std::string firingSound;
};
