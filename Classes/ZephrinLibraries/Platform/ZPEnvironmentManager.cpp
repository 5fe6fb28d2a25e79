#include "Platform/ZPEnvironmentManager.h"

#include <climits>
#include <cstdint>
#include <exception>
#include <optional>
#include <set>
#include <utility>

#include <nlohmann/json.hpp>

#include "Foundation/ZPJSONValue.h"
#include "Foundation/ZPMessages.h"
#include "Foundation/ZPSecureDictionary.h"

struct ZPEnvironmentManager::Levels {
    // Index 0 is level 1. Level 1 is null after a reset.
    nlohmann::json level[3];
    // Keys whose wrongly typed value was logged: a setting read every frame logs once.
    std::set<std::string> reportedWrongType;

    static bool isLevel(int number) { return number >= SplitTest && number <= Temporary; }

    nlohmann::json& at(int number) { return level[number - 1]; }

    const nlohmann::json* find(const std::string& key) const
    {
        for (const nlohmann::json& values : level) {
            if (!values.is_object())
                continue;
            const auto found = values.find(key);
            if (found != values.end())
                return &*found;
        }
        return nullptr;
    }

    void erase(int number, const std::string& key)
    {
        nlohmann::json& values = at(number);
        if (values.is_object())
            values.erase(key);
    }
};

ZPEnvironmentManager* ZPEnvironmentManager::sharedManager()
{
    static ZPEnvironmentManager* const instance = new ZPEnvironmentManager();
    return instance;
}

ZPEnvironmentManager::ZPEnvironmentManager() : levels_(std::make_unique<Levels>())
{
    levels_->at(SplitTest) = nlohmann::json::object();
    nlohmann::json saved = ZPSecureDictionary::LoadSecureDictionaryWithKey(kPersistentStoreKey);
    // A file holding anything but an object would make every later write to level 2 fail.
    levels_->at(Persistent) = saved.is_object() ? std::move(saved) : nlohmann::json::object();
    levels_->at(Temporary) = nlohmann::json::object();
}

ZPEnvironmentManager::~ZPEnvironmentManager() = default;

bool ZPEnvironmentManager::doesDataExistForKey(std::string key) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return levels_->find(key) != nullptr;
}

nlohmann::json ZPEnvironmentManager::getDataForKey(std::string key) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    const nlohmann::json* found = levels_->find(key);
    return found != nullptr ? *found : nlohmann::json("");
}

template <typename T>
T ZPEnvironmentManager::getValueForKey(const std::string& key, T fallback) const
{
    std::string kind;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const nlohmann::json* found = levels_->find(key);
        if (found == nullptr)
            return fallback;
        std::optional<T> value = ZPJSONValue::as<T>(*found);
        if (value)
            return std::move(*value);
        if (!levels_->reportedWrongType.insert(key).second)
            return fallback;
        kind = ZPJSONValue::kindOf(*found);
    }
    ZPLogMessage("ZPEnvironmentManager getValueForKey: \"" + key + "\" holds " + kind + ", not " +
                 ZPJSONValue::wantedKind<T>() + "; the default is used");
    return fallback;
}

template bool ZPEnvironmentManager::getValueForKey<bool>(const std::string&, bool) const;
template int ZPEnvironmentManager::getValueForKey<int>(const std::string&, int) const;
template std::int64_t ZPEnvironmentManager::getValueForKey<std::int64_t>(const std::string&, std::int64_t) const;
template float ZPEnvironmentManager::getValueForKey<float>(const std::string&, float) const;
template double ZPEnvironmentManager::getValueForKey<double>(const std::string&, double) const;
template std::string ZPEnvironmentManager::getValueForKey<std::string>(const std::string&, std::string) const;

bool ZPEnvironmentManager::store(nlohmann::json&& value, const std::string& key, int level)
{
    if (!Levels::isLevel(level))
        return false;
    nlohmann::json& values = levels_->at(level);
    if (!values.is_object())
        values = nlohmann::json::object();
    values[key] = std::move(value);
    return true;
}

namespace {

template <typename T>
nlohmann::json toJson(T&& value)
{
    return nlohmann::json(std::forward<T>(value));
}

// A null text would be undefined behaviour in the JSON constructor.
nlohmann::json toJson(const char* text)
{
    return nlohmann::json(text != nullptr ? text : "");
}

}  // namespace

template <typename T>
bool ZPEnvironmentManager::setData(T value, std::string key, int level)
{
    nlohmann::json converted = toJson(std::move(value));
    std::lock_guard<std::mutex> lock(mutex_);
    return store(std::move(converted), key, level);
}

template bool ZPEnvironmentManager::setData<int>(int, std::string, int);
template bool ZPEnvironmentManager::setData<float>(float, std::string, int);
template bool ZPEnvironmentManager::setData<double>(double, std::string, int);
template bool ZPEnvironmentManager::setData<bool>(bool, std::string, int);
template bool ZPEnvironmentManager::setData<std::string>(std::string, std::string, int);
template bool ZPEnvironmentManager::setData<const char*>(const char*, std::string, int);
template bool ZPEnvironmentManager::setData<nlohmann::json>(nlohmann::json, std::string, int);

int ZPEnvironmentManager::incrementCountForKey(std::string key, int level)
{
    // One lock for the read and the write, so two threads counting never lose a step.
    std::lock_guard<std::mutex> lock(mutex_);
    const nlohmann::json* current = levels_->find(key);
    double count = 1.0;
    if (current != nullptr && current->is_number())
        count = current->get<double>() + 1.0;
    store(nlohmann::json(count), key, level);
    if (count >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (count <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(count);
}

bool ZPEnvironmentManager::removeDataForKey(std::string key, int level)
{
    if (!Levels::isLevel(level))
        return false;
    std::lock_guard<std::mutex> lock(mutex_);
    levels_->erase(level, key);
    return true;
}

void ZPEnvironmentManager::removeAllDataForKey(std::string key)
{
    std::lock_guard<std::mutex> lock(mutex_);
    levels_->erase(Persistent, key);
    levels_->erase(Temporary, key);
    levels_->erase(SplitTest, key);
}

void ZPEnvironmentManager::resetSplitTestData()
{
    std::lock_guard<std::mutex> lock(mutex_);
    levels_->at(SplitTest) = nullptr;
}

bool ZPEnvironmentManager::saveEnvironment()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return saveLocked();
}

bool ZPEnvironmentManager::saveLocked()
{
    try {
        ZPSecureDictionary::SaveSecureDictionaryWithKey(kPersistentStoreKey, levels_->at(Persistent));
        return true;
    } catch (const std::exception& error) {
        // Going to the background saves every time: a full disk must not end the game.
        // The values stay in memory and the next save tries again.
        ZPLogMessage(std::string("ZPEnvironmentManager: could not save the environment: ") + error.what());
        return false;
    }
}

bool ZPEnvironmentManager::debugWipePersistentStore()
{
    std::lock_guard<std::mutex> lock(mutex_);
    levels_->at(Persistent) = nlohmann::json::object();
    return saveLocked();
}
