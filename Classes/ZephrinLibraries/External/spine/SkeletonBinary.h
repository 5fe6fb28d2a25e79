#pragma once

// The binary skeleton export is not read: packages ship the JSON export. Every read gives
// null with an error, which callers treat as a skeleton they cannot use.

#include "External/spine/SpineTypes.h"

namespace spine {

class Atlas;
class SkeletonData;

class SkeletonBinary {
public:
    explicit SkeletonBinary(Atlas* textureAtlas) : atlas(textureAtlas) {}

    SkeletonData* readSkeletonDataFile(const String& path);
    SkeletonData* readSkeletonData(const unsigned char* binary, int length);

    const String& getError() const { return error; }
    Atlas* getAtlas() const { return atlas; }

private:
    SkeletonData* unsupported(const std::string& origin);

    Atlas* atlas;
    String error;
};

}  // namespace spine
