#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "Foundation/Core/Vec4.h"
#include "Items/NodeOrbControl.h"
#include "Screens/ZPMultiTouchInformation.h"
#include "Screens/ZPScreen.h"
#include "Widgets/NodeCollectionViewerDelegate.h"

class ItemSkinValue;
class KaloContest;
class NodeCollectionViewer;
class NodeSlider;
class NodeTouch;
class ZPActionController;
class ZPItem;
class ZPNodeController;
class ZPOpenGLTransformation;
class ZPTextureGroupSkinner;
class ZoneSkinValue;
class ZoomViewer;

// One entry of the material browser: a colour swatch, a metal or a pattern.
struct SwatchItem {
    std::string key;   // object key of a metal or pattern
    std::string name;  // display name
    zcore::Vec4 color{0.0f, 0.0f, 0.0f, 0.0f};
    int rarity = 0;    // of a metal
    bool isLocked = false;
};

// What the material browser shows, or is preparing to show.
struct MaterialPanel {
    std::vector<std::shared_ptr<SwatchItem>> items;
    std::string query;  // category or search text
    int tab = 0;
    int panelType = 1;  // 1 colours, 2 patterns, 3 metals
};

// The paint tab of the customise hub: the gun as a full-screen preview repainted live (its own
// node tree and camera behind the layout), the orb that holds the brush, the sliders, the
// material browser, the paint/eraser/dropper tools and the magnifier. Registered as
// "SkinEditorScreen" and kept for the process; modal at layer 20.1. Main thread only.
//
// Files: SkinEditorScreen.cpp (life cycle, activities, swatches, lights),
// SkinEditorOrb.cpp (orb, sliders, colours, gestures), SkinEditorPainting.cpp (touches and the
// zone read-back); the browser and pattern members below live in the browser's own files.
class SkinEditorScreen : public ZPScreen,
                         public MultiTouchDelegate,
                         public OrbDelegate,
                         public NodeCollectionViewerDelegate {
public:
    enum PaintMode : int { Paint = 1, Eraser = 2, EyeDropper = 3 };

    static constexpr const char* kLayout = "KaloMenu+V3_SkinEditorScreen";
    static constexpr const char* kPreviewType = "FullScreenSkinning";
    static constexpr const char* kPreviewTag = "FullSceen";
    static constexpr const char* kDefaultColorKey = "Skin_Orb_Default_Color";
    // Seconds that must pass between two taken panel switches.
    static constexpr float kPanelDebounce = 0.7f;

    SkinEditorScreen();
    ~SkinEditorScreen() override;

    static SkinEditorScreen* screen();

    // ---- called by the hub ----
    // Sets the gun and contest and shows the screen; non-empty options merge into screenData.
    static void showForItem(std::shared_ptr<ZPItem> item, std::shared_ptr<KaloContest> contest,
                            nlohmann::json options);
    // The gun with the edited skin written into its tree (illegal skin data removed).
    std::shared_ptr<ZPItem> getSkinnedItem();
    // An undo/redo state; ignored until the preview's skinner exists.
    void setEditedSkin(std::shared_ptr<ItemSkinValue> skin);

    // ---- ZPScreen ----
    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;
    void start() override;
    void stop() override;
    void didLoadAll() override;
    void unloadAll() override;
    void advanceByTime(float seconds) override;
    void render() override;
    bool touchBegin(float x, float y, long touchId) override;
    bool touchEnd(float x, float y) override;
    bool touchMove(float x, float y) override;
    bool touchCancelled(float x, float y) override;

    // ---- MultiTouchDelegate: pattern scale and turn (SkinEditorOrb.cpp) ----
    bool multiTouchBegan(std::unordered_map<int, zcore::Vec2> touches) override;
    void multiTouchUpdated(ZPMultiTouchInformation& information) override;

    // ---- OrbDelegate (SkinEditorOrb.cpp) ----
    void orbSelectionChanged(std::shared_ptr<ZoneSkinValue> selectedSkin,
                             const std::vector<std::string>& zonePath) override;
    void orbBecameActive() override;
    void orbBecameInactive() override;

    // ---- screen operations (SkinEditorScreen.cpp) ----
    // Fills pendingPanel with the greys, the file's colours and the generated palette.
    void buildSwatchPanel();
    void setPaintMode(int mode);
    void addLights();
    // Runs a layout action by name; false (nothing run) without an action controller.
    bool runLayoutAction(const std::string& actionName);
    // The layout's action controller, or null.
    std::shared_ptr<ZPActionController> layoutActions() const;
    // Pixels per millimetre of the preview's camera (1 before it exists).
    float previewPixelsPerMillimetre() const;

    // ---- orb and colours (SkinEditorOrb.cpp) ----
    void setOrbColor(zcore::Vec4 colour, float gloss);
    void selectColor(zcore::Vec4 colour);
    void selectMetalWithKey(const std::string& key);
    void showCustomColor();
    void hideCustomColor();
    void refreshOrbState();
    void applyDefaultColor();
    // The stored default paint [r, g, b, a, gloss], or the built-in one.
    static std::vector<float> storedDefaultColor();

    // ---- painting (SkinEditorPainting.cpp) ----
    void updateTouchPoint(float x, float y);
    // Applies the tool to the zones in the square around a frame-buffer point (origin bottom
    // left); true when editedSkin changed.
    bool paintAtScreenPoint(int mode, int x, int y, float radius);
    // The frame-buffer point of the stored touch.
    void storedTouchPixel(int& x, int& y) const;
    // Pushes the skinned gun onto the hub's history.
    void pushPaintEdit();

    // ======== material browser and patterns: implemented in the browser's own files ========
    void showPanel(int panelType, int tab);
    void setColorTab(int tab);
    void setPatternTab(int tab);
    void loadFavoriteColors();
    void loadActiveColors();
    void loadPatterns();
    void loadFavoritePatterns();
    void searchPatterns(const std::string& text);
    void loadOwnedPatterns();
    void loadPatternCategory(const std::string& category);
    void loadMetals();
    std::vector<std::string> getPatternCategories();
    void clearFavoriteButton();
    void setFavoriteButton(int kind, int index);
    void toggleFavorite();
    // NodeCollectionViewerDelegate
    void itemWasTapped(int flatIndex, int section, int indexInSection, NodeCollectionViewer* viewer) override;
    void populateCellWithItem(int flatIndex, int section, int indexInSection, std::string cellType,
                              NodeVector& nodes, NodeCollectionViewer* viewer) override;
    void getCollectionDetails(std::vector<NodeCollectionSection>& sections, NodeNameLists& cellNodeNames,
                              NodeNameLists& titleNodeNames, NodeCollectionViewer* viewer) override;
    void createCell(NodeVector& nodes, std::string cellType, NodeCollectionViewer* viewer) override;
    // Patterns
    void patternButtonTappedWithKey(const std::string& key);
    void patternFavoriteTappedWithIndex(int index);
    // The pattern's zone skin with its default colours; null without "DefaultColors".
    std::shared_ptr<ZoneSkinValue> makeDefaultPatternSkin(const std::string& key);
    void randomizeColors();
    // ======== end of the browser's block ========

    // ---- members, in order ----
    std::shared_ptr<ZPNodeController> skinNodeController;
    std::shared_ptr<ZPOpenGLTransformation> skinTransformation;
    std::shared_ptr<NodeOrbControl> skinOrb;
    // Touch-enabled exactly while the orb is active, so a tap beside the orb closes it.
    std::shared_ptr<NodeTouch> backgroundTouch;
    std::shared_ptr<NodeBase> foregroundTouch;
    bool patternsUnlockedWithVideos = false;
    MaterialPanel currentPanel;
    // What the loaders build; copied into currentPanel when the selector rebuilds.
    MaterialPanel pendingPanel;
    float touchStartX = 0.0f;
    float touchStartY = 0.0f;
    float touchU = 0.0f;
    float touchV = 0.0f;
    float touchX = 0.0f;
    float touchY = 0.0f;
    bool touchTakenByNode = false;
    bool isStrokePainting = false;
    nlohmann::json paintColors;
    std::shared_ptr<ZPTextureGroupSkinner> skinner;
    std::shared_ptr<ZoomViewer> zoomViewer;
    std::string textureGroupName;
    std::shared_ptr<ItemSkinValue> editedSkin;
    std::unordered_map<std::string, std::string> zoneIndexToItemPath;
    std::shared_ptr<NodeSlider> glossSlider;
    std::shared_ptr<NodeSlider> arcGlossSlider;
    std::shared_ptr<NodeSlider> transparencySlider;
    std::shared_ptr<NodeCollectionViewer> scrollSelector;
    int favoriteButtonKind = 0;
    int favoriteIndex = -1;
    bool hasUnpushedPaint = false;
    std::shared_ptr<ZPItem> item;
    std::shared_ptr<KaloContest> contest;
    int paintMode = 0;
    int colorTab = 0;
    int patternTab = 0;

private:
    // Panel switches: true when taken (the first one always is).
    static bool takePanelActivity();
    void requestPreview();
    void previewBuilt();
};
