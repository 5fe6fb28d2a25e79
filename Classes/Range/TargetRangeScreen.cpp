/*
 * Runs the shooting range, as solo practice or a real-time match. The static entries store range,
 * gun, reticle and rules on the one shared screen before it opens; loading then picks the layout,
 * numbers the targets, derives the gun's handling and, for a match, opens the connection. From
 * then on advanceByTime drives the game: it settles the clock, applies server hits, moves the aim
 * by sway and recoil, and passes the result to the shaders and the connection. Shots go through
 * tryFire and fireShot, which score at once in practice but in a match only report the hit to the
 * server. Angles are kept in radians, while the rules' windows are in degrees.
 */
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
#include "Range/RangeNodeText.h"
#include "Range/RealtimeGameConnection.h"
#include "Range/NodeTarget.h"
#include "Range/TargetRangeLeaderboards.h"
#include "Range/TargetRangeOptionsPopupScreen.h"
#include "Range/TargetRangeScreenDetail.h"
#include "Rendering/NodeParticleEmitter.h"
#include "Rendering/NodeSkyboxBounds.h"
#include "Rendering/ZPOpenGLManager.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/ZPNodeController.h"
#include "SceneGraph/ZPNodeFactory.h"
#include "Screens/ZPMultiTouchManager.h"
#include "Widgets/NodeWebImage.h"

namespace target_range_detail {

const char* const kScreenName = "TargetRangeScreen";
constexpr float kDegreesPerRadian = 57.29578f;
constexpr float kPi = 3.1415927f;
// Sway is a sum of four sine waves, and these three arrays are read by the same index. The weights
// add up to 2.5, so the sum stays within plus or minus 2.5 before stability scales it.
constexpr std::array<float, 4> kSwayFrequencies{1.5f, 1.87f, 2.3f, 3.0f};
constexpr std::array<float, 4> kSwayPhases{0.0f, 1.0f, 2.0f, 2.5f};
constexpr std::array<float, 4> kSwayWeights{0.5f, 1.0f, 0.7f, 0.3f};
// Added to the phases of the vertical sum only, in radians, so that both axes can share the same
// waves without the aim moving along a straight diagonal.
constexpr float kSwayYPhaseShift = 40.0f;
const char* const kMagazineOut = "KaloGun+Default+MagazineOut.wav";
const char* const kMagazineIn = "KaloGun+Default+MagazineIn.wav";

using RuleField = float KaloRangeRules::*;
// Maps the JSON name of a rule to the member it fills. The array size has to match the number of
// entries: a larger size would compile and leave null names for readFrom to look up.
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

// Carries the node's local origin through its world matrix. The matrix must be up to date, which
// is why findAndAssignTargetValues updates the node positions before it sorts. A w of zero is
// replaced by 1 to avoid dividing by zero.
zcore::Vec3 worldPosition(const NodeBase& node)
{
    zcore::Vec4 point(0.0f, 0.0f, 0.0f, 1.0f);
    node.getTransformation().worldMatrix.transformVector(&point);
    const float w = point.w != 0.0f ? point.w : 1.0f;
    return zcore::Vec3(point.x / w, point.y / w, point.z / w);
}

// Returns the world origin when there is no transform.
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
    // A factor of 1.5 on 15 rounds gives 22.5 and so 23. Any fraction counts as a whole round.
    return static_cast<std::int32_t>(std::ceil(factor * static_cast<float>(value)));
}

}  // namespace target_range_detail

// Starts from the struct's own defaults, so a key that is absent takes its default and not the
// value of the previous range. A value that is not a number throws with the earlier fields already
// written, so callers should read into a temporary, as applyRangeRules does.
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
    // Only a first choice: loadAll swaps it for the layout of the mode that is being opened.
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
    // A change of settings is passed on only while the range is active. Otherwise nothing is lost,
    // because didLoadAll reads the settings again.
    TargetRangeOptionsPopupScreen::links().loadAimSettings = [] {
        TargetRangeScreen* range = screen();
        if (range->isScreenActive())
            range->loadAimSettings();
    };
    MultiplayerFindOpponentsScreen::install();
}

// The range key must be stored before loadRangeRules, which looks the package up by it, and the
// rules must be in place before the transition, because didLoadAll derives handling and starting
// aim from them. The clock includes the countdown, so play begins once it has fallen to
// practiceLength.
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

void TargetRangeScreen::setGunKey(std::string key) { screen()->gunKey = std::move(key); }
void TargetRangeScreen::setReticleKey(std::string key) { screen()->reticleKey = std::move(key); }

// Leaves the screen with usable rules in every case: a missing row, text that does not parse and a
// rule of the wrong type all end in the default rules with a message. The catch also covers what
// applyRangeRules throws.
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

// Resets first and reads into a local, so if readFrom throws, the screen holds the complete
// defaults and never a half-read set. Keys absent from the JSON take the defaults of
// KaloRangeRules, not those in defaultRules.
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

// Gives the distance in degrees from the window's start to the angle, wrapped to the modulus. The
// 90 matches the offset used for the starting aim, and the 1080, a multiple of both 360 and 180,
// keeps the sum positive for ordinary angles. With start 45 and angle 0 the sum is 1125, which
// modulo 360 is 45.
float TargetRangeScreen::windowValue(float angle, float start, double modulus)
{
    const float shifted = angle * target_range_detail::kDegreesPerRadian - start + 1080.0f + 90.0f;
    return static_cast<float>(std::fmod(static_cast<double>(shifted), modulus));
}

// Both edges count as inside. fmod keeps the sign of its input, so a negative value appears only
// when the angle lies more than 1170 degrees below the start, and it is then treated as outside.
bool TargetRangeScreen::outsideWindow(float angle, float start, float size, double modulus)
{
    const float p = windowValue(angle, start, modulus);
    return p < 0.0f || p > size;
}

// An axis with its full size, 360 or 180, is skipped rather than tested, so a player who keeps
// turning the same way never reaches the negative values that outsideWindow rejects. The aim is
// tested without sway.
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
    // Touch registration needs a shared pointer to this screen, so the screen has to be owned by
    // one before it starts. stop undoes the three registrations made here.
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

// The mode is known only when the screen opens, so the layout is chosen here, before the base
// class loads it. The screen owns the raw pointer and frees the old one before replacing it.
void TargetRangeScreen::loadAll()
{
    delete baseResourceInfo;
    baseResourceInfo = new ZPBaseResourceInfo(practiceMode ? kPracticeLayoutName : kMatchLayoutName);
    ZPScreen::loadAll();
}

// Shared by didLoadAll and unloadAll so that both name the same effects. The second name depends
// on gunKey, so the gun must not change between loading and unloading.
std::vector<std::string> TargetRangeScreen::preloadedEffects() const
{
    using namespace target_range_detail;
    return {"FiringSound.wav", "KaloGun+" + gunKey + "+FiringSound.wav", kMagazineOut, kMagazineIn, kTing};
}

// The order matters: the level cluster must be in the tree before the targets are numbered, the
// level hash must exist before the connection is built with it, and the gun's stats must be
// applied before the recoil rates and the magazine are set from them.
void TargetRangeScreen::didLoadAll()
{
    ZPScreen::didLoadAll();
    const std::string seedText = practiceMode ? std::string(kPracticeSeed) : matchID;
    KaloRangeManager* ranges = KaloRangeManager::sharedManager();
    if (nodeController) {
        // The seed comes from the match ID, so players who load the same match start from the same
        // random sequence. Practice uses a fixed text and therefore repeats its sequence on every
        // run.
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
        // A local stand-by value: advanceByTime overwrites it with the server's time once the
        // first game state has arrived.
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
    // The kick fades evenly from full strength to nothing, so its average strength is one half.
    // Doubling the rate makes the whole kick add up to the gun's recoil: with recoil 0.1 and
    // duration 0.5 the rate is 0.4, and 0.4 * 0.5 * 0.5 is 0.1 again.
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
    // Starts in the middle of the allowed window, using the 90 degree offset of windowValue. A
    // start of 45 and a size of 90 give 45 + 45 - 90 = 0 degrees.
    aimX = (rules.rotationXStart + rules.rotationXSize * 0.5f - 90.0f) * kRadiansPerDegree;
    aimY = (rules.rotationYStart + rules.rotationYSize * 0.5f - 90.0f) * kRadiansPerDegree;
    updateTimeLabel();
    ZPAudioManager* audio = ZPAudioManager::sharedManager();
    // The shared sound stays in use unless the gun's own effect loads successfully in the loop
    // below.
    firingSound = "FiringSound.wav";
    for (const std::string& effect : preloadedEffects())
        if (audio->loadEffectWithResourceID(effect) && effect == "KaloGun+" + gunKey + "+FiringSound.wav")
            firingSound = effect;
    ZPNotificationManager::sharedManager()->subscribeToNotification(kFirePressedNotification, this);
    if (!practiceMode)
        updateScoreboard();
}

// Releases the nodes held from the layout, so no label or target outlives the tree it came from.
// Clearing the touches and the trigger keeps a held fire button from carrying over into the next
// opening.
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

// Orders targets by descending x, then y, then z, then name. The position in this order becomes
// the index sent to the server, so it must depend on the level alone and not on the order of the
// tree. Returning false for the same node is required by std::sort. Two targets equal in position
// and name have no defined order, hence the alert.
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
    // The comparison reads world matrices, so they have to be current before the sort.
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
        // The index is the target's identity in a match: fireShot sends it with a hit and refuses
        // a target whose index is still negative.
        numberedTargets[i]->prepareWithIndex(static_cast<int>(i));
    }
}

// Builds a second list of targets, ordered for hit testing rather than by identity: the highest
// render layer comes first, and equal layers keep their order in the tree. The render order is
// updated beforehand so that the layers compared are current.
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

// Hashes the level's data file followed by the salt. The file is read in binary so that no
// platform changes its line endings and with them the hash. If the file cannot be found or opened,
// a message is shown and the hash of a fixed text is returned, so loading continues.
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
    // A setting that is not a string adds nothing, and the hash then covers the file alone.
    text += salt.is_string() ? salt.get<std::string>() : std::string();
    return ZPCrypto::MD5(text);
}

// Blends the rule limits by the gun's stats: a stat of 1 gives the Min value and 0 the Max. With
// stability 0.8 and limits 0.01 and 0.03 the result is 0.008 + 0.006 = 0.014. The stability member
// is thus the strength of the sway, and a better stat makes it smaller. A gun without stats leaves
// the handling members as they were.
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
    // Text that is not a number leaves the scale at zero, so the reticle is created with no size
    // instead of the load failing.
    double scale = 0.0;
    try {
        scale = std::stod(row["scale"]);
    } catch (const std::exception&) {
        scale = 0.0;
    }
    char size[64];
    // The doubled percent sign prints a single one: a scale of 1.5 becomes "12.000000%SW".
    std::snprintf(size, sizeof size, "%.6f%%SW", scale * 8.0);
    ZPNodeFactory::createAndLoad<NodeWebImage>("reticle", centre,
                                               {{"ResizeToAlpha", false},
                                                {"ItemPreview", "KaloReticle+" + reticleKey},
                                                {"UseItemSize", true},
                                                {"Transformation", {{"Scale", {size, size, 1}}}}});
}

void TargetRangeScreen::addSkyboxBounds()
{
    // The bounds are drawn only if the rules narrow the view on at least one axis.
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

// Takes the buttons' rectangles once, at load, so a button that moves later keeps its old touch
// area. A button missing from the layout gets no entry.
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

// Turns the mount's direct children about the vertical axis according to where they stand around
// it. A child at x 3 and z 3 gets 45 degrees.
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
        RangeNodeText::setText(roundsLabel, "x" + std::to_string(roundsLeft));
}

// ---- the running game ----

void TargetRangeScreen::advanceByTime(float dt)
{
    // False in a match without a connection as well, so the steps below that use the connection
    // need no further check. The local clock then runs on its own.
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
    // Game time is negative during the countdown and zero when play starts: with a length of 60
    // and 64 seconds left it is -4.
    if (nodeController)
        nodeController->setGameTime(length - left);
    for (const std::shared_ptr<NodeTarget>& target : numberedTargets)
        target->updateCycle(left, length);
    // Holds from the countdown until three seconds into play, which leaves time for "GO" and its
    // fade.
    if (length < left + 3.0f)
        updateCountdown(left - length);
    // True once the start is less than kLobbyHandOver seconds away. The flag makes the hand-over
    // happen once per load.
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
    // In a match this matters until the server's first state, after which the clock is overwritten
    // on each frame.
    clock -= dt;
    if (!gameOver && practiceMode && clock <= 0.0f) {
        gameOver = true;
        TargetRangeLeaderboards::showForScore(practiceScore, gunKey, rangeKey);
    }
    // The clock test ends a match for which the server never announces the end, once the time has
    // run kMatchTimeOut seconds past zero.
    if (!gameOver && match && (connection->gameOver.load() || clock < -kMatchTimeOut))
        endMatch();
    // Comes after sway and recoil so that the view shows this frame's aim. Automatic fire follows,
    // so the kick of a shot fired there first moves the aim on the next frame.
    updateView();
    updateAutoFire(dt);
    ZPScreen::advanceByTime(dt);
}

// aimY turns the view about the X axis and aimX about the Y axis, so the names cross over here. A
// uniform belongs to the shader in use, so each one is selected before its matrix is set, and
// "Standard" is selected again at the end.
void TargetRangeScreen::updateView()
{
    ZPOpenGLManager* gl = ZPOpenGLManager::sharedManager();
    float rotX[9];
    float rotY[9];
    float normal[9];
    ZPMath::mat3RotationX(rotX, aimY + swayY);
    ZPMath::mat3RotationY(rotY, aimX + swayX);
    // Sends the aim with sway included, the same direction that is drawn.
    if (!practiceMode && connection)
        connection->sendState(aimX + swayX, aimY + swayY);
    ZPMath::mat3Multiply(rotY, rotX, normal);
    // Set in the advance, where no frame's draws are noted yet: the view turns with the aim.
    zcore::ScreenChange::mark();
    gl->useShader("Skybox");
    gl->setUniform("normalMatrix", ZPOpenGLManager::UniformShape::Mat3, normal);
    if (const auto particles = std::dynamic_pointer_cast<NodeParticleEmitter>(nodeNamed("ParticleGenerator", false, nullptr))) {
        particles->useViewRotation = true;
        particles->viewRotation = zcore::Vec3(aimY + swayY, aimX + swayX, 0.0f);
    }
    gl->useShader("SkyboxBounds");
    gl->setUniform("normalMatrix", ZPOpenGLManager::UniformShape::Mat3, normal);
    gl->useShader("Standard");
}

void TargetRangeScreen::updateCountdown(float secondsToStart)
{
    // Rounding up shows 3 while 2.4 seconds remain, and "GO" from the start until one second into
    // play. From -1 on the number fades out.
    const auto n = static_cast<std::int32_t>(std::ceil(secondsToStart));
    if (n == lastCountdownValue || !nodeController)
        return;
    // Stored before the node is looked up, so the work below runs once per whole second even if
    // the layout has no countdown.
    lastCountdownValue = n;
    const std::shared_ptr<NodeBase> number = nodeNamed("CountdownNumber", true, nullptr);
    if (!number)
        return;
    if (n > 0)
        RangeNodeText::setText(number, std::to_string(n));
    else if (n == 0) {
        RangeNodeText::setText(number, "GO");
        runLayoutAction("FadeCross", number);
    }
    runLayoutAction(n < 0 ? "CountFadeOut" : "CountdownRun", number);
}

void TargetRangeScreen::runLayoutAction(const std::string& action, const std::shared_ptr<NodeBase>& callingNode)
{
    // Callers may pass a label that the layout lacks; the action is then skipped.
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
    // Whole seconds are cut off, not rounded, so 59.9 shows 59. Below one second, and after time
    // has run out, the label stays at 0.
    const int seconds = clock >= 1.0f ? static_cast<int>(clock) : 0;
    RangeNodeText::setText(timeLabel, "TIME: " + std::to_string(seconds));
}

// The offset is kept apart from the aim and recomputed from the running time, so sway never makes
// the aim drift. With a stability of 0.01 it stays within 0.025 radians, about 1.4 degrees.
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
    // The mean strength over the frame. As the kick fades linearly, this makes its total
    // independent of the frame rate: a 0.2 second kick in two steps of 0.1 has weights 0.75 and
    // 0.25, the same sum as one step of 0.2 at 0.5.
    const float w = (r / recoilDuration + rNew / recoilDuration) * 0.5f;
    // The last frame of a kick moves only by the kick time that was left.
    const float step = r - dt > 0.0f ? dt : r;
    const float oldY = aimY;
    aimY -= step * w * verticalRecoilRate;
    const float kickX = recoilDirection * step * w * horizontalRecoilRate;
    aimX += kickX;
    // A sideways kick that would leave the window is turned round and moves the aim the other way
    // by the same amount. A vertical one is undone instead.
    if (rules.rotationXSize != 360.0f && outsideWindow(aimX, rules.rotationXStart, rules.rotationXSize, 360.0))
        aimX -= 2.0f * kickX;
    if (rules.rotationYSize != 180.0f && outsideWindow(aimY, rules.rotationYStart, rules.rotationYSize, 180.0))
        aimY = oldY;
}

// Rounds return only when the timer runs out, so a reload in progress leaves the magazine count
// alone while tryFire refuses shots.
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

// A second call during a reload is ignored, so it cannot restart the wait. reloadTime must be
// above zero, because updateReload refills the magazine only after counting down from a positive
// timer.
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

// Keeps the mount at the camera and turns it with the swaying aim. Node rotations are in degrees,
// hence the conversion.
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

// Adds the follow-up shots while the trigger is held. Semi-automatic, pump-action and volley guns
// get none, and bursts stop at a count of two or three.
void TargetRangeScreen::updateAutoFire(float dt)
{
    if (!triggerHeld)
        return;
    if (firingMode == SemiAutomatic || firingMode == PumpAction || firingMode == Volley)
        return;
    if ((firingMode == TwoRoundBurst && burstCount >= 2) || (firingMode == ThreeRoundBurst && burstCount > 2))
        return;
    autoFireTime += dt;
    // Seconds between shots from a rate per minute: 600 gives 0.1.
    const auto interval = static_cast<float>(1.0 / (static_cast<double>(rateOfFire) / 60.0));
    if (autoFireTime > interval) {
        // Carries the surplus over so the rate holds on average: 0.12 against 0.1 leaves 0.02. The
        // cap keeps one long frame from storing up a series of shots, as 0.5 leaves 0.1 and not
        // 0.4.
        autoFireTime = std::min(autoFireTime - interval, interval);
        // Counted even if tryFire then refuses the shot, so a refused shot still uses up part of
        // the burst.
        burstCount += 1;
        tryFire();
    }
}

// ---- shots ----

void TargetRangeScreen::tryFire()
{
    // The gate in front of fireShot, which checks none of this itself: the aim must be inside the
    // window, a round loaded, no reload running and time left.
    if (viewOutsideWindow() || roundsLeft < 1 || reloadTimer > 0.0f || clock <= 0.0f)
        return;
    if (!practiceMode && connection)
        connection->recordShot();
    fireShot();
}

// The target is picked before the kick is set, so the shot lands where the crosshair stood.
// Spending the last round starts the reload at once, without waiting for another pull of the
// trigger.
void TargetRangeScreen::fireShot()
{
    roundsLeft -= 1;
    if (roundsLeft == 0)
        startReload();
    const zcore::Size size = ZPOpenGLManager::sharedManager()->getScreenSize();
    const std::shared_ptr<NodeBase> picked = pickTargetAtPoint(size.width * 0.5f, size.height * 0.5f);
    const auto target = std::dynamic_pointer_cast<NodeTarget>(picked);
    // A target that is already down is passed over, so it cannot score twice.
    if (target && !target->isHit) {
        if (target->targetIndex < 0) {
            report("Unnumbered target found. This should not happen");
        } else if (practiceMode) {
            target->registerHit();
            practiceScore += target->points;
            if (pointsLabel) {
                RangeNodeText::setText(pointsLabel, "+" + std::to_string(target->points));
                runLayoutAction("ShowPoints", pointsLabel);
            }
            if (scoreLabel)
                RangeNodeText::setText(scoreLabel, std::to_string(practiceScore));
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
    // Yields a side and strength from -0.5 upwards: 0 gives -0.5 and 2^30 gives 0. The sideways
    // kick is scaled by this value, the vertical one is not.
    recoilDirection = static_cast<float>(bits * std::ldexp(1.0, -31) - 0.5);
    // A shot during a running kick starts the fade anew, and what remained of the old kick is
    // dropped.
    recoilTimer = recoilDuration;
    // A gun without a shot of its own is heard with the bundle's, which the load keeps ready.
    ZPAudioManager::sharedManager()->playRandomlyPitchedEffectWithResourceID(firingSound, 1.0f, false, 1.0f);
}
