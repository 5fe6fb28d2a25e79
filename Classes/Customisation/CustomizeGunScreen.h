#pragma once

#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "Items/ZPItemEditStack.h"
#include "Screens/ZPScreen.h"

class ItemSkinValue;
class KaloContest;
class ZPItem;

// The editors that the hub reaches. Their setups fill the slots at launch; in a process that
// installs none an empty slot logs one line and does nothing.
struct CustomizeGunLinks {
    // Editor 2, the attachment editor. While showForItem is empty its tab keeps the skin editor.
    struct AttachmentEditor {
        std::function<void(std::shared_ptr<ZPItem> item, std::shared_ptr<KaloContest> contest,
                           const nlohmann::json& options)>
            showForItem;
        // Ends any move and checks that the gun still works; null (after its own prompt) when not.
        std::function<std::shared_ptr<ZPItem>()> getValidatedItem;
        // Its working item, unchecked.
        std::function<std::shared_ptr<ZPItem>()> getCurrentItem;
        std::function<void()> finishActiveMove;
        std::function<void(std::shared_ptr<ZPItem> item, std::function<void()> completion)> showZPItem;
        std::function<void()> hide;
        std::function<void()> unloadAll;
    } attachmentEditor;
    // Editor 3, the sticker editor. While showForSkin is empty its tab keeps the open editor.
    struct StickerEditor {
        std::function<void(std::shared_ptr<ZPItem> item, std::shared_ptr<KaloContest> contest)> showForSkin;
        // The placed stickers written into the item's tree.
        std::function<std::shared_ptr<ZPItem>()> buildSkinWithStickers;
        std::function<void(std::shared_ptr<ItemSkinValue> skin)> replaceSkinValue;
        std::function<void()> hide;
        std::function<void()> unloadAll;
    } stickerEditor;
};

// The hub of gun customisation: opened on one gun item by the gun card's paint button, the
// contest gun selection or the firing screen's developer button, it owns the working copy and
// its undo and redo history and switches between the skin, attachment and sticker editors that
// work on it. Accept and cancel hand the item to the opener's callbacks, which save or discard
// it and hide the hub; hiding unloads the hub and all three editors. Registered as
// "CustomizeGunScreen" on first use and kept for the life of the process. Main thread only.
class CustomizeGunScreen : public ZPScreen {
public:
    using ItemCallback = std::function<void(std::shared_ptr<ZPItem>)>;

    CustomizeGunScreen();

    static CustomizeGunScreen* screen();
    static CustomizeGunLinks& links();

    // Opens the hub on a deep copy of item. An item whose package row fails its signature
    // check goes back to cancelCallback as the very object given, with nothing shown or
    // changed; so does an opening without both callbacks (with an alert). options (null for
    // none) are merged into screenData; only "TestGun" is read. Returns the hub in every case.
    static CustomizeGunScreen* startCustomizeWithItem(std::shared_ptr<ZPItem> item, const std::string& acceptText,
                                                      std::shared_ptr<KaloContest> contest,
                                                      ItemCallback acceptCallback, ItemCallback cancelCallback,
                                                      const nlohmann::json& options);

    // An editor's finished edit: a copy goes on the history (redo entries above are dropped,
    // 100 states at most) and the undo and redo buttons follow.
    void pushEditWithItem(std::shared_ptr<ZPItem> item, ZPItemEditStack::EditType type);
    // The layout's container actions on "TopContainer"; nothing when the layout is not loaded.
    void showContainers();
    void hideContainers();
    // Brings the open editor in line with currentItem after an undo or redo of an edit of type.
    void processUndoRedo(ZPItemEditStack::EditType type);

    void showEditor(int editor);
    // Takes the open editor's item into currentItem; false (nothing taken) when the attachment
    // editor finds the gun not working or currentEditor is not 1..3.
    bool saveCurrentItem();
    void switchToEditor(int editor);
    void removeCurrentScreen();
    void acceptEdits();
    void cancelEdits();
    void undo();
    void redo();

    void start() override;
    void stop() override;
    void setPreDrawState() override;
    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;

    std::string acceptButtonText;
    std::shared_ptr<ZPItem> currentItem;
    // Never changed after opening: the sticker editor counts the stickers the gun had.
    std::shared_ptr<ZPItem> startingItem;
    std::shared_ptr<KaloContest> contest;
    // 1 skin editor, 2 attachment editor, 3 sticker editor.
    int currentEditor = 1;
    ZPItemEditStack editStack;
    ItemCallback acceptCallback;
    ItemCallback cancelCallback;

private:
    void colorTabs();
    void updateUndoRedoButtons();
    void runContainerActions(const char* first, const char* second);
    // The item the open editor holds, taken without any check (cancel).
    std::shared_ptr<ZPItem> openEditorItemUnchecked();
    void postPreviewChanged(const std::shared_ptr<ZPItem>& item);
    nlohmann::json editorOptions() const;
    bool isTestGun() const;
};
