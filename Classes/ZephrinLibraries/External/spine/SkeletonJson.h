#pragma once

// Reads skeletons from the Spine editor's JSON export (the 3.8 shape), a subset of it:
// - "bones": name, parent, length, x, y, rotation, scaleX/Y, shearX/Y; "normal"
//   inheritance only (any other "transform" is read as normal, with a report);
// - "slots": name, bone, color, attachment, blend (normal, additive, multiply, screen);
// - "skins": the default skin only, as the array of named skins or the older object form;
// - attachments: "region" (x, y, rotation, scaleX/Y, width, height, path, color) and
//   "mesh" (uvs, triangles, vertices unweighted or weighted, hull, width, height, path, color);
//   the atlas region is found by the attachment's path, else its name;
// - "events" with int, float and string values;
// - "animations": bone rotate / translate / scale timelines (linear, stepped and Bezier
//   curves in both the number and the list form), slot attachment and color timelines,
//   and event keys.
// Not read: IK, transform and path constraints, shear and deform timelines, draw order
// keys, two-colour tint, clipping, path, point, bounding-box and linked-mesh attachments,
// other skins. Each is skipped with one log line per file. Files come from downloaded
// packages: sizes and counts are bounded and every field's type is checked; a broken file
// gives null and getError(), never an exception.

#include "External/spine/SpineTypes.h"

namespace spine {

class Atlas;
class SkeletonData;

class SkeletonJson {
public:
    static constexpr std::size_t kMaxFileBytes = 16u << 20;
    static constexpr std::size_t kMaxBones = 1024;
    static constexpr std::size_t kMaxSlots = 1024;
    static constexpr std::size_t kMaxAttachments = 16384;
    static constexpr std::size_t kMaxMeshVertices = 65535;  // triangle indices are 16-bit
    static constexpr std::size_t kMaxAnimations = 1024;
    static constexpr std::size_t kMaxEvents = 1024;
    static constexpr std::size_t kMaxKeys = 65536;  // per timeline

    explicit SkeletonJson(Atlas* textureAtlas) : atlas(textureAtlas) {}

    // The caller owns the result; null when the file cannot be read or is not a skeleton.
    SkeletonData* readSkeletonDataFile(const String& path);
    SkeletonData* readSkeletonData(const char* json);
    SkeletonData* readSkeletonData(const char* json, std::size_t length, const std::string& origin = "skeleton");

    // Why the last read gave null; empty after a successful read.
    const String& getError() const { return error; }

private:
    Atlas* atlas;
    String error;
};

}  // namespace spine
