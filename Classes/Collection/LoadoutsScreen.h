#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "ObjectStore/ZPRow.h"
#include "Screens/ZPScreen.h"

class NodeBase;
class NodeWebImage;
class ZPItem;

// The saved designs (loadouts) of one owned gun, one row per loadout number with the design's
// preview, its name and a button. Select mode (from the gun card) picks the active loadout and
// renames loadouts on the server; save mode (from the contests) stores a design given from
// elsewhere into the tapped row and tells its caller through the callback and loadoutIndex.
// Registered as "LoadoutsScreen"; modal, covers the screens below, unloaded when stopped.
// Main thread only.
class LoadoutsScreen : public ZPScreen {
public:
    enum Mode : int { Select = 0, Save = 1 };

    static constexpr const char* kLayout = "KaloMenu+LoadoutsScreen";
    static constexpr const char* kPreviewChanged = "PreviewChanged";
    static constexpr const char* kFirstSaveKey = "FIRST_LOADOUT_SAVE_KEY";

    LoadoutsScreen();
    ~LoadoutsScreen() override;

    static LoadoutsScreen* screen();

    void showToSelectLoadout(std::string gunKey);
    // With saveOnly the callback must not be empty. The callback hears "" after a save, or
    // {"error": text} when the card refused the loadout number (loadoutIndex stays -1).
    void showToSaveItem(std::string gunKey, std::shared_ptr<ZPItem> item, bool saveOnly,
                        std::function<void(nlohmann::json)> callback);

    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;
    void stop() override;
    void didLoadAll() override;
    void unloadAll() override;

    void buildLoadoutList();
    void addLoadoutRow(int n, const ZPRow& row, float y, float h);
    void selectLoadoutWithIndex(int n);
    void saveToLoadoutWithIndex(int n);
    void showNameInputForLoadout(int n);
    float getLoadoutRowHeight();

    // The stored rows of the gun's loadouts by number; a later row with the same number wins.
    // Only rows whose key is exactly the gun key, "--" and a decimal number count.
    static std::map<int, ZPRow> readLoadoutRows(const std::string& gunKey);

    // The row's preview: a generated "StoreCard" picture of a changed design, else the
    // server's factory picture of the gun.
    static void generatePreviewWithLoadout(std::shared_ptr<ZPItem> item, std::string tag,
                                           std::shared_ptr<NodeBase> parent, nlohmann::json& nodeData);
    static std::shared_ptr<NodeWebImage> addFactoryPreviewImage(std::string gunKey, int version,
                                                                std::shared_ptr<NodeBase> parent,
                                                                const nlohmann::json& nodeData);

    std::string cardKey;
    std::shared_ptr<NodeBase> titleLabel;
    std::shared_ptr<NodeBase> backButton;
    std::shared_ptr<NodeBase> scrollBox;
    int loadoutIndex = -1;
    bool saveOnly = false;
    bool loadoutSelected = false;
    std::function<void(nlohmann::json)> saveCallback;
    std::shared_ptr<ZPItem> itemToSave;
    Mode mode = Select;
};
