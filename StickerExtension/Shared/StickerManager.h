#pragma once

#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#if ZP_STICKER_EXTENSION
struct ExtensionSticker;
#endif

// The sticker store both deliverables share: the game adds the player's own stickers, the
// extension lists them after its stock stickers, grouped by filter. The two processes meet only
// in the app group's "UserStickers" folder (images and the index "UserStickers.json") and one
// settings flag; every file access goes through the app group's coordinator.
//
// One instance per process, main thread only. StickerData is empty until setupStickers, which
// rebuilds it from the stock list and the index each time.
class StickerManager {
public:
    static StickerManager& sharedStickerManager();

    // clearData, then the stock list "StockStickers", then the index "UserStickers".
    void setupStickers();
    // StickerData holds only "All" → [].
    void clearData();
    // Reads <bundle>/<name>.json. A missing or unusable list leaves an empty store, defaultFilter
    // "All" (one log line). A key without a member is left out of the filter pairs.
    void loadStockStickersJSON(const std::string& name, nlohmann::json& map);
    // Reads the index into map["user_stickers_raw_data"] and puts each entry at the front of its
    // filter's array (when the map has one) and of "All": newest first.
    void loadUserStickersJSON(const std::string& name, nlohmann::json& map);
    // Copies the image into the user folder and appends its entry to the index, only once the
    // copy succeeded. An empty name is stored as "user". True once the image and its entry are
    // both saved; every failure is logged.
    bool addUserSticker(const std::string& imagePath, const std::string& name, const std::string& type);
    // Writes {"user_stickers_raw_data": ...} of the map as <name>.json (atomically).
    void saveUserStickersDictionary(const nlohmann::json& map, const std::string& name);
    // <container>/UserStickers, made (0700) when missing; "" without a container.
    std::string getURLPathToUserStickersFolder();
    // Logs the folders below the given one (a diagnostic).
    void displayContentsOf(const std::string& folder);

    // The key's array in StickerData; null when there is none.
    const nlohmann::json* getStickerInfoForType(const std::string& key) const;
    // 0 for a key StickerData lacks.
    std::size_t getNumStickersOfType(const std::string& key) const;

#if ZP_STICKER_EXTENSION
    // Makes a sticker object from an image file and its description; null when the file is no
    // acceptable image. Owned by whoever installs it (the extension's host).
    using StickerMaker =
        std::function<const ExtensionSticker*(const std::string& path, const std::string& description)>;
    void setStickerMaker(StickerMaker maker) { stickerMaker = std::move(maker); }
    // Null for an index outside the key's array (logged).
    const ExtensionSticker* getStickerOfType(const std::string& key, std::size_t index);
    // Null (logged) for no entry, an unsafe "file_name" or an image the maker refuses.
    const ExtensionSticker* makeStickerWithDict(const nlohmann::json* entry);
    // The earliest user sticker, else the third "Other" sticker; null when neither exists.
    const ExtensionSticker* getLastUserSticker();
#endif

    // "StickerSendOccurred" of the shared settings; false when never set.
    bool hasSentSticker() const;

    const std::string& defaultFilter() const { return defaultFilterKey; }
    void setDefaultFilter(const std::string& key) { defaultFilterKey = key; }
    // The filter keys and their headers as pairs: filterTitles()[i] is shown as filterHeaders()[i].
    const std::vector<std::string>& filterTitles() const { return titles; }
    void setFilterTitles(std::vector<std::string> keys) { titles = std::move(keys); }
    const std::vector<std::string>& filterHeaders() const { return headers; }
    void setFilterHeaders(std::vector<std::string> texts) { headers = std::move(texts); }

    // The extension's bundle folder, where the stock list and stock images are.
    void setBundlePath(const std::string& path) { bundlePath = path; }
    const std::string& getBundlePath() const { return bundlePath; }
    // The moment a new sticker's file name carries; the system clock unless replaced.
    void setClock(std::function<std::time_t()> now) { clock = std::move(now); }

    const nlohmann::json& stickerData() const { return StickerData; }

private:
    StickerManager();

    // Map of filter key → array of entries; always holds "All".
    nlohmann::json StickerData;
    std::string defaultFilterKey;
    std::vector<std::string> titles;
    std::vector<std::string> headers;
    std::string bundlePath;
    std::function<std::time_t()> clock;
#if ZP_STICKER_EXTENSION
    StickerMaker stickerMaker;
#endif
};
