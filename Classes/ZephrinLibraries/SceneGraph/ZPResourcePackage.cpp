/*
 * Turns the parsed data of a package into trees of nodes and holds the package's sprite sheet. The
 * constructor reads the data, chooses a resolution and loads the sheet, so the later calls find
 * that state ready. A cluster request first looks for a kept tree to copy; failing that,
 * buildCluster and buildNodes call each other down the entry lists with one shared BuildState, and
 * the product's node factory makes the nodes. The merged descriptions are shared between builds
 * through a process-wide table guarded by mutexes. Faults in the data are mostly reported and
 * skipped, while include cycles and exceeded limits end the whole build.
 */
#include "SceneGraph/ZPResourcePackage.h"

#include <algorithm>
#include <atomic>
#include <optional>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "Foundation/ZPMessages.h"
#include "Foundation/ZPRegularFile.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "ObjectStore/ZPFileManager.h"
#include "ObjectStore/ZPPackageData.h"
#include "ObjectStore/ZPPackageSkinHook.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Platform/ZPProductManager.h"
#include "Platform/ZPProductNodeFactoryBase.h"
#include "Rendering/ZPOpenGLManager.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "Rendering/ZPSpriteManager.h"
#include "SceneGraph/NodeBase.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/ZPClusterTemplates.h"
#include "SceneGraph/ZPNodeController.h"
#include "SceneGraph/ZPUnitExpression.h"

using json = nlohmann::json;

namespace {

// Keys of Data.yaml read only here.
constexpr const char* kNodesKey = "Nodes";
constexpr const char* kClustersKey = "Clusters";
constexpr const char* kNodeTemplatesKey = "NodeTemplates";
constexpr const char* kAttachmentClustersKey = "AttachmentClusters";
constexpr const char* kSpriteSheetKey = "SpriteSheet";
constexpr const char* kSpriteShaderKey = "SpriteShader";
// Keys of a cluster entry that shape the tree; they are not node properties.
constexpr const char* kEntryName = "Name";
constexpr const char* kEntryNode = "Node";
constexpr const char* kEntryChildren = "Children";
constexpr const char* kEntryCluster = "Cluster";
constexpr const char* kNoneCluster = "None";

const char* const kTypeRequired = "ZPResourcePackage initializeNodeWithData: Node data requires a type field.";

// Package data comes from outside: its faults are logged, and the work goes on.
void reportPackage(const std::string& text)
{
    ZPLogMessage("ZPResourcePackage " + text);
}

// The entry list of a cluster: the cluster itself when it is a list, or its "Nodes" list.
const json* clusterEntries(const json& cluster)
{
    if (cluster.is_array())
        return &cluster;
    if (cluster.is_object()) {
        const auto nodes = cluster.find(kNodesKey);
        if (nodes != cluster.end() && nodes->is_array())
            return &*nodes;
    }
    // Also reached for a map whose "Nodes" is absent or not a list. buildCluster fails on null,
    // whereas an empty list is a valid cluster without nodes.
    return nullptr;
}

// Looks a key up without ever adding it, and gives null for a value that is not a map, so lookups
// can be chained with a single null test per step. A key that holds a JSON null is still found:
// the result is then a pointer to that null. The pointer lives no longer than the object it leads
// into.
const json* member(const json& object, const std::string& key)
{
    if (!object.is_object())
        return nullptr;
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

// Shared by every package in the process and atomic, so two attachments of the same name and
// orientation still get different numbers. The first number handed out is 1.
std::atomic<unsigned> attachmentInstances{0};

}  // namespace

namespace package_description_detail {
// Declared ahead so that BuildState can hold a pointer to the table before the table's own type is
// defined.
struct DescriptionTable;
}  // namespace package_description_detail

// The running state of one top-level build. It is passed by reference through the whole recursion,
// so its counts and flags cover included clusters as well.
struct ZPResourcePackage::BuildState {
    // Counts the entries that ask for a node, including those that turn out to make none; entries
    // that include a cluster are not counted.
    std::size_t nodes = 0;
    // The clusters being built at this moment, outermost first. Meeting a name that is already
    // here means the clusters include each other in a circle.
    std::vector<std::string> clusterStack;
    bool failed = false;
    // A unit expression reads the view and the size the cluster is built for; a random one
    // draws anew on each build.
    bool holdsExpressions = false;
    bool drawsRandom = false;
    // What the entries of the package's data make, found once per build.
    std::shared_ptr<package_description_detail::DescriptionTable> descriptions;
};

namespace package_entry_detail {

// The keys of a cluster entry that shape the tree, found in one walk over the entry.
struct EntryShape {
    // A pointer stays null when the entry lacks its key; otherwise it leads into the entry, which
    // must outlive the shape.
    const json* cluster = nullptr;
    const json* reference = nullptr;
    const json* name = nullptr;
    const json* children = nullptr;
};

// A lasting object for buildNodes to point at when an entry references no node; a temporary would
// leave that pointer dangling.
const std::string kUnnamed;

// Compared by length first: most keys of an entry are none of these.
constexpr std::string_view kCluster = kEntryCluster;
constexpr std::string_view kNode = kEntryNode;
constexpr std::string_view kName = kEntryName;
constexpr std::string_view kChildren = kEntryChildren;

// The entry must be a map: get_ref throws for any other kind of value. buildNodes checks this
// before an entry gets here.
EntryShape readEntryShape(const json& entry)
{
    EntryShape shape;
    for (const auto& [key, value] : entry.get_ref<const json::object_t&>()) {
        const std::string_view text = key;
        if (text == kCluster)
            shape.cluster = &value;
        else if (text == kNode)
            shape.reference = &value;
        else if (text == kName)
            shape.name = &value;
        else if (text == kChildren)
            shape.children = &value;
    }
    return shape;
}

// "Cluster" is not tested because describeEntry returns before merging when an entry has that key.
// The test is applied to the entry's keys only, so a "Name" or "Children" inside the named node
// stays in the description as an ordinary property.
bool shapesTheTree(std::string_view key)
{
    return key == kName || key == kNode || key == kChildren;
}

// A node's description: the named node's keys with the entry's own keys over them. Both maps
// are in key order, so each key is copied once, straight to the end of the new map.
json entryOverTemplate(const json& entry, const json* base)
{
    // Merges like two sorted lists. With a base of A:1, C:2 and an entry of B:3, C:4, Node:x, key
    // B first brings in A:1 and then itself, key C steps over the base's C:2 and adds 4, and Node
    // is left out, giving A:1, B:3, C:4.
    json description(json::value_t::object);
    json::object_t& fields = description.get_ref<json::object_t&>();
    json::object_t::const_iterator from;
    json::object_t::const_iterator fromEnd;
    if (base) {
        from = base->get_ref<const json::object_t&>().begin();
        fromEnd = base->get_ref<const json::object_t&>().end();
    }
    for (const auto& [key, value] : entry.get_ref<const json::object_t&>()) {
        if (shapesTheTree(key))
            continue;
        if (base) {
            for (; from != fromEnd && from->first < key; ++from)
                fields.emplace_hint(fields.end(), *from);
            if (from != fromEnd && from->first == key)
                ++from;
        }
        fields.emplace_hint(fields.end(), key, value);
    }
    // What remains of the base sorts after the entry's last merged key. An entry that holds
    // nothing but tree-shaping keys gets its whole description from here.
    if (base)
        for (; from != fromEnd; ++from)
            fields.emplace_hint(fields.end(), *from);
    return description;
}

}  // namespace package_entry_detail

namespace package_cluster_detail {
// Notes whether any text in a node description is a unit expression, and whether one draws
// a random number. Once one expression is found only random ones are looked for.
void noteExpressions(const json& value, bool& holds, bool& random)
{
    // The flags are only ever raised, so one pair can gather the findings of a whole nested
    // description.
    if (value.is_string()) {
        const std::string& text = value.get_ref<const std::string&>();
        // Searching for "RAND" also finds "FRAND". A match is merely a reason to parse, since the
        // letters may stand in plain text.
        if (holds && text.find("RAND") == std::string::npos)
            return;
        const ZPUnitExpression::Parsed parsed = ZPUnitExpression::parse(text);
        if (parsed.form == ZPUnitExpression::Form::Plain)
            return;
        holds = true;
        random = random || (parsed.form == ZPUnitExpression::Form::Expression && parsed.percent &&
                            (parsed.command == "RAND" || parsed.command == "FRAND"));
        return;
    }
    if (value.is_object() || value.is_array())
        for (const json& entry : value) {
            noteExpressions(entry, holds, random);
            // A random expression has also set holds, so there is nothing left to learn from the
            // remaining values.
            if (random)
                return;
        }
}

// What a build of the cluster reads besides the package data; none while the camera moves
// (the view is read at the moment of each build).
std::optional<ZPClusterTemplates::Key> clusterKey(const ZPResourcePackage& package, const std::string& clusterName,
                                                  zcore::Size size, const std::shared_ptr<ZPNodeController>& live)
{
    // Without a tree nothing is asked of a controller, so a copy would not know what to ask.
    if (!live)
        return std::nullopt;
    // Whatever can change the outcome of a build has to be part of the key, or a kept tree would
    // be copied where a fresh build would look different.
    ZPClusterTemplates::Key key;
    if (const std::shared_ptr<ZPOpenGLTransformation> camera = live->getTransform()) {
        if (camera->isInTransition())
            return std::nullopt;
        key.hasCamera = true;
        key.cameraPPM = camera->getCurrentPPM();
        key.viewport = camera->getViewportSize();
        key.view = camera->getCurrentTransform();
    }
    // Without a manager the hardware size keeps its default in the key.
    if (const ZPOpenGLManager* gl = ZPOpenGLManager::sharedManager())
        key.hardware = zcore::Size(gl->GetHardwareWidth(), gl->GetHardwareHeight());
    key.packageID = package.getBaseResourceSpecification()->getBaseResourceID();
    key.packageData = package.getSharedPackageData();
    key.clusterName = clusterName;
    key.storeStamp = ZPZephrinObjectManager::sharedManager()->changeStamp();
    key.packagePPM = package.getScreenPPM();
    key.resolutionLoaded = package.getResolutionLoaded();
    key.spriteResourceID = package.getLoadedSpriteResourceID();
    key.size = size;
    return key;
}

// Notes the packages a build asks its controller for; a build inside a build hands its notes
// on to the outer one.
class PackageAskRecording {
public:
    // When recording is not wanted the controller stays null, and both the constructor and stop()
    // then do nothing.
    PackageAskRecording(std::shared_ptr<ZPNodeController> live, bool wanted)
        : controller(wanted ? std::move(live) : nullptr)
    {
        // The controller hands back the list it was writing to before, which is null when no
        // recording was running. It now holds the address of asks, which is why this object must
        // not be copied.
        if (controller)
            outer = controller->recordPackageAsks(&asks);
    }
    // Covers a build that fails and returns early: without it the controller would go on writing
    // into a list that no longer exists.
    ~PackageAskRecording() { stop(); }
    PackageAskRecording(const PackageAskRecording&) = delete;
    PackageAskRecording& operator=(const PackageAskRecording&) = delete;

    // Puts the earlier list back in charge, passes this build's notes on to it and returns them.
    // The controller is let go at the end, so a second call, such as the one from the destructor,
    // returns an empty list and changes nothing.
    std::vector<ZPNodeController::PackageAsk> stop()
    {
        if (!controller)
            return {};
        controller->recordPackageAsks(outer);
        if (outer)
            outer->insert(outer->end(), asks.begin(), asks.end());
        controller.reset();
        return std::move(asks);
    }

private:
    std::shared_ptr<ZPNodeController> controller;
    std::vector<ZPNodeController::PackageAsk>* outer = nullptr;
    std::vector<ZPNodeController::PackageAsk> asks;
};

// A copy of the kept nodes under a new root of the tree, in its index in build order.
std::shared_ptr<NodeRoot> copyKeptCluster(const ZPClusterTemplates::Kept& kept,
                                          const std::shared_ptr<ZPNodeController>& live, zcore::Size size)
{
    // What the build's controller held before its nodes were made, this one holds too.
    if (live)
        live->askForPackages(kept.asks);
    // The packages are asked for before any node is copied, in the same order as in a real build.
    // The root gets its controller and size before it receives children.
    auto root = std::make_shared<NodeRoot>();
    root->setController(live);
    root->setOverrideDimensions(size);
    // If one subtree cannot be copied, the half-filled root is dropped and null tells
    // createClusterWithName to build from the data instead.
    for (const std::shared_ptr<NodeBase>& top : kept.root->getChildren())
        if (top && !top->copyBuiltTree(root, true))
            return nullptr;
    return root;
}
}  // namespace package_cluster_detail

namespace package_description_detail {

// What one cluster entry makes. Its pointers lead into the package data it was read from.
struct EntryNode {
    package_entry_detail::EntryShape shape;
    // The named "Nodes" entry; null when the entry names none or names one that is missing.
    const json* base = nullptr;
    // Null when the entry makes no node (it includes a cluster, or its named node is missing).
    std::shared_ptr<const json> description;
    bool holdsExpression = false;
    bool drawsRandom = false;
};

// Has three outcomes: an including entry gives just its shape, a reference that cannot be resolved
// gives a shape without a description, and anything else gives the merged description with its
// expression flags. It reports nothing itself; buildNodes does that, so a faulty entry is reported
// on every build even though its result is kept.
EntryNode describeEntry(const json& entry, const json& packageData)
{
    EntryNode made;
    made.shape = package_entry_detail::readEntryShape(entry);
    // "Cluster" wins over the other shaping keys: an entry that also has "Node" or "Children" is
    // still treated purely as an include.
    if (made.shape.cluster)
        return made;
    if (const json* reference = made.shape.reference) {
        const json* templates = member(packageData, kNodesKey);
        // A reference that is not text is handled like the name of a missing node.
        made.base = reference->is_string() && templates ? member(*templates, reference->get_ref<const std::string&>())
                                                        : nullptr;
        if (!made.base || !made.base->is_object()) {
            made.base = nullptr;
            return made;
        }
    }
    auto description = std::make_shared<const json>(package_entry_detail::entryOverTemplate(entry, made.base));
    package_cluster_detail::noteExpressions(*description, made.holdsExpression, made.drawsRandom);
    made.description = std::move(description);
    return made;
}

// The entries of one parsed package data described so far, by the address of the entry. Each
// node built from an entry shares its description, and the data never changes under them.
struct DescriptionTable {
    // Guards entries. It is held for the lookup and for the insertion but not while an entry is
    // described.
    std::mutex mutex;
    std::unordered_map<const json*, EntryNode> entries;

    // Returns a copy of the kept value, so a caller may move the description pointer out of its
    // copy without emptying the table. The json behind the pointer is shared, not copied.
    EntryNode entryFor(const json& entry, const json& packageData)
    {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            const auto found = entries.find(&entry);
            if (found != entries.end())
                return found->second;
        }
        // Described unlocked: the preview thread may build from the same data at the same time.
        EntryNode made = describeEntry(entry, packageData);
        const std::lock_guard<std::mutex> lock(mutex);
        // If another thread described the same entry in the meantime, try_emplace keeps the first
        // result and this one is dropped, so both builds share one description.
        return entries.try_emplace(&entry, std::move(made)).first->second;
    }
};

// One table per parsed package data, for as long as that data lives: a package read again
// is parsed into new data and gets a new table, so nothing of the old text is built again.
struct DescriptionTables {
    // Guards the list of tables; what is inside a table is guarded by that table's own mutex.
    std::mutex mutex;
    // The weak pointer keeps a table from holding its package data in memory. A build that is
    // under way has its own shared pointer to the table.
    std::vector<std::pair<std::weak_ptr<const json>, std::shared_ptr<DescriptionTable>>> tables;
};

DescriptionTables& descriptionTables()
{
    // Never destroyed: packages may still be built while the process ends.
    static DescriptionTables* const kept = new DescriptionTables();
    return *kept;
}

// Finds or makes the table for this data. Tables whose data is gone are cleared out on each call,
// so the list does not grow as packages are read again.
std::shared_ptr<DescriptionTable> tableFor(const std::shared_ptr<const json>& packageData)
{
    DescriptionTables& kept = descriptionTables();
    const std::lock_guard<std::mutex> lock(kept.mutex);
    std::erase_if(kept.tables, [](const auto& table) { return table.first.expired(); });
    // Neither pointer ordering before the other means that both share one owner. This compares
    // ownership rather than addresses, so new data that happens to land at a freed address is not
    // mistaken for the old.
    for (const auto& [data, table] : kept.tables)
        if (!data.owner_before(packageData) && !packageData.owner_before(data))
            return table;
    auto table = std::make_shared<DescriptionTable>();
    kept.tables.emplace_back(packageData, table);
    return table;
}

}  // namespace package_description_detail

// The order of the steps matters: the shader, the resolution and the picture's ID must be settled
// before loadSprites uses them. For a package that does not exist the data stays an empty map, so
// later lookups simply find no keys.
ZPResourcePackage::ZPResourcePackage(const std::string& baseResourceID, std::weak_ptr<ZPNodeController> nodeController,
                                     float scale)
    : baseResourceSpecification(std::make_shared<ZPBaseResourceInfo>(baseResourceID)),
      controller(std::move(nodeController)),
      packageData(std::make_shared<const json>(json::object()))
{
    // Its data file, picture and frame table are each looked at once in this load.
    const zpfile::StatusScope fileChecks;
    doesExist = baseResourceSpecification->doesExist();
    if (doesExist)
        packageData = baseResourceSpecification->getSharedPackageData();

    const std::shared_ptr<ZPNodeController> live = controller.lock();
    const std::shared_ptr<ZPOpenGLTransformation> camera = live ? live->getTransform() : nullptr;
    // The scale sizes the package relative to the camera: 200 pixels per meter at a scale of 0.5
    // gives 100, and the resolution below is chosen for that value.
    if (camera)
        screenPPM = camera->getCurrentPPM() * scale;
    else
        reportPackage("ZPResourcePackage: No camera on the node controller to size " + baseResourceID + " for.");

    const std::string ownID = baseResourceSpecification->getBaseResourceID();
    // A dependency key in the package data takes precedence, even when its list is empty. The text
    // kept with the package record is read when the data has no such key and the package exists.
    if (const json* declared = member(*packageData, ZPPackageData::kDependenciesKey))
        dependencies = ZPPackageData::dependencyList(*declared);
    else if (doesExist)
        dependencies = ZPPackageData::dependencyListFromText((*baseResourceSpecification->getSharedPackage())["dependencies"]);
    // A package that lists itself is taken off its own list, so code that follows the dependencies
    // is not led straight back here.
    dependencies.erase(std::remove(dependencies.begin(), dependencies.end(), ownID), dependencies.end());

    spriteShader = stringFromData(kSpriteShaderKey);
    if (spriteShader.empty())
        spriteShader = kDefaultSpriteShader;

    if (doesExist) {
        const int best = baseResourceSpecification->getBestDownloadedResolutionForScreenPPM(screenPPM);
        // An answer of zero or less means no usable resolution was found, and 1 is used in its
        // place.
        resolutionLoaded = best > 0 ? best : 1;
        std::string sheet = stringFromData(kSpriteSheetKey);
        // The name is joined to the package ID with a plus sign below, so a name that contains
        // one, or that is not a plain file name, gives way to the default sheet.
        if (sheet.empty() || !ZPFileManager::isPlainFileName(sheet) || sheet.find('+') != std::string::npos)
            sheet = kDefaultSpriteSheetFile;
        // The tagged file is tried first and the untagged one second. If neither has a path,
        // spriteResourceID stays empty and loadSprites returns at once, leaving a package that can
        // build nodes but has no sheet.
        const std::string untagged = ownID + "+" + sheet;
        const std::string tagged = ZPFileManager::addOrChangeResolutionForResourceID(untagged, resolutionLoaded);
        // A file without a resolution tag serves every resolution.
        if (!ZPFileManager::getPathForResourceID(tagged).empty())
            spriteResourceID = tagged;
        else if (!ZPFileManager::getPathForResourceID(untagged).empty())
            spriteResourceID = untagged;
        loadSprites();
    }
}

// Gives back the sheet this object added to the shared sprite manager.
ZPResourcePackage::~ZPResourcePackage()
{
    unloadSprites();
}

// ---- identity and sprites ----

bool ZPResourcePackage::getDoesExist() const { return doesExist; }

std::shared_ptr<ZPBaseResourceInfo> ZPResourcePackage::getBaseResourceSpecification() const
{
    return baseResourceSpecification;
}

int ZPResourcePackage::getResolutionLoaded() const { return resolutionLoaded; }

// Empty until a sheet has really been loaded, and again after unloadSprites. New nodes are given
// this ID, so it has to be set before they are made.
std::string ZPResourcePackage::getLoadedSpriteResourceID() const { return loadedSpriteResourceID; }

float ZPResourcePackage::getScreenPPM() const { return screenPPM; }

// Does nothing without a picture or a sprite manager. It does not look at whether the sheet is
// already loaded; loadNeededSprites makes that check.
void ZPResourcePackage::loadSprites()
{
    if (spriteResourceID.empty())
        return;
    ZPSpriteManager* manager = ZPSpriteManager::sharedManager();
    if (!manager)
        return;
    const zpfile::StatusScope fileChecks;
    // A sheet without its frame table is still a loaded texture (fonts bind it whole); the
    // manager has dropped it again only when the table is unusable.
    manager->addSpritesWithResourceID(spriteResourceID, spriteShader);
    if (manager->getRetainCount(spriteResourceID) > 0)
        loadedSpriteResourceID = spriteResourceID;
}

// Adds the sheet only when none is recorded as loaded, so that one add stays matched by the one
// removal in unloadSprites.
void ZPResourcePackage::loadNeededSprites()
{
    if (loadedSpriteResourceID.empty())
        loadSprites();
}

// May be called repeatedly: the cleared ID turns the next call, including the destructor's, into a
// no-op. spriteResourceID is left alone, so loadNeededSprites can bring the sheet back.
void ZPResourcePackage::unloadSprites()
{
    if (loadedSpriteResourceID.empty())
        return;
    if (ZPSpriteManager* manager = ZPSpriteManager::sharedManager())
        manager->removeSpritesWithResourceID(loadedSpriteResourceID);
    loadedSpriteResourceID.clear();
}

// ---- package data ----

std::string ZPResourcePackage::stringFromData(const char* key) const
{
    // An absent key and an explicit null are normal and give an empty text quietly. A value of
    // another kind gives the same result but is reported, so callers need no checks of their own.
    const json* value = member(*packageData, key);
    if (!value || value->is_null())
        return {};
    if (!value->is_string()) {
        reportPackage("package data: \"" + std::string(key) + "\" of " + baseResourceSpecification->getBaseResourceID() +
               " is not text.");
        return {};
    }
    return value->get<std::string>();
}

// One bad entry does not spoil the list. From "a", "", 3, "b" the result is "a", "b" in that
// order, with one message each for the empty text and the number.
std::vector<std::string> ZPResourcePackage::stringListFromData(const char* key) const
{
    std::vector<std::string> list;
    const json* value = member(*packageData, key);
    if (!value || value->is_null())
        return list;
    if (!value->is_array()) {
        reportPackage("package data: \"" + std::string(key) + "\" of " + baseResourceSpecification->getBaseResourceID() +
               " is not a list.");
        return list;
    }
    for (const json& entry : *value) {
        if (entry.is_string() && !entry.get_ref<const std::string&>().empty())
            list.push_back(entry.get<std::string>());
        else
            reportPackage("package data: An entry of \"" + std::string(key) + "\" of " +
                   baseResourceSpecification->getBaseResourceID() + " is not text: " + entry.dump() + ".");
    }
    return list;
}

// The result is a copy and always a map, empty when the package declares no actions or declares
// something else.
json ZPResourcePackage::getActionData() const
{
    const json* actions = member(*packageData, ZPPackageData::kActionsKey);
    if (!actions || actions->is_null())
        return json::object();
    if (!actions->is_object()) {
        reportPackage("package data: \"Actions\" of " + baseResourceSpecification->getBaseResourceID() + " is not a map.");
        return json::object();
    }
    return *actions;
}

// An action may be a text, a map or a list and is handed on unchecked beyond that. Anything else
// gives a JSON null, which callers must expect; a number or a boolean is reported as well.
json ZPResourcePackage::getAutoRunAction() const
{
    const json* action = member(*packageData, ZPPackageData::kAutoRunActionKey);
    if (!action)
        return nullptr;
    if (action->is_string() || action->is_object() || action->is_array())
        return *action;
    if (!action->is_null())
        reportPackage("package data: \"AutoRunAction\" of " + baseResourceSpecification->getBaseResourceID() +
               " is not an action.");
    return nullptr;
}

std::vector<std::string> ZPResourcePackage::getDefaultTouchObjects() const
{
    return stringListFromData(ZPPackageData::kDefaultTouchObjectsKey);
}

std::vector<std::string> ZPResourcePackage::getPreLoadSounds() const
{
    return stringListFromData(ZPPackageData::kPreLoadSoundsKey);
}

std::vector<std::string> ZPResourcePackage::getDependencies() const { return dependencies; }

// A missing template is logged and gives a JSON null. A template that is itself null gives the
// same result without a message.
json ZPResourcePackage::getNodeTemplateData(const std::string& templateName) const
{
    const json* templates = member(*packageData, kNodeTemplatesKey);
    const json* found = templates ? member(*templates, templateName) : nullptr;
    if (!found) {
        ZPLogMessage("ZPResourcePackage getNodeTemplateData: No template " + templateName + " in " +
                     baseResourceSpecification->getBaseResourceID() + ".");
        return nullptr;
    }
    return *found;
}

json ZPResourcePackage::getAllTemplateData() const
{
    const json* templates = member(*packageData, kNodeTemplatesKey);
    if (templates && templates->is_object())
        return *templates;
    return json::object();
}

// The reference is good only while this package lives; take the shared pointer instead to keep the
// data longer.
const json& ZPResourcePackage::getPackageData() const { return *packageData; }

std::shared_ptr<const json> ZPResourcePackage::getSharedPackageData() const { return packageData; }

// ---- clusters ----

const json* ZPResourcePackage::clusterNamed(const std::string& clusterName) const
{
    // Gives null when the name is missing. A cluster that is present but malformed is still found
    // here, and buildCluster reports it later.
    const json* clusters = member(*packageData, kClustersKey);
    return clusters ? member(*clusters, clusterName) : nullptr;
}

std::shared_ptr<NodeRoot> ZPResourcePackage::makeClusterRoot() const
{
    auto root = std::make_shared<NodeRoot>();
    root->setController(controller);
    return root;
}

// A package without a startup cluster, or with "None" for it, yields null without a message. The
// name passed on is never empty, so the two create methods cannot call each other endlessly.
std::shared_ptr<NodeRoot> ZPResourcePackage::createDefaultCluster()
{
    const std::string startup = stringFromData(ZPPackageData::kStartupClusterKey);
    if (startup.empty() || startup == kNoneCluster)
        return nullptr;
    return createClusterWithName(startup, zcore::Size(0.0f, 0.0f));
}

// Tries a kept copy first and builds from the data otherwise; after a build it may keep a copy for
// next time. Returns null when the cluster is unknown or its build fails.
std::shared_ptr<NodeRoot> ZPResourcePackage::createClusterWithName(const std::string& clusterName, zcore::Size size)
{
    if (clusterName.empty())
        return createDefaultCluster();
    if (!clusterNamed(clusterName)) {
        reportPackage("createClusterWithName: No cluster " + clusterName + " in " +
               baseResourceSpecification->getBaseResourceID() + ".");
        return nullptr;
    }
    const std::shared_ptr<ZPNodeController> live = controller.lock();
    // Without a key the build neither looks for a kept tree nor leaves one behind.
    const std::optional<ZPClusterTemplates::Key> key =
        package_cluster_detail::clusterKey(*this, clusterName, size, live);
    ZPClusterTemplates& templates = ZPClusterTemplates::shared();
    if (key)
        if (const std::shared_ptr<const ZPClusterTemplates::Kept> kept = templates.find(*key))
            if (std::shared_ptr<NodeRoot> copy = package_cluster_detail::copyKeptCluster(*kept, live, size)) {
                ++copiedClusters;
                return copy;
            }
    std::shared_ptr<NodeRoot> root = makeClusterRoot();
    // Set before any node is built, because unit expressions in the nodes read this size.
    root->setOverrideDimensions(size);
    BuildState state;
    const std::string clusterID = baseResourceSpecification->getClusterIDStringForCluster(clusterName);
    // Starts just before the build, so that the notes hold what this cluster asked for. They are
    // replayed on the controller when the kept tree is copied.
    package_cluster_detail::PackageAskRecording recording(live, key.has_value());
    // The partly built root goes away here, so a caller never receives half a cluster.
    if (!buildCluster(clusterName, root, clusterID, state, 0))
        return nullptr;
    std::vector<ZPNodeController::PackageAsk> asks = recording.stop();
    // The store is told about expressions and random draws, because both limit when a kept tree
    // can stand in for a new build.
    if (key && templates.countBuild(*key, state.holdsExpressions, !state.drawsRandom)) {
        // Kept under a root of no tree: the nodes take no controller, screen or font package.
        auto kept = std::make_shared<ZPClusterTemplates::Kept>();
        kept->key = *key;
        kept->readsTheView = state.holdsExpressions;
        kept->asks = std::move(asks);
        kept->root = std::make_shared<NodeRoot>();
        kept->root->setOverrideDimensions(size);
        bool copyable = true;
        // The kept tree is a second copy; the one just built goes to the caller, who may change it
        // freely. A single subtree that cannot be copied rules out keeping the cluster.
        for (const std::shared_ptr<NodeBase>& top : root->getChildren())
            if (top && !top->copyBuiltTree(kept->root, false)) {
                copyable = false;
                break;
            }
        if (copyable)
            templates.keep(std::move(kept));
        else
            templates.refuse(*key, state.holdsExpressions);
    }
    return root;
}

// The kept trees are addressed by package ID in a shared store, so this is not limited to clusters
// built through this object.
void ZPResourcePackage::forgetClusterTemplates()
{
    ZPClusterTemplates::shared().forgetPackage(baseResourceSpecification->getBaseResourceID());
}

// Counts the clusters served from a kept tree, not the ones built from the data.
std::size_t ZPResourcePackage::getCopiedClusterCount() const { return copiedClusters; }

// The included cluster gets the parent and cluster ID of the one that includes it, so its nodes
// become siblings of the nodes around the including entry.
bool ZPResourcePackage::buildCluster(const std::string& clusterName, const std::shared_ptr<NodeBase>& parent,
                                     const std::string& clusterID, BuildState& state, int depth)
{
    const std::string& packageID = baseResourceSpecification->getBaseResourceID();
    // If A includes B and B includes A, the stack holds A, B when A comes up again, and the whole
    // build fails instead of recursing without end.
    if (std::find(state.clusterStack.begin(), state.clusterStack.end(), clusterName) != state.clusterStack.end()) {
        reportPackage("createClusterWithName: Cluster " + clusterName + " of " + packageID + " includes itself.");
        return false;
    }
    const json* cluster = clusterNamed(clusterName);
    const json* entries = cluster ? clusterEntries(*cluster) : nullptr;
    if (!entries) {
        reportPackage("createClusterWithName: Cluster " + clusterName + " of " + packageID +
               (cluster ? " is not a list of nodes." : " does not exist."));
        return false;
    }
    state.clusterStack.push_back(clusterName);
    const bool built = buildNodes(*entries, parent, clusterID, state, depth);
    // Taken off after a failure too. It also allows a cluster to be included twice side by side,
    // since only an unfinished one counts as a circle.
    state.clusterStack.pop_back();
    return built;
}

// A faulty entry is reported and skipped, and its siblings are still built. False is kept for
// faults that end the whole build: a circle, an unusable included cluster, or too many levels or
// nodes.
bool ZPResourcePackage::buildNodes(const json& entries, const std::shared_ptr<NodeBase>& parent,
                                   const std::string& clusterID, BuildState& state, int depth)
{
    const std::string& packageID = baseResourceSpecification->getBaseResourceID();
    // Both child lists and included clusters add a level. With a limit of 3, depths 0, 1 and 2
    // would be built and depth 3 refused, even for an empty list.
    if (depth >= kMaxClusterDepth) {
        reportPackage("createClusterWithName: The nodes of " + packageID + " nest deeper than " +
               std::to_string(kMaxClusterDepth) + " levels.");
        return false;
    }
    for (const json& entry : entries) {
        if (!entry.is_object()) {
            reportPackage("createClusterWithName: A cluster entry of " + packageID + " is not a map: " + entry.dump() + ".");
            continue;
        }
        // Fetched at the first usable entry and then kept in the state, so the lock on the list of
        // tables is taken once per build and not once per node.
        if (!state.descriptions)
            state.descriptions = package_description_detail::tableFor(packageData);
        package_description_detail::EntryNode made = state.descriptions->entryFor(entry, *packageData);
        const package_entry_detail::EntryShape& shape = made.shape;
        if (const json* included = shape.cluster) {
            if (!included->is_string()) {
                reportPackage("createClusterWithName: A \"Cluster\" entry of " + packageID + " is not text.");
                continue;
            }
            if (!buildCluster(included->get<std::string>(), parent, clusterID, state, depth + 1))
                return false;
            continue;
        }
        // Counted before the node is made, so with a limit of 3 the fourth such entry ends the
        // build whether or not the first three produced nodes.
        if (++state.nodes > kMaxClusterNodes) {
            reportPackage("createClusterWithName: A cluster of " + packageID + " has more than " +
                   std::to_string(kMaxClusterNodes) + " nodes.");
            return false;
        }

        // The description: the named "Nodes" entry, if any, with the entry's own keys over it.
        if (!made.description) {
            // The reference can be printed here without a null test: for an entry that includes no
            // cluster, describeEntry leaves the description out only when a reference could not be
            // resolved. Past this point a reference is known to be text.
            reportPackage("createClusterWithName: No node " + shape.reference->dump() + " in " + packageID + ".");
            continue;
        }
        // The node's name, read where it stands: the factory takes its own copy.
        const std::string* name = shape.reference ? &shape.reference->get_ref<const std::string&>()
                                                  : &package_entry_detail::kUnnamed;
        // The entry's own "Name" replaces the name of the referenced node. One that is not text is
        // reported, and the earlier name stands.
        if (shape.name) {
            if (shape.name->is_string())
                name = &shape.name->get_ref<const std::string&>();
            else
                reportPackage("createClusterWithName: A node name in " + packageID + " is not text: " + shape.name->dump() + ".");
        }

        // Noted before the factory runs, so the flags hold even if no node comes out of it.
        if (made.holdsExpression)
            state.holdsExpressions = true;
        if (made.drawsRandom)
            state.drawsRandom = true;
        std::shared_ptr<NodeBase> node = initializeNodeWithDescription(std::move(made.description), *name, parent, clusterID);
        // The entry's children are skipped along with it, as they would have no parent.
        if (!node)
            continue;
        // These are the entry's own children; a "Children" list inside the named node is not
        // built. A value that is not a list is reported, and the node stays without children from
        // it.
        if (const json* children = shape.children) {
            if (!children->is_array())
                reportPackage("createClusterWithName: \"Children\" of node " + *name + " in " + packageID + " is not a list.");
            else if (!buildNodes(*children, node, clusterID, state, depth + 1))
                return false;
        }
    }
    return true;
}

// Wraps data that belongs to one caller in a shared pointer. Such a description does not pass
// through the table that buildNodes uses.
std::shared_ptr<NodeBase> ZPResourcePackage::initializeNodeWithData(json data, const std::string& name,
                                                                    std::weak_ptr<NodeBase> parent,
                                                                    const std::string& clusterID)
{
    return initializeNodeWithDescription(std::make_shared<const json>(std::move(data)), name, std::move(parent),
                                         clusterID);
}

std::shared_ptr<NodeBase> ZPResourcePackage::initializeNodeWithDescription(std::shared_ptr<const json> data,
                                                                           const std::string& name,
                                                                           std::weak_ptr<NodeBase> parent,
                                                                           const std::string& clusterID)
{
    const json* type = member(*data, "Type");
    // The factory chooses the class by this text, so without it no node can be made. This is
    // raised as an alert, not just logged like the other faults.
    if (!type || !type->is_string()) {
        ZPAlertMessage(kTypeRequired);
        return nullptr;
    }
    ZPProductNodeFactoryBase* factory = ZPProductManager::sharedManager()->productNodeFactory;
    if (!factory) {
        reportPackage("initializeNodeWithData: No product node factory is installed.");
        return nullptr;
    }
    // type points into the json itself, which stays in place when the shared pointer is moved, so
    // the order in which the arguments are evaluated does not matter.
    return factory->createSharedNode(type->get<std::string>(), std::move(data), name, baseResourceSpecification,
                                     loadedSpriteResourceID, clusterID, std::move(parent));
}

// ---- attachments ----

std::shared_ptr<NodeBase> ZPResourcePackage::createAttachmentClusterWithName(const std::string& attachmentName,
                                                                             const std::string& orientation)
{
    const json* nodes = member(*packageData, kNodesKey);
    const json* description = nodes ? member(*nodes, attachmentName) : nullptr;
    const json* attachments = member(*packageData, kAttachmentClustersKey);
    const json* oriented = attachments ? member(*attachments, attachmentName) : nullptr;
    const json* cluster = oriented ? member(*oriented, orientation) : nullptr;
    const json* entries = cluster ? clusterEntries(*cluster) : nullptr;
    // An attachment needs both a "Nodes" entry of its name and a non-empty list for the
    // orientation. Null is returned without a message, so callers can simply try an orientation.
    if (!description || !entries || entries->empty())
        return nullptr;
    const std::shared_ptr<ZPNodeController> live = controller.lock();
    // The controller must already have a root node; without a running tree no attachment is made.
    if (!live || !live->getRootNode())
        return nullptr;

    // A new instance ID per attachment: skins are recorded by it.
    const std::string instance = attachmentName + "_" + orientation + "_" + std::to_string(++attachmentInstances);
    // For example, a first attachment "Hook" turned "Left" gives the instance Hook_Left_1, and the
    // same request again gives Hook_Left_2.
    const std::string clusterID = baseResourceSpecification->getClusterIDStringForCluster(instance);
    // A temporary root that gives the attachment a parent and a controller while it is being
    // built. It goes away when this method returns.
    std::shared_ptr<NodeRoot> holder = makeClusterRoot();
    std::shared_ptr<NodeBase> attach = initializeNodeWithData(*description, attachmentName, holder, clusterID);
    if (!attach)
        return nullptr;
    BuildState state;
    // Starts at depth 1 because the attachment node itself already takes up the top level.
    if (!buildNodes(*entries, attach, clusterID, state, 1))
        return nullptr;
    // The holder is about to go, so the node is handed over without a parent, ready to be put into
    // the caller's tree.
    attach->setParent(std::weak_ptr<NodeBase>());
    // Recorded only once the whole attachment is built, so the list holds no IDs of failed
    // attempts.
    attachmentInstanceIDs.push_back(clusterID);
    return attach;
}

std::vector<std::string> ZPResourcePackage::getSupportedOrientationsForAttachmentNamed(
    const std::string& attachmentName) const
{
    std::vector<std::string> orientations;
    const json* attachments = member(*packageData, kAttachmentClustersKey);
    const json* oriented = attachments ? member(*attachments, attachmentName) : nullptr;
    // The keys come in sorted order, not in the order of the file. The lists behind them are not
    // looked at, so an orientation named here may still have no entries.
    if (oriented && oriented->is_object())
        for (auto it = oriented->begin(); it != oriented->end(); ++it)
            orientations.push_back(it.key());
    return orientations;
}

std::string ZPResourcePackage::getNameOfFirstNodeForAttachment(const std::string& attachmentName,
                                                               const std::string& orientation) const
{
    const json* attachments = member(*packageData, kAttachmentClustersKey);
    const json* oriented = attachments ? member(*attachments, attachmentName) : nullptr;
    const json* cluster = oriented ? member(*oriented, orientation) : nullptr;
    const json* entries = cluster ? clusterEntries(*cluster) : nullptr;
    if (!entries || entries->empty())
        return {};
    const json& first = entries->front();
    // "Name" is asked first, matching the name buildNodes gives the node: an entry with Name "Top"
    // and Node "Bolt" gives "Top". If the first entry includes a cluster and has neither key, the
    // result is empty.
    for (const char* key : {kEntryName, kEntryNode}) {
        const json* name = member(first, key);
        if (name && name->is_string())
            return name->get<std::string>();
    }
    return {};
}

std::vector<std::string> ZPResourcePackage::getAttachmentInstanceIDs() const { return attachmentInstanceIDs; }

std::string ZPResourcePackage::getDisplayOrientationForNodeNamed(const std::string& nodeName) const
{
    const json* nodes = member(*packageData, kNodesKey);
    const json* node = nodes ? member(*nodes, nodeName) : nullptr;
    const json* value = node ? member(*node, "DisplayOrientation") : nullptr;
    // A missing node, a missing key and a value that is not text all give an empty result, and
    // none of them is reported.
    return value && value->is_string() ? value->get<std::string>() : std::string();
}

std::string ZPResourcePackage::getDisplayNameForNodeNamed(const std::string& nodeName) const
{
    const json* nodes = member(*packageData, kNodesKey);
    const json* node = nodes ? member(*nodes, nodeName) : nullptr;
    const json* value = node ? member(*node, "DisplayName") : nullptr;
    return value && value->is_string() ? value->get<std::string>() : std::string();
}

bool ZPResourcePackage::isRailMountForMountNamed(const std::string& mountName) const
{
    const json* nodes = member(*packageData, kNodesKey);
    const json* node = nodes ? member(*nodes, mountName) : nullptr;
    // The mere presence of "Width" decides, whatever its value, so a width of 0 also counts as a
    // rail mount.
    return node && member(*node, "Width") != nullptr;
}

// ---- skins ----

std::shared_ptr<json> ZPResourcePackage::getCurrentSkinForInstanceID(const std::string& instanceID) const
{
    const std::shared_ptr<ZPPackageSkinHook> hook = ZPPackageSkinHook::registeredHook();
    // Null without a registered hook; otherwise the hook decides the answer.
    return hook ? hook->getCurrentSkinForInstanceID(*this, instanceID) : nullptr;
}

void ZPResourcePackage::setActiveSkinMode(bool active)
{
    const std::shared_ptr<ZPPackageSkinHook> hook = ZPPackageSkinHook::registeredHook();
    // The mode cannot be on without a hook, so setting it to true then leaves getActiveSkinMode at
    // false.
    activeSkinMode = active && hook;
    if (hook)
        hook->setActiveSkinMode(*this, active);
}

bool ZPResourcePackage::getActiveSkinMode() const { return activeSkinMode; }

// In active skin mode the skin is shown for the package as a whole and instanceID is ignored.
// Outside it the skin goes to the one named instance, and an empty ID does nothing.
void ZPResourcePackage::setCurrentlyDisplayedSkin(const json& skin, const std::string& instanceID)
{
    const std::shared_ptr<ZPPackageSkinHook> hook = ZPPackageSkinHook::registeredHook();
    if (!hook)
        return;
    if (activeSkinMode)
        hook->setCurrentlyDisplayedSkin(*this, skin);
    else if (!instanceID.empty())
        hook->applySkinForInstanceID(*this, instanceID, skin);
}
