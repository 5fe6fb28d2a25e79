#pragma once

#include <memory>
#include <string>
#include <unordered_map>

namespace spine {
class Atlas;
class SkeletonData;
class AnimationStateData;
} // namespace spine

// The skeletal-animation data of one sprite sheet: the atlas written from the sheet, and the
// skeletons read with it with their mixing data, by skeleton file name. Held by value in the
// sprite manager, per sheet resource ID.
class SpineDataClass {
public:
    std::shared_ptr<spine::Atlas> atlas;
    // A file that could not be read is kept as an empty pointer so that it is not read again.
    std::unordered_map<std::string, std::shared_ptr<spine::SkeletonData>> skeletonData;
    std::unordered_map<std::string, std::shared_ptr<spine::AnimationStateData>> animationStateData;
};
