/*
 * Lists the odds of a card reward, with an optional countdown to a guaranteed draw.
 * showPopupForDefinition stores the request on the shared screen and shows it; once the layout has
 * loaded, didLoadAll turns the definition into two lists of finished text lines and makes the
 * screen the viewer's delegate. The viewer then asks for the sections and has each cell filled
 * from those lists. The lists are built only at load, so a changed definition or flag needs
 * another load to show.
 */
#include "Crates/CollectableProbabilitiesPopupScreen.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>

#include "Cards/KaloCollectableCardRewardDefinition.h"
#include "Common/KaloConstants.h"
#include "Common/KaloRarityHelpers.h"
#include "Crates/KaloRewardDefinition.h"
#include "Foundation/ZPMessages.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "Widgets/NodeCollectionViewer.h"
#include "Widgets/NodeTextLabel.h"

namespace probabilities_popup_detail {

// The sprites below are indexed by rarity, 0 to 5, so their order is fixed, and
// populateCellWithItem checks that range before it looks one up.
const char* const kScreenName = "CollectableProbabilitiesPopupScreen";
const char* const kGuaranteedWord = "GUARANTEED";
const char* const kRaritySprites[] = {"common_card",    "uncommon_card",  "rare_card",
                                      "epic_card",      "legendary_card", "mythical_card"};

// The whole text as a decimal integer, or nothing.
bool readWhole(const std::string& text, std::int64_t& value)
{
    // The stop position must be the end of the text, so "12abc" fails. value may already hold the
    // 12 by then, so callers must not use it after a false result.
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    return !text.empty() && error == std::errc() && stop == end;
}

// A variant row's "rarity"; -1 when it is no number (such a line draws nothing).
int rarityOf(const ZPRow& row)
{
    std::int64_t rarity = 0;
    if (!readWhole(row["rarity"], rarity) || rarity < std::numeric_limits<int>::min() ||
        rarity > std::numeric_limits<int>::max())
        return -1;
    return static_cast<int>(rarity);
}

std::string setName(const std::string& setKey)
{
    const ZPRow set = ZPZephrinObjectManager::sharedManager()->getPackageForType(KaloTables::KaloCollectableSets, setKey);
    // A set missing from the store gives its section no title row.
    return set.exists ? set["name"] + " Odds" : std::string();
}

// The colour for a guaranteed line, asked for afresh each time such a cell is filled; without a
// link the message is therefore logged each time too.
zcore::Vec4 highlightColour()
{
    const auto& guaranteed = CollectableProbabilitiesPopupScreen::links().guaranteedColor;
    if (!guaranteed) {
        ZPLogMessage("CollectableProbabilitiesPopupScreen: no link is installed for the guaranteed colour; the line "
                     "stays white.");
        return {1.0f, 1.0f, 1.0f, 1.0f};
    }
    const zcore::Color4F colour = guaranteed();
    return {colour.r, colour.g, colour.b, colour.a};
}

}  // namespace probabilities_popup_detail

// The order matters: populateCellWithItem reaches these nodes by position, as 1, 2 and 3.
const std::vector<std::string> CollectableProbabilitiesPopupScreen::kLineNodeNames = {"RarityLabel", "RarityValue",
                                                                                      "RarityIcon"};

CollectableProbabilitiesPopupScreen::CollectableProbabilitiesPopupScreen()
{
    screenLayer = 56.0f;
    passesTouchesThrough = false;
    unloadOnStop = true;
    forgetOnReset = true;
    baseResourceInfo = new ZPBaseResourceInfo(kLayoutName);
    cameraTransform = std::make_shared<ZPOpenGLTransformation>(zcore::Rect(0, 0, 0, 1500), 0.0f, 0.0f, false, false);
}

CollectableProbabilitiesPopupScreen::~CollectableProbabilitiesPopupScreen() = default;

CollectableProbabilitiesPopupScreen* CollectableProbabilitiesPopupScreen::screen()
{
    return sharedScreen<CollectableProbabilitiesPopupScreen>(probabilities_popup_detail::kScreenName);
}

ProbabilitiesPopupLinks& CollectableProbabilitiesPopupScreen::links()
{
    static ProbabilitiesPopupLinks links;
    return links;
}

// There is one shared popup, so each call overwrites the previous request. The fields must be set
// before the popup is shown, because didLoadAll builds the lines from them.
CollectableProbabilitiesPopupScreen* CollectableProbabilitiesPopupScreen::showPopupForDefinition(
    std::shared_ptr<KaloRewardDefinition> definition, bool excludeAboveEpic, bool showDrawProtection, int storeIndex,
    const std::string& eventKey)
{
    CollectableProbabilitiesPopupScreen* popup = screen();
    popup->rewardDefinition = std::move(definition);
    popup->excludeAboveEpic = excludeAboveEpic;
    popup->showDrawProtection = showDrawProtection;
    popup->storeIndex = storeIndex;
    popup->eventKey = eventKey;
    popup->showWithTransition(ZPTransitionType::LayDown);
    return popup;
}

// Takes the draws already counted for a variant away from n. The counter's key is
// "Store-2-<variant>" for store index 2, or "Event-<event>-2-<variant>" when an event key is set.
// Without a counter all n draws remain; with n 10, a count of 3 gives 7 and a count of 12 gives
// -2, which the caller must handle.
int CollectableProbabilitiesPopupScreen::getDrawsUntilGuaranteed(const std::string& variantKey, int n,
                                                                 int storeIndexOfDraw) const
{
    using namespace probabilities_popup_detail;
    const std::string index = std::to_string(storeIndexOfDraw);
    const std::string key = eventKey.empty() ? "Store-" + index + "-" + variantKey
                                             : "Event-" + eventKey + "-" + index + "-" + variantKey;
    const ZPRow counter = ZPZephrinObjectManager::sharedManager()->getPackageForType(KaloTables::KaloBadLuckTracking, key);
    if (!counter.exists)
        return n;
    std::int64_t count = 0;
    // A failed read can leave a partial number behind, so the count is set back to 0.
    if (!readWhole(counter["count"], count))
        count = 0;
    // A counter far past n must not wrap around into a large number of draws.
    const std::int64_t left = std::clamp<std::int64_t>(std::int64_t(n) - std::clamp<std::int64_t>(count, INT32_MIN, INT32_MAX),
                                                       INT32_MIN, INT32_MAX);
    return static_cast<int>(left);
}

void CollectableProbabilitiesPopupScreen::rebuildLines()
{
    using namespace probabilities_popup_detail;
    // Everything is cleared before the check, so a missing definition leaves no lines or titles
    // from an earlier showing.
    chanceLines.clear();
    baseVariantLines.clear();
    chanceSectionTitle.clear();
    baseVariantSectionTitle.clear();
    if (!rewardDefinition || !rewardDefinition->cards)
        return;
    const KaloCollectableCardRewardDefinition& cards = *rewardDefinition->cards;
    chanceSectionTitle = setName(cards.set);
    baseVariantSectionTitle = setName(cards.baseSet);
    buildChanceLines();
    buildBaseVariantLines();
}

// Pairs each chance row with the odds text at the same index, up to the end of the shorter list,
// and adds the countdown where it applies.
void CollectableProbabilitiesPopupScreen::buildChanceLines()
{
    using namespace probabilities_popup_detail;
    const KaloCollectableCardRewardDefinition& cards = *rewardDefinition->cards;
    std::vector<ZPRow> rows = cards.getChanceVariantRows();
    std::vector<std::string> odds = cards.getChanceDisplayStrings();
    // Rows and odds are filtered together, since dropping only one of a pair would put the wrong
    // odds beside every later name. Rarity 3, the epic sprite, is the highest kept. An unreadable
    // rarity counts as -1 and passes, but its cell is not filled.
    if (excludeAboveEpic) {
        std::vector<ZPRow> keptRows;
        std::vector<std::string> keptOdds;
        for (std::size_t i = 0; i < rows.size() && i < odds.size(); ++i) {
            if (!rows[i].exists || rarityOf(rows[i]) > 3)
                continue;
            keptRows.push_back(std::move(rows[i]));
            keptOdds.push_back(std::move(odds[i]));
        }
        rows = std::move(keptRows);
        odds = std::move(keptOdds);
    }
    for (std::size_t i = 0; i < rows.size() && i < odds.size(); ++i) {
        const ZPRow& row = rows[i];
        const std::string& text = odds[i];
        // A placeholder stands for a further draw of a variant already listed as guaranteed.
        if (!row.exists || text.empty() || text == cards.placeholderText)
            continue;
        // n is the number after the only colon: "1:40" gives 40. Text with no colon or with
        // several keeps n at 1, which rules out a countdown; so does a number that cannot be read,
        // and the text is then shown unchanged.
        std::int64_t n = 1;
        const std::size_t colon = text.find(':');
        if (colon != std::string::npos && text.find(':', colon + 1) == std::string::npos) {
            std::int64_t parsed = 0;
            if (readWhole(text.substr(colon + 1), parsed) && parsed >= INT32_MIN && parsed <= INT32_MAX) {
                n = parsed;
            } else {
                ZPLogMessage("Failure to parse odds");
                ZPAlertMessage("Failure to parse odds");
            }
        }
        ProbabilityLine line;
        line.rarity = rarityOf(row);
        line.label = row["name"];
        // Only rarities from 3 up get a countdown. For "1:40" with 15 draws counted the line reads
        // "1:40 (Guaranteed in 25)"; with 39 counted, one draw is left and it reads "1x
        // GUARANTEED".
        if (line.rarity > 2 && showDrawProtection && n > 1) {
            const int draws = getDrawsUntilGuaranteed(row.primaryKey(), static_cast<int>(n), storeIndex);
            // A server count at or past n would otherwise read as zero or fewer draws.
            line.value = draws <= 1 ? std::string("1x ") + kGuaranteedWord
                                    : text + " (Guaranteed in " + std::to_string(draws) + ")";
        } else {
            line.value = text;
        }
        chanceLines.push_back(std::move(line));
    }
}

// Neither the rarity filter nor the countdown applies here: each existing base variant is listed
// with the percentage the definition gives for its key.
void CollectableProbabilitiesPopupScreen::buildBaseVariantLines()
{
    using namespace probabilities_popup_detail;
    const KaloCollectableCardRewardDefinition& cards = *rewardDefinition->cards;
    for (const ZPRow& row : cards.getBaseVariantRows()) {
        if (!row.exists)
            continue;
        ProbabilityLine line;
        line.rarity = rarityOf(row);
        line.label = row["name"];
        line.value = cards.getBaseCardVariantPercentDisplayString(row["key"]);
        baseVariantLines.push_back(std::move(line));
    }
}

bool CollectableProbabilitiesPopupScreen::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                                                            const NodeActivityData& data)
{
    if (activity == "backButtonTapped") {
        hideWithTransition(ZPTransitionType::PickUp);
        return true;
    }
    return ZPScreen::handleNodeActivity(std::move(activity), std::move(node), data);
}

void CollectableProbabilitiesPopupScreen::didLoadAll()
{
    // The lines are built before the delegate is set, because the viewer learns the section sizes
    // from them.
    ZPScreen::didLoadAll();
    rebuildLines();
    if (!rewardDefinition || !rewardDefinition->cards)
        return;
    // This shared pointer shares ownership with the screen but points at its delegate base.
    // Without a definition the viewer gets no delegate at all.
    if (const auto viewer = typedNodeNamed<NodeCollectionViewer>(kViewerNodeName, probabilities_popup_detail::kScreenName, true))
        viewer->setDelegate(std::shared_ptr<NodeCollectionViewerDelegate>(shared_from_this(), this));
}

// Tapping a line does nothing.
void CollectableProbabilitiesPopupScreen::itemWasTapped(int, int, int, NodeCollectionViewer*) {}

void CollectableProbabilitiesPopupScreen::getCollectionDetails(std::vector<NodeCollectionSection>& sections,
                                                               NodeNameLists& cellNodeNames, NodeNameLists&,
                                                               NodeCollectionViewer*)
{
    // The line sections name their cell type: a section without one would find no cell template
    // and no nodes, and show nothing.
    sections.push_back({kLineCellType, chanceSectionTitle, static_cast<int>(chanceLines.size())});
    // Both line sections are added even when empty, because populateCellWithItem tells the lists
    // apart by section index; leaving out an empty first one would make the base variants read
    // from the chance list.
    sections.push_back({kLineCellType, baseVariantSectionTitle, static_cast<int>(baseVariantLines.size())});
    if (showDrawProtection)
        sections.push_back({kDisclosureCellType, kDrawProtectionTitle, 1});
    // Both line sections share this entry. The disclosure cell has none, as its section index
    // makes populateCellWithItem leave it alone.
    cellNodeNames[kLineCellType] = kLineNodeNames;
}

void CollectableProbabilitiesPopupScreen::populateCellWithItem(int, int section, int indexInSection, std::string,
                                                               NodeVector& nodes, NodeCollectionViewer*)
{
    using namespace probabilities_popup_detail;
    // A line cell comes with one node ahead of the three named ones, so four are expected; the
    // check keeps the fixed indices below in bounds.
    if (nodes.size() != kLineNodeNames.size() + 1 || indexInSection < 0)
        return;
    const std::vector<ProbabilityLine>* lines = section == 0 ? &chanceLines : section == 1 ? &baseVariantLines : nullptr;
    if (!lines || static_cast<std::size_t>(indexInSection) >= lines->size())
        return;
    const ProbabilityLine& line = (*lines)[static_cast<std::size_t>(indexInSection)];
    // Leaves the cell untouched for a rarity outside the sprite table, including the -1 of an
    // unreadable one.
    if (line.rarity < 0 || line.rarity > 5)
        return;
    if (const auto label = std::dynamic_pointer_cast<NodeTextLabel>(nodes[1])) {
        label->setText(line.label);
        label->setColor(getRarityColor(line.rarity));
    }
    const auto value = std::dynamic_pointer_cast<NodeTextLabel>(nodes[2]);
    if (value) {
        value->setText(line.value);
        // The search is case-sensitive, so "1x GUARANTEED" is highlighted but "(Guaranteed in 25)"
        // stays white. White is set explicitly, so a node filled before does not keep the
        // highlight. Base variant values keep the colour they have.
        if (section == 0)
            value->setColor(line.value.find(kGuaranteedWord) != std::string::npos ? highlightColour()
                                                                                  : zcore::Vec4(1.0f, 1.0f, 1.0f, 1.0f));
    }
    if (nodes[3])
        nodes[3]->setSprite(kRaritySprites[line.rarity]);
}
