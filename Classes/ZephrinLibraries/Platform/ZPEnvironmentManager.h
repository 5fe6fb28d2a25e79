#pragma once

#include <memory>
#include <mutex>
#include <string>

#include <nlohmann/json_fwd.hpp>

// The levels of the environment store, searched in this order. Callers may pass the plain
// numbers; any other number is not a level.
enum ZPEnvironmentManagerDataLevel : int {
    SplitTest = 1,   // depends on the player's split-test group; never saved
    Persistent = 2,  // kept between runs by saveEnvironment
    Temporary = 3,   // this process only
};

// The process-wide settings store: named JSON values at three levels. A lookup takes the
// first level holding the key. Every operation is safe to call from any thread.
class ZPEnvironmentManager {
public:
    // The one instance, made on first use and never destroyed.
    static ZPEnvironmentManager* sharedManager();

    // Level 2 from the saved file (empty when it is missing or damaged), levels 1 and 3 empty.
    // Tests make their own instances to stand for a later launch.
    ZPEnvironmentManager();
    ~ZPEnvironmentManager();
    ZPEnvironmentManager(const ZPEnvironmentManager&) = delete;
    ZPEnvironmentManager& operator=(const ZPEnvironmentManager&) = delete;

    bool doesDataExistForKey(std::string key) const;
    // A copy of the first value found in levels 1, 2, 3, or the JSON string "" (not null).
    nlohmann::json getDataForKey(std::string key) const;
    // The checked read: the value found first when it reads as a T (ZPJSONValue::as says what
    // counts), else fallback. A missing key answers fallback quietly; a value of another type
    // answers fallback and logs one line, the first time that key is read so. Provided for
    // bool, int, int64_t, float, double and std::string.
    template <typename T>
    T getValueForKey(const std::string& key, T fallback) const;

    // Stores the value under the key at that level, replacing what was there; false (and
    // nothing stored) for a number that is not a level. Nothing is saved. Provided for int,
    // float, double, bool, std::string, const char* and nlohmann::json.
    template <typename T>
    bool setData(T value, std::string key, int level);

    // The value found first, plus one (1 when it is missing or not a number), stored as a
    // floating-point number at the given level; returns the new count as an int.
    int incrementCountForKey(std::string key, int level);

    // Erases the key from that level only; false for a number that is not a level.
    bool removeDataForKey(std::string key, int level);
    // Erases the key from every level.
    void removeAllDataForKey(std::string key);
    // Drops every split-test value at once.
    void resetSplitTestData();

    // Writes level 2 to its checksummed file. On failure the error is logged, the values in
    // memory and the earlier file stay as they were, and the result is false.
    bool saveEnvironment();
    // Empties level 2 and saves at once; false when the save failed.
    bool debugWipePersistentStore();

    // The checksummed dictionary key of level 2.
    static constexpr const char* kPersistentStoreKey = "Persistent_data_store";

private:
    struct Levels;

    // Both expect mutex_ to be held.
    bool store(nlohmann::json&& value, const std::string& key, int level);
    bool saveLocked();

    mutable std::mutex mutex_;
    std::unique_ptr<Levels> levels_;
};
