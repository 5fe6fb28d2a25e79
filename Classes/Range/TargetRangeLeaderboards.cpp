/*
 * Turns a finished practice game into a stored score and a screen that shows it. showForScore
 * records first and shows second: recordScore loads the range's table, repairs its shape, updates
 * the gun's best, inserts the game, trims the list and saves. What it leaves in newScore, gunKey,
 * rangeKey, scoreTable and gunBests is the state the screen reads later. Once the layout has
 * loaded, populateLabels writes the single labels, and both collection viewers use this object as
 * their delegate, told apart by viewer name.
 */
#include "Range/TargetRangeLeaderboards.h"

#include <algorithm>
#include <exception>

#include "Foundation/ZPMath.h"
#include "Foundation/ZPMessages.h"
#include "Foundation/ZPSecureDictionary.h"
#include "Foundation/ZPString.h"
#include "Networking/ZPStatTrackingManager.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Range/KaloScreenTransition.h"
#include "Range/TargetRangeScreen.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "Widgets/NodeCollectionViewer.h"
#include "Widgets/NodeTextLabel.h"
#include "Widgets/NodeWebImage.h"

namespace range_leaderboards_detail {

const char* const kScreenName = "TargetRangeLeaderboards";

// A table that passed its checksum is ours, but a value of another type must not throw in
// the frame that ends the game.
std::int32_t scoreValue(const nlohmann::json& value)
{
    if (value.is_number_integer())
        return static_cast<std::int32_t>(value.get<std::int64_t>());
    // A fractional score is cut toward zero, so 1250.9 reads as 1250. Strings, booleans and null
    // fall through to 0.
    if (value.is_number())
        return static_cast<std::int32_t>(value.get<double>());
    return 0;
}

// Gives the sort in recordScore and the cell code one reading of a stored game. A malformed entry
// or one without "score" counts as 0, so it sorts behind the positive scores instead of throwing
// inside the comparison.
std::int32_t elementScore(const nlohmann::json& element)
{
    if (!element.is_object())
        return 0;
    auto it = element.find("score");
    return it == element.end() ? 0 : scoreValue(*it);
}

// The found flag separates an unknown gun from a gun whose stored name is empty; both return an
// empty string.
std::string gunName(const std::string& gunKey, bool& found)
{
    const ZPRow row = ZPZephrinObjectManager::sharedManager()->getPackageForType("KaloGun", gunKey);
    found = row.exists;
    return row.exists ? row["name"] : std::string();
}

void setLabel(const std::shared_ptr<NodeBase>& node, const std::string& text)
{
    // The cast gives null for a null node and for a node that is not a text label, so callers may
    // pass either and nothing happens.
    if (const auto label = std::dynamic_pointer_cast<NodeTextLabel>(node))
        label->setText(text);
}

void setGunNameLabel(const std::shared_ptr<NodeBase>& node, const std::string& gunKey)
{
    bool found = false;
    const std::string name = gunName(gunKey, found);
    // For a gun without a package the label keeps the text it already has.
    if (found)
        setLabel(node, name);
}

}  // namespace range_leaderboards_detail

// The order matters: populateCellWithItem addresses these nodes by position, starting at index 1
// for "ScorePlace".
const std::vector<std::string> TargetRangeLeaderboards::kCellNodeNames = {"ScorePlace", "ScoreNumber",
                                                                          "ScoreGunUsed"};

TargetRangeLeaderboards::TargetRangeLeaderboards()
{
    baseResourceInfo = new ZPBaseResourceInfo(kLayoutName);
    screenLayer = 99.5f;
    passesTouchesThrough = false;
    unloadOnStop = true;
    cameraTransform = std::make_shared<ZPOpenGLTransformation>(zcore::Rect(0, 0, 0, 1500), 0.0f, 0.0f, false, false);
}

TargetRangeLeaderboards::~TargetRangeLeaderboards() = default;

TargetRangeLeaderboards* TargetRangeLeaderboards::screen()
{
    return sharedScreen<TargetRangeLeaderboards>(range_leaderboards_detail::kScreenName);
}

std::string TargetRangeLeaderboards::tableKeyForRange(const std::string& rangeKey) { return "TopScores-" + rangeKey; }

void TargetRangeLeaderboards::showForScore(int score, std::string gunKey, std::string rangeKey)
{
    TargetRangeLeaderboards* leaderboards = screen();
    // Recording has to come first, because the labels and both lists are filled from the fields
    // that recordScore sets.
    leaderboards->recordScore(score, std::move(gunKey), std::move(rangeKey));
    leaderboards->showWithTransition(ZPTransitionType::LayDown);
}

void TargetRangeLeaderboards::recordScore(int score, std::string gun, std::string range)
{
    using namespace range_leaderboards_detail;
    // Must run before range is moved into rangeKey below, after which the parameter no longer
    // holds the key.
    ZPStatTrackingManager::sharedManager()->markRangeUseComplete(range);
    gunKey = std::move(gun);
    newScore = score;
    rangeKey = std::move(range);
    gunBests.clear();

    // A table failing its checksum loads as an empty object: it starts empty and the save
    // below replaces it.
    scoreTable = ZPSecureDictionary::LoadSecureDictionaryWithKey(tableKeyForRange(rangeKey));
    if (!scoreTable.is_object())
        scoreTable = nlohmann::json::object();
    // The two inner containers are checked separately, so a table with a usable game list but no
    // per-gun object keeps its list. After this point the code can rely on an array and an object
    // being there.
    if (!scoreTable.contains(highScoreKey) || !scoreTable[highScoreKey].is_array())
        scoreTable[highScoreKey] = nlohmann::json::array();
    if (!scoreTable.contains(highScorePerGunKey) || !scoreTable[highScorePerGunKey].is_object())
        scoreTable[highScorePerGunKey] = nlohmann::json::object();

    nlohmann::json& perGun = scoreTable[highScorePerGunKey];
    // The stored best changes only for a strictly higher score: with 900 stored, 850 and 900 leave
    // it alone and 950 replaces it. A gun new to this range enters with the current score, even if
    // that is 0.
    auto best = perGun.find(gunKey);
    if (best == perGun.end())
        perGun[gunKey] = score;
    else if (score > scoreValue(*best))
        *best = score;

    // Built after the update above, so the list already includes this game. The JSON object
    // iterates by key, not by score, which is why the sort below is needed.
    for (auto it = perGun.begin(); it != perGun.end(); ++it)
        gunBests.push_back({it.key(), scoreValue(it.value())});
    std::sort(gunBests.begin(), gunBests.end(),
              [](const GunBestScore& a, const GunBestScore& b) { return a.score > b.score; });

    nlohmann::json& scores = scoreTable[highScoreKey];
    // The game is appended before the cut, so it competes with the stored ones. With 50 games
    // whose lowest is 200, a new 150 makes 51 entries, sorts last and is erased again; a new 300
    // pushes the 200 out. The gun's own best above is kept apart from this cut.
    scores.push_back({{"gun", gunKey}, {"score", score}});
    // The comparison must be strictly greater: std::sort requires that equal elements do not
    // compare as before each other. Games with equal scores end up in no particular order.
    std::sort(scores.begin(), scores.end(),
              [](const nlohmann::json& a, const nlohmann::json& b) { return elementScore(a) > elementScore(b); });
    // One game is added per call, so dropping one entry is enough to keep a table at the limit.
    // The last entry is the lowest because the sort has just run.
    if (scores.size() > kMaxScores)
        scores.erase(scores.size() - 1);

    // The game has ended either way; a table that cannot be written is reported, not thrown
    // out of the frame.
    try {
        ZPSecureDictionary::SaveSecureDictionaryWithKey(tableKeyForRange(rangeKey), scoreTable);
    } catch (const std::exception& error) {
        report("TargetRangeLeaderboards: the scores of " + rangeKey + " cannot be saved: " + error.what());
    }
}

bool TargetRangeLeaderboards::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase>,
                                                 const NodeActivityData&)
{
    // Returning false reports the activity as not handled here.
    if (activity != "backButtonTapped")
        return false;
    transitionScreens(ZPTransitionType::PickUp, {}, {this, TargetRangeScreen::screen()});
    return true;
}

void TargetRangeLeaderboards::didLoadAll()
{
    ZPScreen::didLoadAll();
    populateLabels();
    // The aliasing shared_ptr points at the delegate base but shares ownership with the screen
    // itself. A separate shared_ptr made from the raw pointer would delete the screen a second
    // time. A viewer that is absent from the layout is skipped.
    for (const char* name : {kScoresViewerName, kPerGunViewerName})
        if (const auto viewer = std::dynamic_pointer_cast<NodeCollectionViewer>(nodeNamed(name, true, nullptr)))
            viewer->setDelegate(std::shared_ptr<NodeCollectionViewerDelegate>(shared_from_this(), this));
}

void TargetRangeLeaderboards::populateLabels()
{
    using namespace range_leaderboards_detail;
    if (const auto node = nodeNamed("NewScore", true, nullptr))
        setLabel(node, std::to_string(newScore));
    if (const auto node = nodeNamed("CurrentGunLabel", true, nullptr))
        setGunNameLabel(node, gunKey);
    if (const auto image = std::dynamic_pointer_cast<NodeWebImage>(nodeNamed("CurrentGunWebImage", true, nullptr)))
        image->swapToFactoryPreview("KaloGun", gunKey);
    // An unknown range still gets a title, built from its key. The name is copied into a local
    // string because toUppercase changes it in place.
    const ZPRow range = ZPZephrinObjectManager::sharedManager()->getPackageForType("KaloRange", rangeKey);
    std::string rangeName = range.exists ? range["name"] : rangeKey;
    ZPString::toUppercase(rangeName);
    if (const auto node = nodeNamed("TopPerGunLabel", true, nullptr))
        setLabel(node, "YOUR TOP " + rangeName + " SCORES");
    if (const auto node = nodeNamed("TopThisGunLabel", true, nullptr))
        setLabel(node, "YOUR TOP " + rangeName + " SCORES PER GUN");
}

void TargetRangeLeaderboards::itemWasTapped(int, int, int, NodeCollectionViewer*) {}

void TargetRangeLeaderboards::getCollectionDetails(std::vector<NodeCollectionSection>& sections,
                                                   NodeNameLists& cellNodeNames, NodeNameLists&,
                                                   NodeCollectionViewer* viewer)
{
    cellNodeNames[kCellType] = kCellNodeNames;
    sections.clear();
    NodeCollectionSection section;
    section.cellType = kCellType;
    // Only the viewer named kScoresViewerName shows single games; another name, or no viewer,
    // selects the per-gun list. populateCellWithItem makes the same choice, and the two must agree
    // or the item count would belong to the other list.
    const bool allScores = viewer && viewer->getName() == kScoresViewerName;
    // Before the first recording scoreTable is a JSON null, not an object, so the count becomes 0
    // without touching it.
    const nlohmann::json* scores = scoreTable.is_object() ? &scoreTable[highScoreKey] : nullptr;
    section.itemCount = allScores ? (scores && scores->is_array() ? static_cast<int>(scores->size()) : 0)
                                  : static_cast<int>(gunBests.size());
    sections.push_back(section);
}

void TargetRangeLeaderboards::populateCellWithItem(int flatIndex, int, int, std::string, NodeVector& nodes,
                                                   NodeCollectionViewer* viewer)
{
    using namespace range_leaderboards_detail;
    if (nodes.size() <= 1) {
        report("Unable to find cells");
        return;
    }
    // Lets a cell with fewer nodes than expected be filled as far as it goes: a missing index
    // yields null, which setLabel ignores.
    const auto node = [&](std::size_t i) { return i < nodes.size() ? nodes[i] : nullptr; };
    const bool allScores = viewer && viewer->getName() == kScoresViewerName;
    if (allScores) {
        const nlohmann::json& scores = scoreTable[highScoreKey];
        if (flatIndex < 0 || !scores.is_array() || static_cast<std::size_t>(flatIndex) >= scores.size()) {
            report("Out of bounds score");
            return;
        }
        const nlohmann::json& element = scores[static_cast<std::size_t>(flatIndex)];
        // Positions are shown from one, so flatIndex 0 becomes the first place.
        setLabel(node(1), ZPMath::numberToOrdinal(flatIndex + 1));
        setLabel(node(2), std::to_string(elementScore(element)));
        // The gun is looked up only in an object and used only if it is a string. Otherwise the
        // place and score are still written and the gun label is left as it is.
        const auto gun = element.is_object() ? element.find("gun") : element.end();
        if (element.is_object() && gun != element.end() && gun->is_string())
            setGunNameLabel(node(3), gun->get<std::string>());
        return;
    }
    if (flatIndex < 0 || static_cast<std::size_t>(flatIndex) >= gunBests.size()) {
        report("Out of bounds score");
        return;
    }
    const GunBestScore& entry = gunBests[static_cast<std::size_t>(flatIndex)];
    setGunNameLabel(node(1), entry.gunKey);
    // The per-gun list reuses the same cell with other contents: gun name first, score last. The
    // middle label has no value here and is blanked so that it shows no leftover text.
    setLabel(node(2), "");
    setLabel(node(3), std::to_string(entry.score));
}
