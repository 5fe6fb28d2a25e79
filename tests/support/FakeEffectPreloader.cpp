/*
 * Appends resource IDs to two lists, repeats included; install() registers the same shared object
 * it returns, so a test can read what was asked.
 */
#include "FakeEffectPreloader.h"

namespace zptest {

void FakeEffectPreloader::loadEffectWithResourceID(const std::string& resourceID)
{
    loaded.push_back(resourceID);
}

void FakeEffectPreloader::removeEffectWithResourceID(const std::string& resourceID)
{
    removed.push_back(resourceID);
}

std::shared_ptr<FakeEffectPreloader> FakeEffectPreloader::install()
{
    auto fake = std::make_shared<FakeEffectPreloader>();
    ZPEffectPreloader::registerPreloader(fake);
    return fake;
}

}  // namespace zptest
