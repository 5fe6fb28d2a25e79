#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "Screens/ZPMultiTouchInformation.h"
#include "Screens/ZPScreen.h"
#include "Cards/StickerSheetScreenDelegate.h"

class ItemSkinValue;
class StickerEditorGunView;
class StickerValue;
class ZPItem;
class ZPNodeController;
class ZPOpenGLTransformation;
class ZPTextureGroupSkinner;

// Editor 3 of the customise hub: the player puts stickers from the sticker sheets on the gun's
// skin, selects a placed one with a tap, drags it over the gun (also onto another skin zone),
// turns it with two fingers and removes it; at most seven stickers go on a gun. Works on the
// hub's own item and records every edit on the hub's history; the stickers become part of the
// skin the hub saves, so the editor sends nothing to the server. It is the sheets' delegate:
// the counts they show are the owned copies corrected by this customisation's edits.
//
// Registered as "StickerEditorScreen" and kept for the process; modal at layer 20.1, stays
// loaded while hidden. Main thread only.
//
// Invariants: workingSkin is set exactly while a sticker is selected; then selectedSticker is
// the last entry of workingSkin's list for selectedZone (the same object, so moving it edits
// workingSkin in place). baseSkin never holds the selected sticker; workingSkin is always a
// deep copy of baseSkin plus that sticker.
class StickerEditorScreen : public ZPScreen, public StickerSheetScreenDelegate, public MultiTouchDelegate {
public:
    static constexpr int kStickerLimit = 7;

    StickerEditorScreen();
    ~StickerEditorScreen() override;

    static StickerEditorScreen* screen();

    // Keeps item (the hub's current item, not a copy) and shows the editor.
    void showForSkin(std::shared_ptr<ZPItem> item);
    // item with every sticker written into its skin, the selected one included; item itself
    // (unchanged without a loaded skin, null after stop).
    std::shared_ptr<ZPItem> buildSkinWithStickers();
    // An undone or redone skin: ends the selection and shows skin. Nothing before the gun
    // view has loaded.
    void replaceSkinValue(std::shared_ptr<ItemSkinValue> skin);
    // Installs the sticker's package, then makes a new sticker with these values the selected
    // one (replacing a selected one without an undo step, else recording one). The completion
    // reads the members as they are then: after stop it places nothing.
    void placeNewStickerAt(const std::string& stickerKey, float x, float y, float rotation, uint32_t zone);

    // ---- StickerSheetScreenDelegate ----
    int getOwnedStickerCount(const std::string& stickerKey) override;
    void stickerWasTapped(const std::string& stickerKey) override;

    // ---- MultiTouchDelegate ----
    bool multiTouchBegan(std::unordered_map<int, zcore::Vec2> touches) override;
    void multiTouchUpdated(ZPMultiTouchInformation& information) override;

    // ---- ZPScreen ----
    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;
    void start() override;
    void stop() override;
    void didLoadAll() override;
    void unloadAll() override;
    void advanceByTime(float seconds) override;
    void render() override;
    bool touchBegin(float x, float y, long touchID) override;
    bool touchEnd(float x, float y) override;
    bool touchMove(float x, float y) override;
    bool touchCancelled(float x, float y) override;

    // ---- selection ----
    void commitSelection();
    void selectSticker(std::shared_ptr<StickerValue> sticker, uint32_t zone);
    void showSelectedSticker();
    // The entry at the 1-based position of skin's list for zone; null when there is none.
    static std::shared_ptr<StickerValue> stickerAt(const std::shared_ptr<ItemSkinValue>& skin, uint32_t zone,
                                                   int position);
    // As stickerAt, and takes the entry off the list.
    static std::shared_ptr<StickerValue> takeStickerAt(const std::shared_ptr<ItemSkinValue>& skin, uint32_t zone,
                                                       int position);
    void updateRemoveButton();
    void updateHelp();

    // The gun view and its picking; built with the layout.
    StickerEditorGunView& gunView() { return *view; }

    std::shared_ptr<ZPTextureGroupSkinner> skinner;
    std::string textureGroupName;
    std::shared_ptr<ItemSkinValue> baseSkin;
    std::shared_ptr<ItemSkinValue> workingSkin;
    std::shared_ptr<StickerValue> selectedSticker;
    uint32_t selectedZone = 0;
    bool touchChangedSkin = false;
    bool touchDown = false;
    zcore::Vec2 touchStart{0.0f, 0.0f};
    bool touchTakenByNode = false;
    bool touchIsDragging = false;
    bool touchBeganOnSticker = false;
    std::shared_ptr<ZPItem> item;
    std::shared_ptr<ZPNodeController> gunNodeController;
    std::shared_ptr<ZPOpenGLTransformation> gunTransform;

private:
    void addStickerTapped();
    void removeStickerTapped();
    // The skinner draws skin as its normal skin.
    void redrawSkin(const std::shared_ptr<ItemSkinValue>& skin);
    void gunViewLoaded();
    std::shared_ptr<StickerEditorScreen> self();

    std::unique_ptr<StickerEditorGunView> view;
    // Bumped by stop and every new load: a package install or gun load that completes after
    // them belongs to a view that is gone.
    uint64_t loadGeneration = 0;
};
