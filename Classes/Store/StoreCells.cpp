/*
 * Looks up a cell's nodes by position and turns a bad index or a wrong node type into a null
 * pointer, which the label setters test before writing.
 */
#include "Store/StoreCells.h"

#include "Product/ZPProductUserManager.h"
#include "Foundation/ZPMath.h"
#include "Widgets/NodeTextLabel.h"

std::shared_ptr<NodeBase> StoreCells::nodeAt(const NodeVector& nodes, std::size_t i)
{
    return i < nodes.size() ? nodes[i] : nullptr;
}

void StoreCells::setLabel(const NodeVector& nodes, std::size_t i, const std::string& text)
{
    if (auto label = typedAt<NodeTextLabel>(nodes, i))
        label->setText(text);
}

void StoreCells::showCurrencies(const std::shared_ptr<NodeTextLabel>& coins, const std::shared_ptr<NodeTextLabel>& rubies)
{
    // The two labels are tested apart, so a bar with just one of them still gets its number.
    const ZPProductUserManager* user = ZPProductUserManager::sharedManager();
    if (coins)
        coins->setText(ZPMath::numberToCommaSeperated(user->goldCoins));
    if (rubies)
        rubies->setText(ZPMath::numberToCommaSeperated(user->rubies));
}
