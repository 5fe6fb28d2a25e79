/*
 * Refuses both ways of reading a binary skeleton through one helper, which stores the reason, logs
 * it with the origin and returns null, leaving the input unread.
 */
#include "External/spine/SkeletonBinary.h"

#include "Foundation/ZPMessages.h"

namespace spine {

SkeletonData* SkeletonBinary::readSkeletonDataFile(const String& path)
{
    return unsupported(path.str());
}

SkeletonData* SkeletonBinary::readSkeletonData(const unsigned char*, int)
{
    return unsupported("skeleton");
}

SkeletonData* SkeletonBinary::unsupported(const std::string& origin)
{
    error = "binary skeletons are not supported";
    ZPLogMessage("spine::SkeletonBinary " + origin + ": " + error.str());
    return nullptr;
}

}  // namespace spine
