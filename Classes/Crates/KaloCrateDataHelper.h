#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

class KaloRewardDefinition;
class NodeBase;
class NodeWebImage;

// What the crate screens show of a crate: its contents as a reward definition, its name, a
// preview of its package and the "You Receive:" lines, and the crate a contest placement tier
// awards. Crates are the object store's `KaloCrate` rows (packages "KaloCrate+<key>"). Keeps no
// state; main thread only (it reads the object store and builds nodes).
namespace KaloCrateDataHelper {

// Red, green, blue, alpha.
using LineColour = std::array<float, 4>;

// The crate's contents, with "isStickerPack" taken from the row; null (with an alert) when there
// is no such crate or its "reward" is not a JSON object.
std::shared_ptr<KaloRewardDefinition> createCrateConfigData(const std::string& crateKey);

// The row's "name"; "NotFound" without a row.
std::string getCrateName(const std::string& crateKey);

// The crate key that placement tier `awardIndex` wins ("/ContestConfigGlobal" "Percentile"
// "RewardCrate"); "" (with an alert) out of range.
std::string getRewardCrateForAwardIndex(int awardIndex);

// A web image of the crate's package under the parent. An empty nodeName becomes
// "CratePreview<key>" and is written back. Null when the parent is null.
std::shared_ptr<NodeWebImage> createCratePreview(const std::string& crateKey, const std::shared_ptr<NodeBase>& parent,
                                                 std::string& nodeName);

// Appends one line per kind of content, in a fixed order whatever the JSON order: name
// ("Guns", "Rubie"), quantity ("3x") and colour. Nothing for a crate that cannot be read.
void getCrateRewardLines(const std::string& crateKey, std::vector<std::string>& names,
                         std::vector<std::string>& quantities, std::vector<LineColour>& colours);

// "You Receive:" and the lines as labels under the parent ("TopLabel", then a "Quantity" and a
// "Name" label per line); nothing when the crate has no line.
void createCrateRewardList(const std::string& crateKey, const std::shared_ptr<NodeBase>& parent);

}  // namespace KaloCrateDataHelper
