/*
 * Turns a file path into a sound ID: a map answers known files, and a miss takes a freed or new ID
 * and has the sound engine load into it.
 */
#include "Audio/ZSBufferManager.h"

#include "Audio/ZSSoundEngine.h"

ZSBufferManager::ZSBufferManager(ZSSoundEngine* soundEngine) : soundEngine_(soundEngine)
{
    loadedBuffers_.reserve(64);
}

int ZSBufferManager::bufferForFile(const std::string& path, bool create)
{
    if (const auto found = loadedBuffers_.find(path); found != loadedBuffers_.end())
        return found->second;
    if (!create)
        return -1;
    int id = 0;
    if (!freedBuffers_.empty()) {
        id = freedBuffers_.back();
        freedBuffers_.pop_back();
    } else {
        id = nextBufferId_++;
    }
    // A failed load hands its ID back, so the next new file gets that ID and the numbering stays
    // dense.
    if (!soundEngine_ || !soundEngine_->loadBuffer(id, path)) {
        freedBuffers_.push_back(id);
        return -1;
    }
    loadedBuffers_[path] = id;
    return id;
}

void ZSBufferManager::releaseBufferForFile(const std::string& path)
{
    const int id = bufferForFile(path, false);
    if (id == -1)
        return;
    soundEngine_->unloadBuffer(id);
    loadedBuffers_.erase(path);
    freedBuffers_.push_back(id);
}
