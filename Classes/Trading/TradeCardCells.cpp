/*
 * Fills the nodes of a trade cell by their position and checks the JSON records of trades. The
 * label and image setters cast the node at an index and do nothing when it is missing or of
 * another type. The tint keeps each container's first colour in a map that the caller passes in
 * and must keep between calls.
 */
#include "Trading/TradeCardCells.h"

#include "Common/KaloStyleHelper.h"
#include "Networking/ZPIdentityManager.h"
#include "Networking/ZPUserObject.h"
#include "Widgets/NodeTextLabel.h"
#include "Widgets/NodeWebImage.h"

namespace trade_card_cells {

void setLabel(const NodeVector& nodes, size_t i, const std::string& text)
{
    if (auto label = std::dynamic_pointer_cast<NodeTextLabel>(nodeAt(nodes, i)))
        label->setText(text);
}

void setWebImage(const NodeVector& nodes, size_t i, const std::string& type, const std::string& key)
{
    if (auto image = std::dynamic_pointer_cast<NodeWebImage>(nodeAt(nodes, i)))
        image->swapToImage(type, key);
}

void setStars(const NodeVector& nodes, size_t first, int rating)
{
    std::vector<std::shared_ptr<NodeBase>> stars;
    for (size_t k = 0; k < 5; ++k)
        stars.push_back(nodeAt(nodes, first + k));
    setStarsToRating(stars, rating);
}

void tintClanMate(const NodeVector& nodes, size_t container, const std::string& name, const std::string& clanTag,
                  ContainerColours& colours)
{
    const std::shared_ptr<NodeBase> node = nodeAt(nodes, container);
    if (!node)
        return;
    // emplace stores a colour only on the first call for a node, so a cell reused after a grey
    // tint gets its own colour back.
    const zcore::Vec4 own = colours.emplace(node.get(), node->getColor()).first->second;
    const bool clanMate = !clanTag.empty() && name.compare(0, clanTag.size() + 1, "[" + clanTag) == 0;
    node->setColor(clanMate ? zcore::Vec4(0.6f, 0.6f, 0.6f, 1.0f) : own);
}

std::string wrongMembers(const nlohmann::json& record, const MemberKinds& kinds)
{
    if (!record.is_object())
        return "record";
    std::string wrong;
    for (auto it = record.begin(); it != record.end(); ++it) {
        const auto kind = kinds.find(it.key());
        if (kind == kinds.end())
            continue;
        // A kind of true asks for a string and false for a number; a null fails both, while an
        // absent member is not reported.
        if (kind->second ? it->is_string() : it->is_number())
            continue;
        wrong += (wrong.empty() ? "" : ", ") + it.key();
    }
    return wrong;
}

std::string currentUserID()
{
    const std::shared_ptr<ZPUserObject> user = ZPIdentityManager::sharedManager()->currentUser;
    return user ? user->UserID : std::string();
}

} // namespace trade_card_cells
