#pragma once

#include <memory>
#include <string>
#include <vector>

#include "SceneGraph/ZPEffectPreloader.h"

namespace zptest {

// Records every preload and release in call order, for tests of the sound preloading of
// node controllers.
class FakeEffectPreloader : public ZPEffectPreloader {
public:
    void loadEffectWithResourceID(const std::string& resourceID) override;
    void removeEffectWithResourceID(const std::string& resourceID) override;

    std::vector<std::string> loaded;
    std::vector<std::string> removed;

    // A new fake, registered as the process's preloader.
    static std::shared_ptr<FakeEffectPreloader> install();
};

}  // namespace zptest
