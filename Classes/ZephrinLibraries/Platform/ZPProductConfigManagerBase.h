#pragma once

#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Platform/ZPLifecycleManagerSystem.h"
#include "Platform/ZPProductHook.h"

// The game's remote configuration. It is also a lifecycle system: the game places it first
// in the systems list so the configuration is loaded before the other systems start.
class ZPProductConfigManagerBase : public ZPLifecycleManagerSystem, public ZPProductHook<ZPProductConfigManagerBase> {
public:
    virtual std::string getSplitTestName() { return {}; }
    // Key 0: the version configuration of start-up; keys 2 and 3: the tutorial's sections.
    virtual nlohmann::json getConfiguration(int key) = 0;
    // Which bit of an object's "productTarget" mask this product is.
    virtual int getProductTargetIndex() = 0;
    // The resource IDs whose packages start-up installs before the finish blocks run.
    virtual std::vector<std::string> getScreenResourceOverrideIDs() { return {}; }
    // A non-empty result replaces the named screen's own layout resource ID.
    virtual std::string getScreenResourceOverride(std::string screenName)
    {
        (void)screenName;
        return {};
    }

protected:
    ZPProductConfigManagerBase() = default;
    ZPProductConfigManagerBase(const ZPProductConfigManagerBase&) = default;
    ZPProductConfigManagerBase& operator=(const ZPProductConfigManagerBase&) = default;
    ~ZPProductConfigManagerBase() = default;
};
