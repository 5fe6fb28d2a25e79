/*
 * Turns a JSON skeleton export into a SkeletonData that the caller owns, or into null with a
 * logged error. Text loaded from a file or passed in memory goes to the last readSkeletonData
 * overload, which parses it and hands the document to a one-use Reader. The Reader works through
 * the sections in dependency order, because later ones refer to bones, slots and events by name.
 * Problems come in three grades: Unreadable abandons the file, report notes a bad part and carries
 * on with a fallback or without it, and skipFeature notes something left out.
 */
#include "External/spine/SkeletonJson.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <set>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "External/spine/Animation.h"
#include "External/spine/Atlas.h"
#include "External/spine/Attachment.h"
#include "External/spine/SkeletonData.h"
#include "Foundation/ZPJSON.h"
#include "Foundation/ZPMessages.h"

namespace spine {

namespace {

using nlohmann::json;

// A fault that makes the whole file unusable.
struct Unreadable : std::runtime_error {
    using std::runtime_error::runtime_error;
};

constexpr int kMaxReportsPerFile = 20;

// Serves one file: the counters and the set of skipped features run across the whole read, and
// read moves the finished data out at the end.
class Reader {
public:
    Reader(Atlas* textureAtlas, std::string source) : atlas(textureAtlas), origin(std::move(source)) {}

    std::unique_ptr<SkeletonData> read(const json& root);

private:
    void report(const std::string& text);
    // One line per file for each feature this reader leaves out.
    void skipFeature(const std::string& feature);

    float number(const json& object, const char* key, float fallback, const std::string& where);
    std::string text(const json& object, const char* key, const std::string& fallback, const std::string& where);
    Color color(const json& object, const char* key, const std::string& where);
    const json* list(const json& object, const char* key, std::size_t limit, const std::string& where);
    const json* objectAt(const json& object, const char* key, const std::string& where);
    bool floats(const json& values, std::vector<float>& out, std::size_t limit);

    void readBones(const json& root);
    void readSlots(const json& root);
    void readSkins(const json& root);
    void readSkinSlots(const json& slots, Skin& skin);
    Attachment* readAttachment(const json& map, const std::string& skinKey);
    Attachment* readRegion(const json& map, const std::string& name, const std::string& path);
    Attachment* readMesh(const json& map, const std::string& name, const std::string& path);
    bool readMeshVertices(const json& map, MeshAttachment& mesh, std::size_t vertexCount, const std::string& where);
    void readEvents(const json& root);
    void readAnimations(const json& root);
    void readAnimation(const json& map, Animation& animation, const std::string& where);
    template <typename Timeline, typename... Args>
    void readCurveTimeline(const json& keys, Animation& animation, const std::string& where,
                           const std::vector<std::pair<const char*, float>>& channels, Args... args);
    const json* keyList(const json& keys, const std::string& where);
    Curve curveOf(const json& key, const std::string& where);

    Atlas* atlas;
    std::string origin;
    // Held here while it is being filled, so that an Unreadable thrown halfway frees the partly
    // built skeleton along with the reader.
    std::unique_ptr<SkeletonData> data;
    std::set<std::string> skipped;
    int reports = 0;
    // Counts across all slots and skin entries of the file, not per slot.
    std::size_t attachmentCount = 0;
};

// Lists the first 20 problems, answers the 21st with one closing line and stays silent from the
// 22nd on, so a badly broken file cannot flood the log. Reading itself goes on regardless.
void Reader::report(const std::string& line)
{
    if (++reports <= kMaxReportsPerFile)
        ZPLogMessage("spine::SkeletonJson " + origin + ": " + line);
    else if (reports == kMaxReportsPerFile + 1)
        ZPLogMessage("spine::SkeletonJson " + origin + ": further problems not listed");
}

void Reader::skipFeature(const std::string& feature)
{
    // insert reports true only for a text not seen before, which gives one line per feature. These
    // lines do not count towards the report limit.
    if (skipped.insert(feature).second)
        ZPLogMessage("spine::SkeletonJson " + origin + ": " + feature + " not supported, skipped");
}

// A missing key gives the fallback silently, while a present but unusable value, null included,
// gives the fallback with a report.
float Reader::number(const json& object, const char* key, float fallback, const std::string& where)
{
    auto found = object.find(key);
    if (found == object.end())
        return fallback;
    if (found->is_number()) {
        const double value = found->get<double>();
        // The bound also matters to callers that cast the result to int: anything below 1e9 in
        // size fits a 32-bit int, whereas casting a larger float could be undefined.
        if (std::isfinite(value) && std::fabs(value) < 1e9)
            return static_cast<float>(value);
    }
    report(where + ": \"" + key + "\" is not a usable number");
    return fallback;
}

// Unlike number, this treats an explicit null like a missing key, so a null "attachment" or "name"
// quietly becomes the fallback.
std::string Reader::text(const json& object, const char* key, const std::string& fallback, const std::string& where)
{
    auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return fallback;
    if (found->is_string())
        return found->get<std::string>();
    report(where + ": \"" + key + "\" is not a text");
    return fallback;
}

// Reads RRGGBB or RRGGBBAA. "ff8000" gives 1, 128 / 255 or about 0.502, and 0, with alpha left at
// 1 because no fourth pair is there. A missing or malformed text gives a default Color.
Color Reader::color(const json& object, const char* key, const std::string& where)
{
    const std::string hex = text(object, key, "", where);
    Color result;
    if (hex.empty())
        return result;
    float channels[4] = {1, 1, 1, 1};
    bool valid = hex.size() == 8 || hex.size() == 6;
    for (std::size_t i = 0; valid && i < hex.size() / 2; ++i) {
        const std::string pair = hex.substr(2 * i, 2);
        // Both characters are checked first because stoi is more lenient: it would take a sign or
        // a leading space, as in "+f", and throws when it finds no digit at all.
        if (!std::isxdigit(static_cast<unsigned char>(pair[0])) || !std::isxdigit(static_cast<unsigned char>(pair[1])))
            valid = false;
        else
            channels[i] = static_cast<float>(std::stoi(pair, nullptr, 16)) / 255.0f;
    }
    if (!valid) {
        report(where + ": \"" + key + "\" is not a colour");
        return result;
    }
    return result.set(channels[0], channels[1], channels[2], channels[3]);
}

// Used for sections the skeleton cannot do without, so a wrong type or too many entries abandons
// the file, while a missing or null one is simply null. The pointer leads into the parsed document
// and is good only as long as that lives.
const json* Reader::list(const json& object, const char* key, std::size_t limit, const std::string& where)
{
    auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return nullptr;
    if (!found->is_array())
        throw Unreadable(where + "\"" + key + "\" is not a list");
    if (found->size() > limit)
        throw Unreadable(where + "\"" + key + "\" has more than " + std::to_string(limit) + " entries");
    return &*found;
}

// The milder counterpart of list: a wrong type is reported and then treated as missing, so the
// rest of the file can still be used.
const json* Reader::objectAt(const json& object, const char* key, const std::string& where)
{
    auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return nullptr;
    if (!found->is_object()) {
        report(where + "\"" + key + "\" is not an object");
        return nullptr;
    }
    return &*found;
}

// All or nothing for the caller: one entry that is no number, not finite or too large fails the
// whole list, and out may then hold the entries before it. An empty list succeeds, so callers that
// need entries must check for that themselves.
bool Reader::floats(const json& values, std::vector<float>& out, std::size_t limit)
{
    if (!values.is_array() || values.size() > limit)
        return false;
    out.clear();
    out.reserve(values.size());
    for (const json& value : values) {
        if (!value.is_number())
            return false;
        const double number = value.get<double>();
        if (!std::isfinite(number) || std::fabs(number) >= 1e9)
            return false;
        out.push_back(static_cast<float>(number));
    }
    return true;
}

// Bones and slots are referred to by name, so one without a name spoils the file.
std::string nameOf(const json& map, const char* kind)
{
    if (!map.is_object() || !map.contains("name") || !map["name"].is_string())
        throw Unreadable(std::string("a ") + kind + " without a name");
    return map["name"].get<std::string>();
}

std::unique_ptr<SkeletonData> Reader::read(const json& root)
{
    if (!root.is_object())
        throw Unreadable("not a JSON object");
    // The order of the calls below matters. Slots look up bones, skins look up slots and check
    // mesh weights against the number of bones, and animations look up bones, slots and events. A
    // slot's attachment stays a plain name here, so slots can come before skins.
    data = std::make_unique<SkeletonData>();
    readBones(root);
    readSlots(root);
    for (const char* constraint : {"ik", "transform", "path"}) {
        auto found = root.find(constraint);
        // An empty list uses nothing that would be missed, so it is not mentioned.
        if (found != root.end() && !found->empty())
            skipFeature(std::string(constraint) + " constraints");
    }
    readSkins(root);
    readEvents(root);
    readAnimations(root);
    // data is a member, so it has to be moved explicitly; afterwards the reader holds no skeleton.
    return std::move(data);
}

void Reader::readBones(const json& root)
{
    const json* bones = list(root, "bones", SkeletonJson::kMaxBones, "");
    if (!bones)
        return;
    for (const json& map : *bones) {
        const std::string name = nameOf(map, "bone");
        const std::string where = "bone " + name;
        // A bone with no parent name stays a root, and more than one root is accepted.
        BoneData* parent = nullptr;
        const std::string parentName = text(map, "parent", "", where);
        if (!parentName.empty()) {
            // Parents come first, which also rules out cycles.
            parent = data->findBone(parentName);
            if (!parent)
                throw Unreadable(where + ": parent bone " + parentName + " is not listed before it");
        }
        // The index is the bone's position in the list: the first bone gets 0, the second 1.
        // Skeleton uses it to find the bone it made from this data, so bones must not be left out
        // or reordered after this point.
        auto* bone = new BoneData(static_cast<int>(data->getBones().size()), name, parent);
        // Added before its fields are read, so that data already owns the bone if something below
        // throws.
        data->getBones().add(bone);
        // The fallbacks are the neutral values, 0 for offsets and angles and 1 for scales, so an
        // export may leave out whatever is not changed.
        bone->length = number(map, "length", 0, where);
        bone->x = number(map, "x", 0, where);
        bone->y = number(map, "y", 0, where);
        bone->rotation = number(map, "rotation", 0, where);
        bone->scaleX = number(map, "scaleX", 1, where);
        bone->scaleY = number(map, "scaleY", 1, where);
        bone->shearX = number(map, "shearX", 0, where);
        bone->shearY = number(map, "shearY", 0, where);
        const std::string inherit = text(map, "transform", "normal", where);
        // The bone is kept and moves with normal inheritance; just the special mode is dropped.
        // The mode is part of the feature text, so each different one gets its own line.
        if (inherit != "normal")
            skipFeature("bone inheritance \"" + inherit + "\"");
    }
}

void Reader::readSlots(const json& root)
{
    const json* slots = list(root, "slots", SkeletonJson::kMaxSlots, "");
    if (!slots)
        return;
    for (const json& map : *slots) {
        const std::string name = nameOf(map, "slot");
        const std::string where = "slot " + name;
        // A missing "bone" gives an empty name, which finds no bone unless one is really named so,
        // and then ends the read: SlotData holds a reference and cannot exist without a bone.
        BoneData* bone = data->findBone(text(map, "bone", "", where));
        if (!bone)
            throw Unreadable(where + ": its bone is missing");
        auto* slot = new SlotData(static_cast<int>(data->getSlots().size()), name, *bone);
        // As with bones, the index is the list position and the list takes ownership at once.
        // Skins, timelines and Skeleton address the slot by that index.
        data->getSlots().add(slot);
        slot->getColor() = color(map, "color", where);
        if (map.contains("dark"))
            skipFeature("two-colour tint");
        slot->setAttachmentName(text(map, "attachment", "", where));
        const std::string blend = text(map, "blend", "normal", where);
        if (blend == "additive")
            slot->setBlendMode(BlendMode_Additive);
        else if (blend == "multiply")
            slot->setBlendMode(BlendMode_Multiply);
        else if (blend == "screen")
            slot->setBlendMode(BlendMode_Screen);
        else if (blend != "normal")
            report(where + ": unknown blend \"" + blend + "\", drawn normal");
    }
}

// Accepts two layouts: a list of objects with "name" and "attachments", or an object that maps
// skin names straight to their slots. Both fill the same default skin. With no "skins" at all the
// default skin stays null, which Skeleton::getAttachment allows for.
void Reader::readSkins(const json& root)
{
    auto found = root.find("skins");
    if (found == root.end() || found->is_null())
        return;
    auto skin = std::make_unique<Skin>("default");
    if (found->is_array()) {
        for (const json& entry : *found) {
            if (!entry.is_object() || text(entry, "name", "", "skin") != "default") {
                skipFeature("skins other than the default");
                continue;
            }
            // Several list entries named default are merged into one skin; for the same slot and
            // key the later attachment replaces the earlier.
            if (const json* slots = objectAt(entry, "attachments", "skin default: "))
                readSkinSlots(*slots, *skin);
        }
    } else if (found->is_object()) {
        for (auto& [name, slots] : found->items()) {
            if (name != "default")
                skipFeature("skins other than the default");
            else if (slots.is_object())
                readSkinSlots(slots, *skin);
            else
                report("skin default is not an object");
        }
    } else {
        report("\"skins\" is neither a list nor an object");
    }
    // Set even if nothing could be read into it, so a present "skins" gives a skin that may be
    // empty.
    data->setDefaultSkin(skin.release());
}

void Reader::readSkinSlots(const json& slots, Skin& skin)
{
    for (auto& [slotName, attachments] : slots.items()) {
        SlotData* slot = data->findSlot(slotName);
        if (!slot || !attachments.is_object()) {
            report("skin entry for slot " + slotName + " ignored (no such slot, or not an object)");
            continue;
        }
        for (auto& [key, map] : attachments.items()) {
            // Counted before the entry is examined, so entries that are rejected or skipped use up
            // the limit too.
            if (++attachmentCount > SkeletonJson::kMaxAttachments)
                throw Unreadable("more than " + std::to_string(SkeletonJson::kMaxAttachments) + " attachments");
            if (!map.is_object()) {
                report("attachment " + key + " is not an object");
                continue;
            }
            // Stored under the key used in the skin, not under the attachment's own "name", since
            // slots and timelines refer to it by that key.
            if (Attachment* attachment = readAttachment(map, key))
                skin.setAttachment(static_cast<std::size_t>(slot->getIndex()), key, attachment);
        }
    }
}

// Each name falls back to the one before it. Key "head" without further fields gives name "head"
// and path "head"; with "name" set to "img/head" the path becomes "img/head" too, unless "path"
// says otherwise. The path is what the atlas is searched for.
Attachment* Reader::readAttachment(const json& map, const std::string& skinKey)
{
    const std::string where = "attachment " + skinKey;
    const std::string name = text(map, "name", skinKey, where);
    const std::string path = text(map, "path", name, where);
    const std::string type = text(map, "type", "region", where);
    if (type == "region")
        return readRegion(map, name, path);
    if (type == "mesh") {
        // A linked mesh borrows its geometry from another mesh, so it lacks lists that readMesh
        // insists on; skipping it here avoids misleading reports.
        if (map.contains("parent")) {
            skipFeature("linked meshes");
            return nullptr;
        }
        return readMesh(map, name, path);
    }
    skipFeature(type + " attachments");
    return nullptr;
}

Attachment* Reader::readRegion(const json& map, const std::string& name, const std::string& path)
{
    const std::string where = "attachment " + name;
    // With no atlas no region can be found, so each region or mesh attachment is reported and left
    // out while bones and animations still load.
    AtlasRegion* region = atlas ? atlas->findRegion(path) : nullptr;
    if (!region) {
        report(where + ": region " + path + " is not in the atlas, skipped");
        return nullptr;
    }
    auto attachment = std::make_unique<RegionAttachment>(name);
    attachment->path = path;
    attachment->setRendererObject(region);
    attachment->x = number(map, "x", 0, where);
    attachment->y = number(map, "y", 0, where);
    attachment->rotation = number(map, "rotation", 0, where);
    attachment->scaleX = number(map, "scaleX", 1, where);
    attachment->scaleY = number(map, "scaleY", 1, where);
    // Without a size in the file the attachment takes the region's original size, the one before
    // the atlas packer trimmed empty borders.
    attachment->width = number(map, "width", static_cast<float>(region->originalWidth), where);
    attachment->height = number(map, "height", static_cast<float>(region->originalHeight), where);
    attachment->color = color(map, "color", where);
    attachment->regionOffsetX = region->offsetX;
    attachment->regionOffsetY = region->offsetY;
    attachment->regionWidth = static_cast<float>(region->width);
    attachment->regionHeight = static_cast<float>(region->height);
    attachment->regionOriginalWidth = static_cast<float>(region->originalWidth);
    attachment->regionOriginalHeight = static_cast<float>(region->originalHeight);
    attachment->setUVs(region->u, region->v, region->u2, region->v2);
    // Takes no arguments and so can work only from what the attachment holds by now; keep it after
    // the fields above are set.
    attachment->updateOffset();
    return attachment.release();
}

// Checks the geometry before building on it and returns null on the first fault. The unique_ptr
// then frees a half-filled mesh, so no partial one reaches the skin.
Attachment* Reader::readMesh(const json& map, const std::string& name, const std::string& path)
{
    const std::string where = "mesh " + name;
    AtlasRegion* region = atlas ? atlas->findRegion(path) : nullptr;
    if (!region) {
        report(where + ": region " + path + " is not in the atlas, skipped");
        return nullptr;
    }
    auto mesh = std::make_unique<MeshAttachment>(name);
    std::vector<float> uvs;
    if (!map.contains("uvs") || !floats(map["uvs"], uvs, 2 * SkeletonJson::kMaxMeshVertices) || uvs.empty() ||
        uvs.size() % 2 != 0) {
        report(where + ": \"uvs\" must be an even list of numbers of at most " +
               std::to_string(SkeletonJson::kMaxMeshVertices) + " pairs, skipped");
        return nullptr;
    }
    // The number of vertices comes from the uvs, and the other lists are checked against it. Eight
    // uv numbers make 4 vertices, so triangle indices may run from 0 to 3 and the world vertices
    // take 8 floats.
    const std::size_t vertexCount = uvs.size() / 2;
    std::vector<float> indices;
    // An empty list passes, as zero is a multiple of three, and gives a mesh without triangles.
    if (!map.contains("triangles") || !floats(map["triangles"], indices, 6 * SkeletonJson::kMaxMeshVertices) ||
        indices.size() % 3 != 0) {
        report(where + ": \"triangles\" must be a list of index triples, skipped");
        return nullptr;
    }
    for (float index : indices) {
        // JSON numbers arrive as floats, so fractions are refused as well as values out of range.
        // With 4 vertices, 3 passes while 4, -1 and 1.5 do not.
        if (index < 0 || index >= static_cast<float>(vertexCount) || index != std::floor(index)) {
            report(where + ": a triangle names a vertex it does not have, skipped");
            return nullptr;
        }
        mesh->getTriangles().add(static_cast<unsigned short>(index));
    }
    if (!readMeshVertices(map, *mesh, vertexCount, where))
        return nullptr;
    for (float uv : uvs)
        mesh->getRegionUVs().add(uv);
    mesh->setWorldVerticesLength(2 * vertexCount);
    mesh->path = path;
    mesh->setRendererObject(region);
    mesh->color = color(map, "color", where);
    mesh->hullLength = static_cast<int>(number(map, "hull", 0, where));
    mesh->width = number(map, "width", 0, where);
    mesh->height = number(map, "height", 0, where);
    // Receives just the atlas rectangle, so the region uvs have to be in the mesh before this
    // call.
    mesh->updateUVs(region->u, region->v, region->u2, region->v2);
    return mesh.release();
}

bool Reader::readMeshVertices(const json& map, MeshAttachment& mesh, std::size_t vertexCount, const std::string& where)
{
    std::vector<float> values;
    // Allows 20 numbers per vertex at the vertex limit. A vertex weighted to four bones takes 1 +
    // 4 * 4 = 17, so that many still fit.
    if (!map.contains("vertices") || !floats(map["vertices"], values, 5 * SkeletonJson::kMaxMeshVertices * 4)) {
        report(where + ": \"vertices\" must be a list of numbers, skipped");
        return false;
    }
    // The length alone tells the layouts apart. Plain needs exactly 2 numbers per vertex and
    // weighted at least 5, so with 4 vertices 8 numbers are plain and weighted data has 20 or
    // more. In a plain mesh the bone list stays empty.
    if (values.size() == 2 * vertexCount) {
        for (float value : values)
            mesh.getVertices().add(value);
        return true;
    }
    // Weighted: per vertex a bone count, then bone index, x, y, weight per bone.
    const std::size_t boneCount = data->getBones().size();
    // Splits the stream in two: counts and bone indices go to getBones, while x, y and weight go
    // to getVertices. A vertex given as 2, 0, 5, 1, 0.75, 3, -2, 1, 0.25 adds 2, 0, 3 to the bones
    // and 5, 1, 0.75, -2, 1, 0.25 to the vertices, and moves at on by 9.
    std::size_t at = 0;
    for (std::size_t vertex = 0; vertex < vertexCount; ++vertex) {
        // Running out of values gives -1, which fails the first test below. Otherwise at is no
        // larger than the size, so the unsigned subtraction cannot wrap, and the last test makes
        // sure that the four numbers per bone are there before they are read.
        const float count = at < values.size() ? values[at++] : -1;
        if (count < 1 || count > static_cast<float>(boneCount) || count != std::floor(count) ||
            values.size() - at < 4 * static_cast<std::size_t>(count)) {
            report(where + ": \"vertices\" match neither the plain nor the weighted layout, skipped");
            return false;
        }
        mesh.getBones().add(static_cast<int>(count));
        for (int k = 0; k < static_cast<int>(count); ++k, at += 4) {
            // Checked because the index is meant for the skeleton's bone list, where one past the
            // end would read foreign memory.
            const float bone = values[at];
            if (bone < 0 || bone >= static_cast<float>(boneCount) || bone != std::floor(bone)) {
                report(where + ": a weight names a bone the skeleton lacks, skipped");
                return false;
            }
            mesh.getBones().add(static_cast<int>(bone));
            for (int i = 1; i < 4; ++i)
                mesh.getVertices().add(values[at + static_cast<std::size_t>(i)]);
        }
    }
    // Leftover numbers mean that the counts were misread or the uvs do not belong to these
    // vertices, so the mesh is refused rather than drawn distorted.
    if (at != values.size()) {
        report(where + ": \"vertices\" has more values than its vertices use, skipped");
        return false;
    }
    return true;
}

void Reader::readEvents(const json& root)
{
    const json* events = objectAt(root, "events", "");
    if (!events)
        return;
    if (events->size() > SkeletonJson::kMaxEvents)
        throw Unreadable("more than " + std::to_string(SkeletonJson::kMaxEvents) + " events");
    // nlohmann::json keeps object members sorted by key, so events are listed by name and not in
    // file order.
    for (auto& [name, map] : events->items()) {
        auto* event = new EventData(name);
        data->getEvents().add(event);
        // The event stays declared with its default values, so animation keys can still refer to
        // it.
        if (!map.is_object())
            continue;
        const std::string where = "event " + name;
        event->intValue = static_cast<int>(number(map, "int", 0, where));
        event->floatValue = number(map, "float", 0, where);
        event->stringValue = text(map, "string", "", where);
    }
}

// Checks a key list before use: one key that is not an object drops the whole list, and too many
// keys abandon the file. The limit holds for one list, not for the sum of all. Once this returns
// non-null, callers can use find on each key.
const json* Reader::keyList(const json& keys, const std::string& where)
{
    if (!keys.is_array() || keys.empty()) {
        report(where + ": keys are not a non-empty list, skipped");
        return nullptr;
    }
    if (keys.size() > SkeletonJson::kMaxKeys)
        throw Unreadable(where + ": more than " + std::to_string(SkeletonJson::kMaxKeys) + " keys");
    for (const json& key : keys) {
        if (!key.is_object()) {
            report(where + ": a key is not an object, skipped");
            return nullptr;
        }
    }
    return &keys;
}

namespace {

// Gives a time from 0 to 1e6 for any key: missing, negative or non-finite becomes 0, and 2e6
// becomes 1e6. As the result is never NaN, byTime has a consistent ordering, without which the
// behaviour of the sort would be undefined.
float keyTime(const json& key)
{
    auto found = key.find("time");
    if (found == key.end() || !found->is_number())
        return 0;
    const double time = found->get<double>();
    return std::isfinite(time) && time > 0 ? static_cast<float>(std::min(time, 1e6)) : 0.0f;
}

// Keys in time order; files are written sorted, a hand-edited one may not be.
std::vector<const json*> byTime(const json& keys)
{
    std::vector<const json*> sorted;
    for (const json& key : keys)
        sorted.push_back(&key);
    // Stable, so keys with equal times stay in file order: 0.5, 0.2, 0.5 becomes 0.2, then the
    // first 0.5, then the second. The pointers lead into the document, and nothing is copied.
    std::stable_sort(sorted.begin(), sorted.end(), [](const json* a, const json* b) { return keyTime(*a) < keyTime(*b); });
    return sorted;
}

}  // namespace

// "stepped"; a number cx1 with "c2", "c3", "c4" for cy1, cx2, cy2; or the four in a list.
Curve Reader::curveOf(const json& key, const std::string& where)
{
    // A default Curve plays linearly, which is also what a missing, null or unknown curve falls
    // back to.
    Curve curve;
    auto found = key.find("curve");
    if (found == key.end() || found->is_null())
        return curve;
    if (found->is_string()) {
        if (*found == "stepped")
            curve.kind = Curve::Stepped;
        else if (*found != "linear")
            report(where + ": unknown curve, played linearly");
        return curve;
    }
    std::vector<float> points;
    if (found->is_number()) {
        // The later numbers may be left out: a curve of 0.25 with "c3" 0.75 gives the control
        // points (0.25, 0) and (0.75, 1).
        points = {number(key, "curve", 0, where), number(key, "c2", 0, where), number(key, "c3", 1, where),
                  number(key, "c4", 1, where)};
    } else if (!floats(*found, points, 4) || points.size() != 4) {
        report(where + ": unknown curve, played linearly");
        return curve;
    }
    curve.kind = Curve::Bezier;
    curve.cx1 = points[0];
    curve.cy1 = points[1];
    curve.cx2 = points[2];
    curve.cy2 = points[3];
    return curve;
}

// Shared by timelines whose keys hold plain numbers. channels names each number and its fallback
// in the order the timeline expects, and args go to the timeline's constructor. A channel missing
// from a key takes the fallback, so a scale key with just "x" 2 gives 2 and 1.
template <typename Timeline, typename... Args>
void Reader::readCurveTimeline(const json& keys, Animation& animation, const std::string& where,
                               const std::vector<std::pair<const char*, float>>& channels, Args... args)
{
    if (!keyList(keys, where))
        return;
    auto timeline = std::make_unique<Timeline>(args...);
    // Has room for four, so channels must not list more than that; unused places stay 0.
    float values[4] = {0, 0, 0, 0};
    for (const json* key : byTime(keys)) {
        for (std::size_t i = 0; i < channels.size(); ++i)
            values[i] = number(*key, channels[i].first, channels[i].second, where);
        // Frames are added in rising time because byTime sorted the keys, even if the file did
        // not.
        timeline->addFrame(keyTime(*key), values, curveOf(*key, where));
    }
    animation.addTimeline(timeline.release());
}

void Reader::readAnimations(const json& root)
{
    const json* animations = objectAt(root, "animations", "");
    if (!animations)
        return;
    if (animations->size() > SkeletonJson::kMaxAnimations)
        throw Unreadable("more than " + std::to_string(SkeletonJson::kMaxAnimations) + " animations");
    for (auto& [name, map] : animations->items()) {
        auto* animation = new Animation(name);
        // Added before its content is looked at, so data owns it if reading throws. An entry that
        // is not an object still leaves an animation that can be found by name but does nothing.
        data->getAnimations().add(animation);
        if (map.is_object())
            readAnimation(map, *animation, "animation " + name);
        else
            report("animation " + name + " is not an object");
    }
}

// Reads bone timelines, then slot timelines, then events. An unknown bone, slot or event costs
// just its own part, and the rest of the animation is still used.
void Reader::readAnimation(const json& map, Animation& animation, const std::string& where)
{
    if (const json* bones = objectAt(map, "bones", where + ": ")) {
        for (auto& [boneName, timelines] : bones->items()) {
            BoneData* bone = data->findBone(boneName);
            if (!bone || !timelines.is_object()) {
                report(where + ": timelines of bone " + boneName + " ignored (no such bone, or not an object)");
                continue;
            }
            // Timelines keep the index instead of a pointer, because one animation serves every
            // Skeleton made from this data, each with its own bones.
            const std::size_t index = static_cast<std::size_t>(bone->getIndex());
            for (auto& [type, keys] : timelines.items()) {
                const std::string label = where + " bone " + boneName + " " + type;
                // Fallbacks follow the meaning of the channel: 0 leaves an angle or offset
                // unchanged, and 1 leaves a scale unchanged.
                if (type == "rotate")
                    readCurveTimeline<BoneTimeline>(keys, animation, label, {{"angle", 0.0f}}, BoneTimeline::Rotate, index);
                else if (type == "translate")
                    readCurveTimeline<BoneTimeline>(keys, animation, label, {{"x", 0.0f}, {"y", 0.0f}},
                                                    BoneTimeline::Translate, index);
                else if (type == "scale")
                    readCurveTimeline<BoneTimeline>(keys, animation, label, {{"x", 1.0f}, {"y", 1.0f}},
                                                    BoneTimeline::Scale, index);
                else
                    skipFeature("bone " + type + " timelines");
            }
        }
    }
    if (const json* slots = objectAt(map, "slots", where + ": ")) {
        for (auto& [slotName, timelines] : slots->items()) {
            SlotData* slot = data->findSlot(slotName);
            if (!slot || !timelines.is_object()) {
                report(where + ": timelines of slot " + slotName + " ignored (no such slot, or not an object)");
                continue;
            }
            const std::size_t index = static_cast<std::size_t>(slot->getIndex());
            for (auto& [type, keys] : timelines.items()) {
                const std::string label = where + " slot " + slotName + " " + type;
                // Handled apart from readCurveTimeline because a colour key holds one hex text
                // rather than separate numbers.
                if (type == "color") {
                    if (!keyList(keys, label))
                        continue;
                    auto timeline = std::make_unique<ColorTimeline>(index);
                    for (const json* key : byTime(keys)) {
                        const Color value = color(*key, "color", label);
                        const float channels[4] = {value.r, value.g, value.b, value.a};
                        timeline->addFrame(keyTime(*key), channels, curveOf(*key, label));
                    }
                    animation.addTimeline(timeline.release());
                } else if (type == "attachment") {
                    if (!keyList(keys, label))
                        continue;
                    auto timeline = std::make_unique<AttachmentTimeline>(index);
                    // A null or missing name becomes an empty text, for which
                    // Skeleton::getAttachment returns null, so such a key can clear the slot.
                    // There is no curve to read, as one attachment cannot blend into another.
                    for (const json* key : byTime(keys))
                        timeline->addFrame(keyTime(*key), text(*key, "name", "", label));
                    animation.addTimeline(timeline.release(), true);
                } else {
                    skipFeature("slot " + type + " timelines");
                }
            }
        }
    }
    if (auto events = map.find("events"); events != map.end()) {
        if (keyList(*events, where + " events")) {
            for (const json* key : byTime(*events)) {
                const std::string eventName = text(*key, "name", "", where + " events");
                // The key stores this pointer, so the declared event must live as long as the
                // animation; SkeletonData owns both and deletes animations first.
                const EventData* eventData = data->findEvent(eventName);
                if (!eventData) {
                    report(where + ": event " + eventName + " is not declared, skipped");
                    continue;
                }
                EventKey event;
                event.time = keyTime(*key);
                event.data = eventData;
                // What a key leaves out comes from the declaration: an event declared with int 3
                // and keyed without "int" carries 3, while a key with "int" 5 overrides it for
                // that firing.
                event.values.intValue = static_cast<int>(number(*key, "int", static_cast<float>(eventData->intValue), where));
                event.values.floatValue = number(*key, "float", eventData->floatValue, where);
                event.values.stringValue = text(*key, "string", eventData->stringValue.str(), where);
                animation.addEvent(event);
            }
        }
    }
    // Both spellings of the draw order key are looked for, since either may occur in a file.
    for (const char* feature : {"drawOrder", "draworder", "deform", "ik", "transform", "path"})
        if (map.contains(feature))
            skipFeature(std::string(feature) + " timelines");
}

}  // namespace

SkeletonData* SkeletonJson::readSkeletonDataFile(const String& path)
{
    std::ifstream file(path.str(), std::ios::binary);
    std::string contents;
    if (file) {
        file.seekg(0, std::ios::end);
        const std::streamoff size = file.tellg();
        // The size is checked before the buffer is allocated, so an oversized file costs no
        // memory.
        if (size < 0 || static_cast<std::size_t>(size) > kMaxFileBytes) {
            error = "skeleton file " + path.str() + " is larger than " + std::to_string(kMaxFileBytes) + " bytes";
            ZPLogMessage("spine::SkeletonJson: " + error.str());
            return nullptr;
        }
        file.seekg(0, std::ios::beg);
        contents.resize(static_cast<std::size_t>(size));
        file.read(contents.data(), size);
    }
    // Catches a file that did not open as well as one that broke off early, because a read shorter
    // than asked for also sets the stream's fail state.
    if (!file) {
        error = "cannot read skeleton file " + path.str();
        ZPLogMessage("spine::SkeletonJson: " + error.str());
        return nullptr;
    }
    return readSkeletonData(contents.data(), contents.size(), path.str());
}

SkeletonData* SkeletonJson::readSkeletonData(const char* text)
{
    // strlen must not be given null, so null goes on with length 0 and the overload below turns it
    // into an ordinary error.
    return readSkeletonData(text, text ? std::strlen(text) : 0);
}

SkeletonData* SkeletonJson::readSkeletonData(const char* text, std::size_t length, const std::string& origin)
{
    // Clears what an earlier read left behind, so that after a success getError does not repeat an
    // old failure.
    error = String();
    try {
        if (!text || length > kMaxFileBytes)
            throw Unreadable("no skeleton text, or more than " + std::to_string(kMaxFileBytes) + " bytes");
        const json root = ZPJSON::parseOutside(std::string_view(text, length));
        // A failed parse shows up as a discarded value, which has to be caught before the reader
        // treats it as a document.
        if (root.is_discarded())
            throw Unreadable("not valid JSON, or nested deeper than " + std::to_string(ZPJSON::kMaxOutsideDepth) +
                             " levels");
        // release passes ownership to the caller, who must delete the result. The JSON document
        // ends with this block, so nothing in the skeleton may point into it; names and texts are
        // kept as strings of their own.
        return Reader(atlas, origin).read(root).release();
    } catch (const std::exception& failure) {
        error = String(failure.what());
    }
    ZPLogMessage("spine::SkeletonJson " + origin + ": " + error.str());
    return nullptr;
}

}  // namespace spine
