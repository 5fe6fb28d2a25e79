#pragma once

#include <string>

#include "Foundation/Core/Ref.h"
#include "Foundation/Core/Value.h"

namespace zcore {

// What the graphics driver offers, and a few build facts: typed fields for the values the
// engine tests, and a dictionary of every fact under dotted keys ("gl.max_texture_size").
// Main thread only (the thread whose GL context is current).
class Configuration : public Ref {
public:
    // Reads a property-list file into a dictionary; an unreadable file gives an empty one.
    using FileReader = ValueMap (*)(const std::string& filename);

    // The singleton, made and initialised on the first call; null only when out of memory.
    static Configuration* getInstance();
    static Configuration* sharedConfiguration() { return getInstance(); }
    // Releases the singleton (which deletes it) and forgets it.
    static void destroyInstance();
    static void purgeConfiguration() { destroyInstance(); }

    // Replaces the file utilities as the reader loadConfigFile uses; null restores them.
    static void setFileReader(FileReader reader);

    ~Configuration() override;

    // Writes the build keys.
    bool init();
    // Reads the driver's texts, limits and extensions from the current GL context; every
    // key is rewritten, so a new context refreshes them all.
    void gatherGPUInfo();

    // True when the recorded extension list contains name (a plain substring search).
    bool checkForGLExtension(const std::string& name) const;

    int getMaxTextureSize() const { return maxTextureSize; }
    int getMaxModelviewStackDepth() const { return maxModelviewStackDepth; }
    int getMaxTextureUnits() const { return maxTextureUnits; }
    bool supportsNPOT() const { return npotSupported; }
    bool supportsPVRTC() const { return pvrtcSupported; }
    bool supportsETC() const { return false; }
    bool supportsS3TC() const { return false; }
    bool supportsATITC() const { return atitcSupported; }
    bool supportsBGRA8888() const { return bgra8888Supported; }
    bool supportsDiscardFramebuffer() const { return discardFramebufferSupported; }
    bool supportsShareableVAO() const { return shareableVaoSupported; }
    bool supportsMapBuffer() const { return true; }
    bool supportsOESDepth24() const { return oesDepth24Supported; }
    bool supportsOESPackedDepthStencil() const { return oesPackedDepthStencilSupported; }
    int getMaxSupportDirLightInShader() const { return maxDirLightInShader; }
    int getMaxSupportPointLightInShader() const { return maxPointLightInShader; }
    int getMaxSupportSpotLightInShader() const { return maxSpotLightInShader; }

    // The stored value, or defaultValue itself when the key is absent.
    const Value& getValue(const std::string& key, const Value& defaultValue = Value::Null) const;
    void setValue(const std::string& key, const Value& value);

    // The dictionary as description text.
    std::string getInfo() const;

    // Merges a configuration property list read through the file reader.
    void loadConfigFile(const std::string& filename);
    // The merge itself, over the file's top-level dictionary: needs "metadata" / "format"
    // = 1 and a "data" dictionary, whose keys are added only where absent.
    void loadConfigDictionary(const ValueMap& root);

private:
    Configuration();

    int maxTextureSize = 0;
    int maxModelviewStackDepth = 0;
    bool pvrtcSupported = false;
    bool etc1Supported = false;
    bool s3tcSupported = false;
    bool atitcSupported = false;
    bool npotSupported = false;
    bool bgra8888Supported = false;
    bool discardFramebufferSupported = false;
    bool shareableVaoSupported = false;
    bool oesMapBufferSupported = false;
    bool oesDepth24Supported = false;
    bool oesPackedDepthStencilSupported = false;
    int maxSamplesAllowed = 0;
    int maxTextureUnits = 0;
    // A copy of the driver's list: the driver's own string dies with its context, and the
    // configuration can outlive a GL view.
    std::string glExtensions;
    bool hasGLExtensions = false;
    int maxDirLightInShader = 1;
    int maxPointLightInShader = 1;
    int maxSpotLightInShader = 1;
    ValueMap valueDict;
};

}  // namespace zcore
