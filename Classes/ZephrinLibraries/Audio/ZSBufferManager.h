#pragma once

#include <string>
#include <unordered_map>
#include <vector>

class ZSSoundEngine;

// Maps effect files to buffers of the sound engine. It counts nothing: one release unloads a
// buffer however often it was asked for (the audio manager does the counting). Main thread.
class ZSBufferManager {
public:
    explicit ZSBufferManager(ZSSoundEngine* soundEngine);

    // The file's buffer ID; -1 when it is not loaded and create is false, or the load failed.
    // New IDs come from 0 upwards; freed IDs are reused, the last freed first.
    int bufferForFile(const std::string& path, bool create);
    void releaseBufferForFile(const std::string& path);

private:
    std::unordered_map<std::string, int> loadedBuffers_;
    std::vector<int> freedBuffers_;
    ZSSoundEngine* soundEngine_;  // not owned
    int nextBufferId_ = 0;
};
