#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ClanEmblems/ClanEmblemsSetup.h"
#include "ClanEmblems/NodeEmblem.h"
#include "Clans/ClanEmblemLinks.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "SceneGraph/ZPNodeFactory.h"
#include "TestFiles.h"

namespace clan_emblem_links_test {

template <class T>
std::shared_ptr<T> unloadedNode()
{
    return ZPNodeFactory::create<T>(nlohmann::json::object(), "Emblem",
                                    std::make_shared<ZPBaseResourceInfo>("KaloMenu+Test"), "", "", {});
}

}  // namespace clan_emblem_links_test

using clan_emblem_links_test::unloadedNode;

// The clan screens' emblem call: empty it says so and claims nothing about the node; filled by
// the emblems' set-up it sets an emblem node's keys and answers false for any other node.
TEST(ClanEmblemLinksTest, TheEmblemsSetUpSetsEmblemNodesAndTellsOtherNodesApart)
{
    const std::vector<std::string> keys = {"Backing_Round_0", "Icon_Star_1"};
    const auto emblem = unloadedNode<NodeEmblem>();
    const auto plain = unloadedNode<NodeBase>();

    clanEmblemLinks() = ClanEmblemLinks();
    bool answer = false;
    const std::string printed = zptest::capturedStdout([&] { answer = ClanEmblemCalls::setEmblemLayers(emblem, keys); });
    EXPECT_TRUE(answer);
    EXPECT_EQ(printed, "ClanEmblemLinks: no link is installed for the emblems; the emblem is not shown.\n");
    EXPECT_TRUE(emblem->getLayerKeys().empty());
    EXPECT_EQ(zptest::capturedStdout([] { ClanEmblemCalls::showClanStore(); }),
              "ClanEmblemLinks: no link is installed for the clan store; nothing happens.\n");

    ClanEmblemsSetup::install();
    EXPECT_TRUE(ClanEmblemCalls::setEmblemLayers(emblem, keys));
    EXPECT_EQ(emblem->getLayerKeys(), keys);
    EXPECT_FALSE(ClanEmblemCalls::setEmblemLayers(plain, keys));
    EXPECT_FALSE(ClanEmblemCalls::setEmblemLayers(nullptr, keys));
}
