#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class ZPItem;

// The undo and redo history of one item being customised: up to 100 snapshots, each with
// the kind of edit that produced it. Snapshots are copies made through the item's JSON, and
// what undo, redo and getTopItem return are copies again, so editing them never rewrites
// the history.
class ZPItemEditStack {
public:
    enum EditType : int32_t {
        Skin = 0,
        Attachment = 1,
        Sticker = 2,
    };

    static constexpr std::size_t kMaxSnapshots = 100;

    ZPItemEditStack();

    void reset();
    // A push without an item changes nothing.
    void pushItem(const std::shared_ptr<ZPItem>& item, EditType type);
    bool canUndo() const;
    std::shared_ptr<ZPItem> undo();
    bool canRedo() const;
    std::shared_ptr<ZPItem> redo();
    // The kind of edit that produced the current snapshot; Skin on an empty stack.
    EditType getChangeTypeOfLastAction();
    // The snapshot undo would return, without moving.
    std::shared_ptr<ZPItem> getTopItem() const;
    int32_t stackHeight() const;
    void logStack() const;

private:
    static std::shared_ptr<ZPItem> copyOf(const std::shared_ptr<ZPItem>& item);

    std::vector<std::shared_ptr<ZPItem>> states;
    std::vector<EditType> editTypes;
    int32_t height = -1;
};
