#include "Range/TargetRangeScreen.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <fstream>
#include <iterator>
#include <sstream>

#include "Actions/ZPActionController.h"
#include "Audio/ZPAudioManager.h"
#include "Cards/KaloCollectableCardManager.h"
#include "Actions/ZPInterpolate.h"
#include "Foundation/Core/ScreenChange.h"
#include "Foundation/HostRandom.h"
#include "Foundation/ZPCrypto.h"
#include "Foundation/ZPJSON.h"
#include "Foundation/ZPMath.h"
#include "Foundation/ZPMessages.h"
#include "Networking/ZPIdentityManager.h"
#include "Networking/ZPLocalGameServer.h"
#include "Platform/Host/HostInput.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "ObjectStore/ZPFileManager.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Platform/ZPEnvironmentManager.h"
#include "Range/KaloRangeManager.h"
#include "Range/KaloScreenTransition.h"
#include "Range/MultiplayerFindOpponentsScreen.h"
#include "Range/MultiplayerMatchFoundScreen.h"
#include "Range/MultiplayerResultsScreen.h"
#include "Range/RealtimeGameConnection.h"
#include "Range/NodeTarget.h"
#include "Range/TargetRangeLeaderboards.h"
#include "Range/TargetRangeOptionsPopupScreen.h"
#include "Rendering/NodeParticleEmitter.h"
#include "Rendering/NodeSkyboxBounds.h"
#include "Rendering/ZPOpenGLManager.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/ZPNodeController.h"
#include "SceneGraph/ZPNodeFactory.h"
#include "Screens/ZPMultiTouchManager.h"
#include "Widgets/NodeTextLabel.h"
#include "Widgets/NodeWebImage.h"

namespace target_range_detail {

const char* const kScreenName = "TargetRangeScreen";
constexpr float kDegreesPerRadian = 57.29578f;
constexpr float kPi = 3.1415927f;
constexpr float kRadiansPerDegree = 0.017453292f;
constexpr std::array<float, 4> kSwayFrequencies{1.5f, 1.87f, 2.3f, 3.0f};
constexpr std::array<float, 4> kSwayPhases{0.0f, 1.0f, 2.0f, 2.5f};
constexpr std::array<float, 4> kSwayWeights{0.5f, 1.0f, 0.7f, 0.3f};
constexpr float kSwayYPhaseShift = 40.0f;
const char* const kTing = "KaloMenu+TargetRangeScreen+ting.wav";
const char* const kMagazineOut = "KaloGun+Default+MagazineOut.wav";
const char* const kMagazineIn = "KaloGun+Default+MagazineIn.wav";

using RuleField = float KaloRangeRules::*;
const std::array<std::pair<const char*, RuleField>, 18> kRuleKeys{{
    {"StabilityMin", &KaloRangeRules::stabilityMin},
    {"StabilityMax", &KaloRangeRules::stabilityMax},
    {"VerticalRecoilMin", &KaloRangeRules::verticalRecoilMin},
    {"VerticalRecoilMax", &KaloRangeRules::verticalRecoilMax},
    {"HorizontalRecoilMin", &KaloRangeRules::horizontalRecoilMin},
    {"HorizontalRecoilMax", &KaloRangeRules::horizontalRecoilMax},
    {"ReloadTimeMin", &KaloRangeRules::reloadTimeMin},
    {"ReloadTimeMax", &KaloRangeRules::reloadTimeMax},
    {"ROFAlteration", &KaloRangeRules::rofAlteration},
    {"MagSizeAlteration", &KaloRangeRules::magSizeAlteration},
    {"RotationXStart", &KaloRangeRules::rotationXStart},
    {"RotationYStart", &KaloRangeRules::rotationYStart},
    {"RotationXSize", &KaloRangeRules::rotationXSize},
    {"RotationYSize", &KaloRangeRules::rotationYSize},
    {"MeshR", &KaloRangeRules::meshR},
    {"MeshG", &KaloRangeRules::meshG},
    {"MeshB", &KaloRangeRules::meshB},
    {"MeshA", &KaloRangeRules::meshA},
}};

void setLabelText(const std::shared_ptr<NodeBase>& node, const std::string& text)
{
    if (const auto label = std::dynamic_pointer_cast<NodeTextLabel>(node))
        label->setText(text);
}

zcore::Vec3 worldPosition(const NodeBase& node)
{
    zcore::Vec4 point(0.0f, 0.0f, 0.0f, 1.0f);
    node.getTransformation().worldMatrix.transformVector(&point);
    const float w = point.w != 0.0f ? point.w : 1.0f;
    return zcore::Vec3(point.x / w, point.y / w, point.z / w);
}

zcore::Vec3 cameraPositionOf(const std::shared_ptr<ZPOpenGLTransformation>& transform)
{
    zcore::Vec3 camera(0.0f, 0.0f, 0.0f);
    if (transform)
        transform->makeProjection(camera);
    return camera;
}

// Rounded up in single precision, as the handling was always worked out.
std::int32_t roundedUp(float factor, int value)
{
    return static_cast<std::int32_t>(std::ceil(factor * static_cast<float>(value)));
}

}  // namespace target_range_detail

void KaloRangeRules::readFrom(const nlohmann::json& json)
{
    *this = KaloRangeRules();
    if (!json.is_object())
        return;
    for (const auto& [key, field] : target_range_detail::kRuleKeys) {
        auto it = json.find(key);
        if (it == json.end())
            continue;
        if (!it->is_number())
            throw std::invalid_argument(std::string("rule ") + key + " is not a number");
        this->*field = it->get<float>();
    }
}

TargetRangeScreen::TargetRangeScreen()
{
    baseResourceInfo = new ZPBaseResourceInfo(kMatchLayoutName);
    screenLayer = 99.0f;
    passesTouchesThrough = false;
    coversScreensBelow = true;
    unloadOnStop = true;
    cameraTransform = std::make_shared<ZPOpenGLTransformation>(zcore::Rect(0, 0, 0, 1500), 0.0f, 0.0f, false, false);
}

TargetRangeScreen::~TargetRangeScreen() = default;

TargetRangeScreen* TargetRangeScreen::screen()
{
    return sharedScreen<TargetRangeScreen>(target_range_detail::kScreenName);
}

void TargetRangeScreen::install()
{
    TargetRangeOptionsPopupScreen::links().loadAimSettings = [] {
        TargetRangeScreen* range = screen();
        if (range->isScreenActive())
            range->loadAimSettings();
    };
    MultiplayerFindOpponentsScreen::install();
}

bool TargetRangeScreen::startPracticeForRange(std::string key, ZPScreen* screenToReplace)
{
    TargetRangeScreen* range = screen();
    range->practiceMode = true;
    range->practiceScore = 0;
    range->clock = range->practiceLength + kCountdown;
    range->rangeKey = std::move(key);
    loadRangeRules();
    if (screenToReplace)
        transitionScreens(ZPTransitionType::SlideUpReplace, {range}, {screenToReplace});
    else
        range->showWithTransition(ZPTransitionType::LayDown);
    return true;
}

bool TargetRangeScreen::startMatch(nlohmann::json reply)
{
    const auto ip = reply.is_object() ? reply.find("ip") : reply.end();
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
        if (rolled != ".")
            range->rangeKey = rolled;
    } catch (const nlohmann::json::exception&) {
        MultiplayerMatchFoundScreen::screen()->hideWithTransition(ZPTransitionType::PickUp);
        ZPShowMessage("ERROR", "Problem Reading Match Data!");
        return false;
    }
    loadRangeRules();
    MultiplayerMatchFoundScreen::setMatchData(range->matchUserData, range->rangeKey);
    // The manager refuses an outgoing screen that is not shown (a match started from elsewhere).
    std::vector<ZPScreen*> out;
    if (MultiplayerFindOpponentsScreen::screen()->isScreenActive())
        out.push_back(MultiplayerFindOpponentsScreen::screen());
    transitionScreens(ZPTransitionType::SlideUpReplace, {range, MultiplayerMatchFoundScreen::screen()}, out);
    return true;
}

void TargetRangeScreen::setGunKey(std::string key) { screen()->gunKey = std::move(key); }
void TargetRangeScreen::setReticleKey(std::string key) { screen()->reticleKey = std::move(key); }

void TargetRangeScreen::loadRangeRules()
{
    TargetRangeScreen* range = screen();
    const ZPRow row = ZPZephrinObjectManager::sharedManager()->getPackageForType("KaloRange", range->rangeKey);
    if (!row.exists) {
        report("Did not find row of active match");
        resetRangeRules();
        return;
    }
    try {
        const nlohmann::json rules = ZPJSON::parseOutside(row["rules"]);
        if (rules.is_discarded())
            throw std::invalid_argument("rules");
        applyRangeRules(rules);
    } catch (const std::exception&) {
        report("Failed to parse custom game rules");
        resetRangeRules();
    }
}

void TargetRangeScreen::applyRangeRules(nlohmann::json rulesJson)
{
    resetRangeRules();
    KaloRangeRules read;
    read.readFrom(rulesJson);
    screen()->rules = read;
}

void TargetRangeScreen::resetRangeRules()
{
    TargetRangeScreen* range = screen();
    range->rules = range->defaultRules;
}

float TargetRangeScreen::windowValue(float angle, float start, double modulus)
{
    const float shifted = angle * target_range_detail::kDegreesPerRadian - start + 1080.0f + 90.0f;
    return static_cast<float>(std::fmod(static_cast<double>(shifted), modulus));
}

bool TargetRangeScreen::outsideWindow(float angle, float start, float size, double modulus)
{
    const float p = windowValue(angle, start, modulus);
    return p < 0.0f || p > size;
}

bool TargetRangeScreen::viewOutsideWindow() const
{
    if (rules.rotationXSize != 360.0f && outsideWindow(aimX, rules.rotationXStart, rules.rotationXSize, 360.0))
        return true;
    return rules.rotationYSize != 180.0f && outsideWindow(aimY, rules.rotationYStart, rules.rotationYSize, 180.0);
}

bool TargetRangeScreen::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase>, const NodeActivityData&)
{
    if (activity == "reloadTapped")
        return true;
    if (activity == "backButtonTapped") {
        hideWithTransition(ZPTransitionType::PickUp);
        return true;
    }
    return false;
}

void TargetRangeScreen::start()
{
    ZPScreen::start();
    // The desktop's space bar and left button fire too while the range is shown.
    zhost::HostInput::setPressNotification(kFirePressedNotification);
    ZPMultiTouchManager* touches = ZPMultiTouchManager::sharedManager();
    touches->registerTouchController(touchController);
    touches->registerMultiTouchObject(
        std::static_pointer_cast<MultiTouchDelegate>(std::static_pointer_cast<TargetRangeScreen>(shared_from_this())));
}

void TargetRangeScreen::stop()
{
    ZPScreen::stop();
    zhost::HostInput::setPressNotification("");
    ZPMultiTouchManager* touches = ZPMultiTouchManager::sharedManager();
    touches->unregisterTouchController(touchController);
    touches->unregisterMultiTouchObject(
        std::static_pointer_cast<MultiTouchDelegate>(std::static_pointer_cast<TargetRangeScreen>(shared_from_this())));
}

void TargetRangeScreen::loadAll()
{
    delete baseResourceInfo;
    baseResourceInfo = new ZPBaseResourceInfo(practiceMode ? kPracticeLayoutName : kMatchLayoutName);
    ZPScreen::loadAll();
}

std::vector<std::string> TargetRangeScreen::preloadedEffects() const
{
    using namespace target_range_detail;
    return {"FiringSound.wav", "KaloGun+" + gunKey + "+FiringSound.wav", kMagazineOut, kMagazineIn, kTing};
}

void TargetRangeScreen::didLoadAll()
{
    ZPScreen::didLoadAll();
    const std::string seedText = practiceMode ? std::string(kPracticeSeed) : matchID;
    KaloRangeManager* ranges = KaloRangeManager::sharedManager();
    if (nodeController) {
        nodeController->setRandomSeed(static_cast<std::uint32_t>(ZPMath::getIntegerFromString(seedText)));
        nodeController->addDefaultClusterForBaseResourceID("KaloRange+" + ranges->resolveRangeKey(rangeKey));
    }
    myLastScore = 0;
    const auto& user = ZPIdentityManager::sharedManager()->currentUser;
    myUserID = user ? user->UserID : std::string();
    gameOver = false;
    matchFoundPending = true;
    findAndAssignTargetValues();
    const std::string levelHash = computeLevelHash();
    ZPLogMessage("Level Hash: " + levelHash);
    if (!practiceMode) {
        clock = kMatchStartingClock;
        connection = std::make_shared<RealtimeGameConnection>(matchAddress, static_cast<std::uint16_t>(matchPort),
                                                              myUserID, sessionID, levelHash);
        MultiplayerMatchFoundScreen::screen()->setConnection(connection);
        loadMatchPlayers();
    }
    loadAimSettings();
    addCrosshairReticle();
    addSkyboxBounds();
    applyGunStats();
    verticalRecoilRate = 2.0f * verticalRecoil / recoilDuration;
    horizontalRecoilRate = 2.0f * horizontalRecoil / recoilDuration;
    roundsLeft = magazineSize;
    collectTouchRegions();
    scoreLabel = nodeNamed("Score", false, nullptr);
    placeLabel = nodeNamed("PlaceText", false, nullptr);
    roundsLabel = nodeNamed("BulletsRemaining", true, nullptr);
    timeLabel = nodeNamed("TimeRemaining", true, nullptr);
    pointsLabel = nodeNamed("PointLabel", true, nullptr);
    levelMount = nodeNamed("RootLevelMount", true, nullptr);
    if (!practiceMode)
        for (int n = 1; n <= 4; ++n) {
            playerScoreLabels[static_cast<std::size_t>(n - 1)] = nodeNamed("Score" + std::to_string(n), true, nullptr);
            playerNameLabels[static_cast<std::size_t>(n - 1)] = nodeNamed("Player" + std::to_string(n), true, nullptr);
        }
    findAndSortTargets();
    if (levelMount)
        faceLevelChildren(levelMount);
    updateRoundsLabel();
    using target_range_detail::kRadiansPerDegree;
    aimX = (rules.rotationXStart + rules.rotationXSize * 0.5f - 90.0f) * kRadiansPerDegree;
    aimY = (rules.rotationYStart + rules.rotationYSize * 0.5f - 90.0f) * kRadiansPerDegree;
    updateTimeLabel();
    ZPAudioManager* audio = ZPAudioManager::sharedManager();
    firingSound = "FiringSound.wav";
    for (const std::string& effect : preloadedEffects())
        if (audio->loadEffectWithResourceID(effect) && effect == "KaloGun+" + gunKey + "+FiringSound.wav")
            firingSound = effect;
    ZPNotificationManager::sharedManager()->subscribeToNotification(kFirePressedNotification, this);
    if (!practiceMode)
        updateScoreboard();
}

void TargetRangeScreen::unloadAll()
{
    ZPScreen::unloadAll();
    placeLabel.reset();
    scoreLabel.reset();
    roundsLabel.reset();
    pointsLabel.reset();
    timeLabel.reset();
    levelMount.reset();
    playerScoreLabels = {};
    playerNameLabels = {};
    hitTestTargets.clear();
    numberedTargets.clear();
    opponentMounts.clear();
    opponentAims.clear();
    opponentPlaceLabels.clear();
    // The results hold their own copy; a match left early must not keep its socket and thread.
    if (connection)
        MultiplayerMatchFoundScreen::screen()->setConnection(nullptr);
    connection.reset();
    activeTouches.clear();
    triggerHeld = false;
    ZPAudioManager* audio = ZPAudioManager::sharedManager();
    for (const std::string& effect : preloadedEffects())
        audio->removeEffectWithResourceID(effect);
    ZPNotificationManager::sharedManager()->unsubscribeFromAllNotifications(this);
}

void TargetRangeScreen::loadAimSettings()
{
    sensitivity = TargetRangeOptionsPopupScreen::getSensitivity();
    invertHorizontal = TargetRangeOptionsPopupScreen::isHorizontalInverted();
    invertVertical = TargetRangeOptionsPopupScreen::isVerticalInverted();
}

bool TargetRangeScreen::compareTargetPositions(const std::shared_ptr<NodeBase>& a, const std::shared_ptr<NodeBase>& b)
{
    if (a == b)
        return false;
    const zcore::Vec3 pa = target_range_detail::worldPosition(*a);
    const zcore::Vec3 pb = target_range_detail::worldPosition(*b);
    if (pa.x != pb.x)
        return pa.x > pb.x;
    if (pa.y != pb.y)
        return pa.y > pb.y;
    if (pa.z != pb.z)
        return pa.z > pb.z;
    const std::string nameA = a->getName();
    const std::string nameB = b->getName();
    if (nameA == nameB)
        ZPAlertMessage("Ambigous Target. Check for Duplicates at the same location");
    return nameA > nameB;
}

void TargetRangeScreen::findAndAssignTargetValues()
{
    if (!nodeController || !nodeController->getRootNode())
        return;
    nodeController->updateNodePositions();
    numberedTargets.clear();
    nodeController->getRootNode()->runBlockOnTree([this](NodeBase& node) {
        if (!node.amIOfType("NodeTarget"))
            return;
        ZPLogMessage("Adding: " + node.getName());
        numberedTargets.push_back(std::static_pointer_cast<NodeTarget>(node.shared_from_this()));
    });
    std::sort(numberedTargets.begin(), numberedTargets.end(),
              [](const std::shared_ptr<NodeTarget>& a, const std::shared_ptr<NodeTarget>& b) {
                  return compareTargetPositions(a, b);
              });
    for (std::size_t i = 0; i < numberedTargets.size(); ++i) {
        ZPLogMessage("Final Sort: " + numberedTargets[i]->getName());
        numberedTargets[i]->prepareWithIndex(static_cast<int>(i));
    }
}

void TargetRangeScreen::findAndSortTargets()
{
    if (!nodeController || !nodeController->getRootNode())
        return;
    hitTestTargets.clear();
    nodeController->updateRenderOrder();
    nodeController->getRootNode()->runBlockOnTree([this](NodeBase& node) {
        if (node.getType() == "NodeTarget")
            hitTestTargets.push_back(node.shared_from_this());
    });
    std::stable_sort(hitTestTargets.begin(), hitTestTargets.end(),
                     [](const std::shared_ptr<NodeBase>& a, const std::shared_ptr<NodeBase>& b) {
                         return a->getRenderLayer() > b->getRenderLayer();
                     });
}

std::string TargetRangeScreen::computeLevelHash()
{
    const std::string badHash = ZPCrypto::MD5("BAD HASH");
    const std::string path =
        ZPFileManager::getPathForFile("Data.yaml", "KaloRange", KaloRangeManager::sharedManager()->resolveRangeKey(rangeKey));
    if (path.empty()) {
        ZPShowMessage("Error Finding File to Load. Please try again soon.", "Error");
        return badHash;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        ZPShowMessage("Unable to open file! This will stop the ability to connect", "Error");
        return badHash;
    }
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The salt is the run's (or the deployment's) secret: it comes from the settings and is
    // never logged.
    const nlohmann::json salt = ZPEnvironmentManager::sharedManager()->getDataForKey(ZPRunSecretKeys::kLevelHashSaltKey);
    text += salt.is_string() ? salt.get<std::string>() : std::string();
    return ZPCrypto::MD5(text);
}

void TargetRangeScreen::applyGunStats()
{
    const std::vector<KaloRangeGunStats> levels = KaloRangeManager::sharedManager()->getStatsForGun(gunKey);
    if (levels.empty()) {
        report("Illegal gun is selected");
        return;
    }
    // A rarity outside the six levels takes the nearest one.
    const int owned = KaloCollectableCardManager::sharedManager()->getOwnedRarityForGun(gunKey);
    const auto level = static_cast<std::size_t>(std::clamp(owned, 0, static_cast<int>(levels.size()) - 1));
    const KaloRangeGunStats& s = levels[level];
    stability = s.stability * rules.stabilityMin + (1.0f - s.stability) * rules.stabilityMax;
    reloadTime = s.reload * rules.reloadTimeMin + (1.0f - s.reload) * rules.reloadTimeMax;
    verticalRecoil = s.recoilVertControl * rules.verticalRecoilMin + (1.0f - s.recoilVertControl) * rules.verticalRecoilMax;
    horizontalRecoil =
        s.recoilHorControl * rules.horizontalRecoilMin + (1.0f - s.recoilHorControl) * rules.horizontalRecoilMax;
    firingMode = s.firingMode;
    magazineSize = target_range_detail::roundedUp(rules.magSizeAlteration, s.rounds);
    rateOfFire = target_range_detail::roundedUp(rules.rofAlteration, s.rateOfFire);
}

void TargetRangeScreen::addCrosshairReticle()
{
    const std::shared_ptr<NodeBase> centre = nodeNamed("CrossHairCenter", true, nullptr);
    const ZPRow row = ZPZephrinObjectManager::sharedManager()->getPackageForType("KaloReticle", reticleKey);
    if (!centre || !row.exists)
        return;
    double scale = 0.0;
    try {
        scale = std::stod(row["scale"]);
    } catch (const std::exception&) {
        scale = 0.0;
    }
    char size[64];
    std::snprintf(size, sizeof size, "%.6f%%SW", scale * 8.0);
    ZPNodeFactory::createAndLoad<NodeWebImage>("reticle", centre,
                                               {{"ResizeToAlpha", false},
                                                {"ItemPreview", "KaloReticle+" + reticleKey},
                                                {"UseItemSize", true},
                                                {"Transformation", {{"Scale", {size, size, 1}}}}});
}

void TargetRangeScreen::addSkyboxBounds()
{
    if (rules.rotationXSize == 360.0f && rules.rotationYSize == 180.0f)
        return;
    if (!nodeController || !nodeController->getRootNode())
        return;
    ZPNodeFactory::createAndLoad<NodeSkyboxBounds>(
        "SkyboxBounds", nodeController->getRootNode(),
        {{"XRotationStart", rules.rotationXStart},
         {"YRotationStart", rules.rotationYStart},
         {"XRotationSize", rules.rotationXSize},
         {"YRotationSize", rules.rotationYSize},
         {"LayerField", 9000},
         {"Color", {rules.meshR, rules.meshG, rules.meshB, rules.meshA}}});
}

void TargetRangeScreen::collectTouchRegions()
{
    regionRects.clear();
    const std::pair<const char*, TargetRangeTouchRegion> buttons[] = {{"FireButton", TargetRangeTouchRegion::Fire},
                                                                      {"ReloadButton", TargetRangeTouchRegion::Reload},
                                                                      {"BackButton", TargetRangeTouchRegion::Back},
                                                                      {"SettingsButton", TargetRangeTouchRegion::Settings}};
    for (const auto& [name, region] : buttons)
        if (const auto node = nodeNamed(name, false, nullptr))
            regionRects[region] = node->getRenderBoundingRect();
}

void TargetRangeScreen::faceLevelChildren(std::shared_ptr<NodeBase> mount)
{
    for (const std::shared_ptr<NodeBase>& child : mount->getChildren()) {
        if (!child)
            continue;
        ZPTransformation& transformation = child->getTransformation();
        const float x = transformation.position.x;
        const float z = transformation.position.z;
        transformation.rotation.y =
            x != 0.0f ? std::atan2(z, x) * 180.0f / target_range_detail::kPi : (z > 0.0f ? 180.0f : 0.0f);
    }
}

void TargetRangeScreen::updateRoundsLabel()
{
    if (roundsLabel)
        target_range_detail::setLabelText(roundsLabel, "x" + std::to_string(roundsLeft));
}

// ---- the running game ----

void TargetRangeScreen::advanceByTime(float dt)
{
    const bool match = !practiceMode && connection;
    float length = practiceLength;
    float left = clock;
    if (match) {
        left = connection->getTimeRemaining();
        length = connection->playDuration.load();
        // The server's time left reads 100 until its first game state; the reading minus the
        // seconds since then is never exactly 100 after the first frame, so the raw value decides.
        if (connection->timeRemaining.load() != kConnectionStartingTime)
            clock = left;
    }
    if (nodeController)
        nodeController->setGameTime(length - left);
    for (const std::shared_ptr<NodeTarget>& target : numberedTargets)
        target->updateCycle(left, length);
    if (length < left + 3.0f)
        updateCountdown(left - length);
    if (matchFoundPending && length > left - kLobbyHandOver) {
        matchFoundPending = false;
        // No match lobby is shown in practice.
        if (!practiceMode)
            MultiplayerMatchFoundScreen::screen()->hideWithTransition(ZPTransitionType::PickUp);
    }
    if (match) {
        applyRemoteTargetHits();
        updateScoreboard();
    }
    updateTimeLabel();
    updateSway(dt);
    updateReload(dt);
    updateRecoil(dt);
    updateLevelMount();
    if (match)
        updateOpponentMarkers();
    clock -= dt;
    if (!gameOver && practiceMode && clock <= 0.0f) {
        gameOver = true;
        TargetRangeLeaderboards::showForScore(practiceScore, gunKey, rangeKey);
    }
    if (!gameOver && match && (connection->gameOver.load() || clock < -kMatchTimeOut))
        endMatch();
    updateView();
    updateAutoFire(dt);
    ZPScreen::advanceByTime(dt);
}

void TargetRangeScreen::updateView()
{
    ZPOpenGLManager* gl = ZPOpenGLManager::sharedManager();
    float rotX[9];
    float rotY[9];
    float normal[9];
    ZPMath::mat3RotationX(rotX, aimY + swayY);
    ZPMath::mat3RotationY(rotY, aimX + swayX);
    if (!practiceMode && connection)
        connection->sendState(aimX + swayX, aimY + swayY);
    ZPMath::mat3Multiply(rotY, rotX, normal);
    // Set in the advance, where no frame's draws are noted yet: the view turns with the aim.
    zcore::ScreenChange::mark();
    gl->useShader("Skybox");
    glUniformMatrix3fv(gl->getUniformLocation("normalMatrix"), 1, GL_FALSE, normal);
    if (const auto particles = std::dynamic_pointer_cast<NodeParticleEmitter>(nodeNamed("ParticleGenerator", false, nullptr))) {
        particles->useViewRotation = true;
        particles->viewRotation = zcore::Vec3(aimY + swayY, aimX + swayX, 0.0f);
    }
    gl->useShader("SkyboxBounds");
    glUniformMatrix3fv(gl->getUniformLocation("normalMatrix"), 1, GL_FALSE, normal);
    gl->useShader("Standard");
}

void TargetRangeScreen::updateCountdown(float secondsToStart)
{
    const auto n = static_cast<std::int32_t>(std::ceil(secondsToStart));
    if (n == lastCountdownValue || !nodeController)
        return;
    lastCountdownValue = n;
    const std::shared_ptr<NodeBase> number = nodeNamed("CountdownNumber", true, nullptr);
    if (!number)
        return;
    if (n > 0)
        target_range_detail::setLabelText(number, std::to_string(n));
    else if (n == 0) {
        target_range_detail::setLabelText(number, "GO");
        runLayoutAction("FadeCross", number);
    }
    runLayoutAction(n < 0 ? "CountFadeOut" : "CountdownRun", number);
}

void TargetRangeScreen::runLayoutAction(const std::string& action, const std::shared_ptr<NodeBase>& callingNode)
{
    if (!nodeController || !callingNode)
        return;
    if (const auto actions = nodeController->getActionController())
        actions->runAction(nlohmann::json(action), callingNode, "", 0.0f, true);
}

void TargetRangeScreen::playEffect(const std::string& resourceID)
{
    ZPAudioManager::sharedManager()->playEffectWithResourceID(resourceID, 1.0f, 1.0f, false);
}

void TargetRangeScreen::updateTimeLabel()
{
    if (!timeLabel)
        return;
    const int seconds = clock >= 1.0f ? static_cast<int>(clock) : 0;
    target_range_detail::setLabelText(timeLabel, "TIME: " + std::to_string(seconds));
}

void TargetRangeScreen::updateSway(float dt)
{
    using namespace target_range_detail;
    swayTime += dt;
    float sumX = 0.0f;
    float sumY = 0.0f;
    for (std::size_t i = 0; i < kSwayWeights.size(); ++i) {
        sumX += kSwayWeights[i] * std::sin(kSwayFrequencies[i] * swayTime + kSwayPhases[i]);
        sumY += kSwayWeights[i] * std::sin(kSwayFrequencies[i] * swayTime + kSwayPhases[i] + kSwayYPhaseShift);
    }
    swayX = stability * sumX;
    swayY = stability * sumY;
}

void TargetRangeScreen::updateRecoil(float dt)
{
    if (recoilTimer <= 0.0f)
        return;
    const float r = recoilTimer;
    const float rNew = std::max(r - dt, 0.0f);
    recoilTimer = rNew;
    const float w = (r / recoilDuration + rNew / recoilDuration) * 0.5f;
    // The last frame of a kick moves only by the kick time that was left.
    const float step = r - dt > 0.0f ? dt : r;
    const float oldY = aimY;
    aimY -= step * w * verticalRecoilRate;
    const float kickX = recoilDirection * step * w * horizontalRecoilRate;
    aimX += kickX;
    if (rules.rotationXSize != 360.0f && outsideWindow(aimX, rules.rotationXStart, rules.rotationXSize, 360.0))
        aimX -= 2.0f * kickX;
    if (rules.rotationYSize != 180.0f && outsideWindow(aimY, rules.rotationYStart, rules.rotationYSize, 180.0))
        aimY = oldY;
}

void TargetRangeScreen::updateReload(float dt)
{
    if (reloadTimer <= 0.0f)
        return;
    reloadTimer -= dt;
    if (reloadTimer > 0.0f)
        return;
    reloadTimer = 0.0f;
    roundsLeft = magazineSize;
    updateRoundsLabel();
    playEffect(target_range_detail::kMagazineIn);
    if (nodeController)
        runLayoutAction("HideReload", timeLabel);
}

void TargetRangeScreen::startReload()
{
    if (reloadTimer > 0.0f)
        return;
    if (nodeController) {
        runLayoutAction("ShowReload", timeLabel);
        playEffect(target_range_detail::kMagazineOut);
    }
    reloadTimer = reloadTime;
}

void TargetRangeScreen::updateLevelMount()
{
    if (!levelMount)
        return;
    using target_range_detail::kPi;
    ZPTransformation& transformation = levelMount->getTransformation();
    transformation.position = target_range_detail::cameraPositionOf(cameraTransform);
    transformation.rotation.y = (aimX + swayX) * 180.0f / kPi;
    transformation.rotation.x = (aimY + swayY) * 180.0f / kPi;
}

void TargetRangeScreen::updateAutoFire(float dt)
{
    if (!triggerHeld)
        return;
    if (firingMode == SemiAutomatic || firingMode == PumpAction || firingMode == Volley)
        return;
    if ((firingMode == TwoRoundBurst && burstCount >= 2) || (firingMode == ThreeRoundBurst && burstCount > 2))
        return;
    autoFireTime += dt;
    const auto interval = static_cast<float>(1.0 / (static_cast<double>(rateOfFire) / 60.0));
    if (autoFireTime > interval) {
        autoFireTime = std::min(autoFireTime - interval, interval);
        burstCount += 1;
        tryFire();
    }
}

// ---- touches ----

bool TargetRangeScreen::touchBegin(float x, float y, long)
{
    ZPMultiTouchInformation info;
    info.currentPoints[singleTouchID] = zcore::Vec2(x, y);
    multiTouchUpdated(info);
    return true;
}

bool TargetRangeScreen::touchMove(float x, float y)
{
    ZPMultiTouchInformation info;
    info.currentPoints[singleTouchID] = zcore::Vec2(x, y);
    multiTouchUpdated(info);
    return true;
}

bool TargetRangeScreen::touchEnd(float, float)
{
    ZPMultiTouchInformation info;
    multiTouchUpdated(info);
    return true;
}

bool TargetRangeScreen::touchCancelled(float, float) { return true; }

bool TargetRangeScreen::multiTouchBegan(std::unordered_map<int, zcore::Vec2>) { return true; }

void TargetRangeScreen::multiTouchUpdated(ZPMultiTouchInformation& info)
{
    std::unordered_map<std::int32_t, TargetRangeTouchRegion> ending = activeTouches;
    for (const auto& [finger, point] : info.currentPoints) {
        ending.erase(finger);
        auto active = activeTouches.find(finger);
        if (active != activeTouches.end()) {
            if (active->second != TargetRangeTouchRegion::None)
                touchMovedInRegion(active->second, point.x, point.y);
            continue;
        }
        const TargetRangeTouchRegion region = regionForTouch(point.x, point.y);
        activeTouches[finger] = region;
        if (region != TargetRangeTouchRegion::None)
            touchBeganInRegion(region, point.x, point.y);
    }
    for (const auto& [finger, region] : ending) {
        activeTouches.erase(finger);
        if (region != TargetRangeTouchRegion::None)
            touchEndedInRegion(region);
    }
}

TargetRangeTouchRegion TargetRangeScreen::regionForTouch(float x, float y)
{
    bool held[7] = {};
    for (const auto& [finger, region] : activeTouches)
        held[static_cast<int>(region)] = true;
    if (cameraTransform)
        cameraTransform->transformTouchPoints(x, y);
    for (const auto& [region, rect] : regionRects)
        if (!held[static_cast<int>(region)] && rect.containsPoint(zcore::Vec2(x, y)))
            return region;
    return held[static_cast<int>(TargetRangeTouchRegion::Aim)] ? TargetRangeTouchRegion::None : TargetRangeTouchRegion::Aim;
}

void TargetRangeScreen::touchBeganInRegion(TargetRangeTouchRegion region, float x, float y)
{
    switch (region) {
    case TargetRangeTouchRegion::Aim:
        setTouchFraction(x, y);
        break;
    case TargetRangeTouchRegion::Fire:
        burstCount = 1;
        autoFireTime = 0.0f;
        triggerHeld = true;
        tryFire();
        break;
    case TargetRangeTouchRegion::Reload:
        startReload();
        break;
    case TargetRangeTouchRegion::Settings:
        TargetRangeOptionsPopupScreen::screen()->showWithTransition(ZPTransitionType::LayDown);
        break;
    case TargetRangeTouchRegion::Back:
        hideWithTransition(ZPTransitionType::PickUp);
        break;
    case TargetRangeTouchRegion::None:
        break;
    }
}

void TargetRangeScreen::touchEndedInRegion(TargetRangeTouchRegion region)
{
    if (region != TargetRangeTouchRegion::Fire)
        return;
    triggerHeld = false;
    ZPLogMessage("Release Trigger");
}

void TargetRangeScreen::setTouchFraction(float x, float y)
{
    const ZPOpenGLManager* gl = ZPOpenGLManager::sharedManager();
    const float width = gl->GetHardwareWidth();
    const float height = gl->GetHardwareHeight();
    touchFraction = {width > 0.0f ? x / width : 0.0f, height > 0.0f ? y / height : 0.0f};
}

void TargetRangeScreen::touchMovedInRegion(TargetRangeTouchRegion region, float x, float y)
{
    if (region != TargetRangeTouchRegion::Aim)
        return;
    const auto [fx0, fy0] = touchFraction;
    setTouchFraction(x, y);
    const auto [fx, fy] = touchFraction;
    const float oldX = aimX;
    const float oldY = aimY;
    aimX = oldX + sensitivity * (fx - fx0) * (invertHorizontal ? -1.0f : 1.0f);
    aimY = std::clamp(oldY + sensitivity * (fy - fy0) * (invertVertical ? -1.0f : 1.0f), -kVerticalLimit, kVerticalLimit);
    // A drag may not leave the window from inside; a view already outside may come back.
    if (rules.rotationXSize != 360.0f) {
        const float p = windowValue(aimX, rules.rotationXStart, 360.0);
        const float pOld = windowValue(oldX, rules.rotationXStart, 360.0);
        if ((p < 0.0f || p > rules.rotationXSize) && 0.0f < pOld && pOld < rules.rotationXSize)
            aimX = oldX;
    }
    if (rules.rotationYSize != 180.0f) {
        const float p = windowValue(aimY, rules.rotationYStart, 180.0);
        const float pOld = windowValue(oldY, rules.rotationYStart, 180.0);
        if ((p < 0.0f || p > rules.rotationYSize) && 0.0f < pOld && pOld < rules.rotationYSize)
            aimY = oldY;
    }
    char text[96];
    std::snprintf(text, sizeof text, "XRotation: %f\tYRotation: %f", static_cast<double>(aimX), static_cast<double>(aimY));
    ZPLogMessage(text);
}

void TargetRangeScreen::receiveNotification(std::string name, void*)
{
    if (name == kFirePressedNotification)
        tryFire();
}

// ---- shots ----

void TargetRangeScreen::tryFire()
{
    if (viewOutsideWindow() || roundsLeft < 1 || reloadTimer > 0.0f || clock <= 0.0f)
        return;
    if (!practiceMode && connection)
        connection->recordShot();
    fireShot();
}

void TargetRangeScreen::fireShot()
{
    roundsLeft -= 1;
    if (roundsLeft == 0)
        startReload();
    const zcore::Size size = ZPOpenGLManager::sharedManager()->getScreenSize();
    const std::shared_ptr<NodeBase> picked = pickTargetAtPoint(size.width * 0.5f, size.height * 0.5f);
    const auto target = std::dynamic_pointer_cast<NodeTarget>(picked);
    if (target && !target->isHit) {
        if (target->targetIndex < 0) {
            report("Unnumbered target found. This should not happen");
        } else if (practiceMode) {
            target->registerHit();
            practiceScore += target->points;
            if (pointsLabel) {
                target_range_detail::setLabelText(pointsLabel, "+" + std::to_string(target->points));
                runLayoutAction("ShowPoints", pointsLabel);
            }
            if (scoreLabel)
                target_range_detail::setLabelText(scoreLabel, std::to_string(practiceScore));
        } else if (connection) {
            // The target goes down, and the points count, only when the server echoes the hit.
            connection->sendTargetHit(target->targetIndex, target->points);
            updateScoreboard();
        }
        playEffect(target_range_detail::kTing);
    }
    updateRoundsLabel();
    // The run's seeded source, so a scripted run's kicks (and the shots after them) land the
    // same way every time.
    const auto bits = static_cast<double>(zhost::HostRandom::next() >> 1);
    recoilDirection = static_cast<float>(bits * std::ldexp(1.0, -31) - 0.5);
    recoilTimer = recoilDuration;
    // A gun without a shot of its own is heard with the bundle's, which the load keeps ready.
    ZPAudioManager::sharedManager()->playRandomlyPitchedEffectWithResourceID(firingSound, 1.0f, false, 1.0f);
}

std::shared_ptr<NodeBase> TargetRangeScreen::pickTargetAtPoint(float px, float py)
{
    const ZPOpenGLManager::ScreenPixelsWanted readsBack(ZPOpenGLManager::sharedManager());
    ZPOpenGLManager* gl = ZPOpenGLManager::sharedManager();
    const zcore::Size size = gl->getScreenSize();
    const int x = std::max(0, static_cast<int>(px));
    const int y = static_cast<int>(py);
    const int width = static_cast<int>(size.width);
    const int height = static_cast<int>(size.height);
    if (x >= width || y < 0 || y >= height)
        return nullptr;
    if (x == width - 1 || y == height - 1)
        return nullptr;
    const zcore::Vec3 camera = target_range_detail::cameraPositionOf(cameraTransform);
    const zcore::Vec3 sight(-camera.x, -camera.y, -camera.z);
    const float sightLength = std::sqrt(sight.x * sight.x + sight.y * sight.y + sight.z * sight.z);
    const float cosCone = std::cos(kPickConeDegrees * target_range_detail::kRadiansPerDegree);

    gl->setStartThreadState();
    gl->bindFrameBuffer("Front");
    gl->setFullScreenViewport();
    gl->setClearColor(zcore::Vec4(0.0f, 0.0f, 0.0f, 0.0f));
    if (cameraTransform)
        cameraTransform->applyOpenGLTransformation();
    gl->clearColorBuffer();

    std::shared_ptr<NodeBase> picked;
    for (const std::shared_ptr<NodeBase>& target : hitTestTargets) {
        const zcore::Vec3 world = target_range_detail::worldPosition(*target);
        const zcore::Vec3 to(world.x - camera.x, world.y - camera.y, world.z - camera.z);
        const float toLength = std::sqrt(to.x * to.x + to.y * to.y + to.z * to.z);
        if (toLength <= 0.0f || sightLength <= 0.0f)
            continue;
        const float cosAngle = (to.x * sight.x + to.y * sight.y + to.z * sight.z) / (toLength * sightLength);
        if (cosAngle < cosCone)
            continue;
        for (const std::shared_ptr<NodeBase>& child : target->getChildren())
            if (child)
                child->render();
        // Flushes the sprite batch and waits for GL before the read (GL rows bottom first).
        ZPPixelBlock block;
        gl->readPixels("Front", x, height - 1 - y, 1, 1, block);
        const unsigned char* pixel = block.pixel(0, 0);
        if (pixel && pixel[3] != 0) {
            picked = target;
            break;
        }
    }
    gl->setClearColor(clearColor);
    gl->useShader("Standard");
    return picked;
}

// ---- the match ----

void TargetRangeScreen::loadMatchPlayers()
{
    if (!connection || !matchUserData.is_object())
        return;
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
                target_range_detail::setLabelText(playerScoreLabels[slot], std::to_string(player.score));
                target_range_detail::setLabelText(playerNameLabels[slot], player.name);
            }
            ++slot;
            if (player.playerId == myUserID) {
                gained = player.score - myLastScore;
                myLastScore = player.score;
                continue;
            }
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
            target_range_detail::setLabelText(playerScoreLabels[slot], "");
            target_range_detail::setLabelText(playerNameLabels[slot], "");
        }
    }
    if (gained > 0 && pointsLabel) {
        target_range_detail::setLabelText(pointsLabel, "+" + std::to_string(gained));
        runLayoutAction("ShowPoints", pointsLabel);
    }
    if (placeLabel)
        target_range_detail::setLabelText(placeLabel, ZPMath::numberToOrdinal(place));
    ZPAudioManager* audio = ZPAudioManager::sharedManager();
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
    opponentMounts[opponent.playerId] = mount;
    const ZPRow row = ZPZephrinObjectManager::sharedManager()->getPackageForType("KaloReticle", opponent.reticle);
    std::shared_ptr<NodeBase> aim;
    float off = 100.0f;
    if (row.exists) {
        double scale = 0.0;
        try {
            scale = std::stod(row["scale"]);
        } catch (const std::exception&) {
            scale = 0.0;
        }
        const float w = cameraTransform ? cameraTransform->getWidth() : 0.0f;
        const float h = cameraTransform ? cameraTransform->getHeight() : 0.0f;
        char size[64];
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
            if (t != 0.0f && t - left < 0.5f)
                pulse = 1.0f + 0.5f * ZPInterpolate::GetInterpolatedValue((t - left) * 2.0f, IN_FSDown);
            ZPTransformation& transform = aimIt->second->getTransformation();
            transform.scale.x = pulse;
            transform.scale.y = pulse;
        }
        ZPTransformation& mount = mountIt->second->getTransformation();
        mount.position = cam;
        std::array<float, 2> smoothed{player.aimYaw, player.aimPitch};
        const auto stored = opponentSmoothedAims.find(player.playerId);
        if (stored != opponentSmoothedAims.end())
            for (std::size_t i = 0; i < 2; ++i)
                smoothed[i] = static_cast<float>(0.35 * static_cast<double>(smoothed[i]) +
                                                 0.65 * static_cast<double>(stored->second[i]));
        opponentSmoothedAims[player.playerId] = smoothed;
        mount.rotation.y = (aimX + swayX - smoothed[0]) * 180.0f / 3.1415927f;
        mount.rotation.x = (aimY + swayY - smoothed[1]) * 180.0f / 3.1415927f;
        const auto placeIt = opponentPlaceLabels.find(player.playerId);
        if (placeIt != opponentPlaceLabels.end()) {
            const auto ahead = std::count_if(scores.begin(), scores.end(), [&](std::int32_t s) { return s > player.score; });
            target_range_detail::setLabelText(placeIt->second, ZPMath::numberToOrdinal(1 + static_cast<long>(ahead)));
        }
    }
}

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
