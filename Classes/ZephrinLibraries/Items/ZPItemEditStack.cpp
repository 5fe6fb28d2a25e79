/*
 * Keeps undo history in two parallel vectors, states and editTypes, with height as the index of
 * the current snapshot and -1 when there is none. Pushing first drops everything above height, so
 * a new edit ends redo, while undo and redo only move height and copy out what it points at. The
 * two vectors must change length together.
 */
#include "Items/ZPItemEditStack.h"

#include "Foundation/ZPMessages.h"
#include "Items/ZPItem.h"

ZPItemEditStack::ZPItemEditStack() { reset(); }

void ZPItemEditStack::reset()
{
    states.clear();
    editTypes.clear();
    height = -1;
}

std::shared_ptr<ZPItem> ZPItemEditStack::copyOf(const std::shared_ptr<ZPItem>& item)
{
    if (!item)
        return nullptr;
    return std::make_shared<ZPItem>(item->flatten(true), nullptr);
}

void ZPItemEditStack::pushItem(const std::shared_ptr<ZPItem>& item, EditType type)
{
    if (!item)
        return;
    // With five snapshots and height 2, kept is 3: the two undone ones go and the new one lands at
    // index 3.
    const std::size_t kept = static_cast<std::size_t>(height + 1);
    if (states.size() > kept) {
        states.resize(kept);
        editTypes.resize(kept);
    }
    if (states.size() >= kMaxSnapshots) {
        states.erase(states.begin());
        editTypes.erase(editTypes.begin());
    }
    states.push_back(copyOf(item));
    editTypes.push_back(type);
    height = static_cast<int32_t>(states.size()) - 1;
}

bool ZPItemEditStack::canUndo() const { return height > 0; }

std::shared_ptr<ZPItem> ZPItemEditStack::undo()
{
    if (height < 1)
        return nullptr;
    --height;
    return copyOf(states[static_cast<std::size_t>(height)]);
}

// On an empty stack this compares 0 < 0.
bool ZPItemEditStack::canRedo() const { return static_cast<std::size_t>(height + 1) < states.size(); }

std::shared_ptr<ZPItem> ZPItemEditStack::redo()
{
    if (!canRedo())
        return nullptr;
    ++height;
    return copyOf(states[static_cast<std::size_t>(height)]);
}

ZPItemEditStack::EditType ZPItemEditStack::getChangeTypeOfLastAction()
{
    if (height < 0)
        return Skin;
    return editTypes[static_cast<std::size_t>(height)];
}

std::shared_ptr<ZPItem> ZPItemEditStack::getTopItem() const
{
    if (height < 1)
        return nullptr;
    return copyOf(states[static_cast<std::size_t>(height - 1)]);
}

int32_t ZPItemEditStack::stackHeight() const { return height; }

void ZPItemEditStack::logStack() const { ZPLogMessage("Implement If Needed:"); }
