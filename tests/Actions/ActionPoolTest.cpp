#include "ActionTestKit.h"

#include <set>
#include <thread>

#include "Actions/ActionPause.h"
#include "Actions/ZPActionPool.h"

namespace {

using namespace zptest;
using namespace zptest::actions;

// The blocks of one size class: handed out once each, taken back, handed out again, and kept
// only up to the cap; blocks too large for a class never stay.
TEST(ActionPoolTest, BlocksAreHandedOutOnceAndKeptUpToTheCap)
{
    const std::size_t before = ZPActionPool::keptBlocks(200);
    void* first = ZPActionPool::take(200);
    void* second = ZPActionPool::take(190);
    EXPECT_NE(first, second);
    ZPActionPool::give(first, 200);
    EXPECT_EQ(ZPActionPool::keptBlocks(200), before + 1);
    // A request of the same class gets the kept block back, and the class is empty again.
    void* again = ZPActionPool::take(199);
    EXPECT_EQ(again, first);
    EXPECT_EQ(ZPActionPool::keptBlocks(200), before);
    ZPActionPool::give(again, 199);
    ZPActionPool::give(second, 190);

    std::vector<void*> many;
    for (std::size_t i = 0; i < ZPActionPool::kMaxKeptPerClass + 10; ++i)
        many.push_back(ZPActionPool::take(1000));
    EXPECT_EQ(std::set<void*>(many.begin(), many.end()).size(), many.size());
    for (void* block : many)
        ZPActionPool::give(block, 1000);
    EXPECT_EQ(ZPActionPool::keptBlocks(1000), ZPActionPool::kMaxKeptPerClass);

    void* large = ZPActionPool::take(100000);
    ZPActionPool::give(large, 100000);
    EXPECT_EQ(ZPActionPool::keptBlocks(100000), 0u);
}

// Actions built in the blocks of freed ones: each live action has its own block, and one built
// where another lived reads its own description, with nothing left of the one before.
TEST_F(ActionTest, AnActionBuiltInAFreedBlockIsFreshAndNoBlockServesTwoLiveActions)
{
    addNode("Lamp");
    std::vector<std::shared_ptr<ZPAction>> old;
    for (int i = 0; i < 40; ++i) {
        old.push_back(build(R"({"ActionType":"Pause","Duration":2,"ActionName":"Old","Group":"G",
                                "Reverse":true,"TargetNode":"@Lamp","Fork":true})"));
        ASSERT_NE(old.back(), nullptr);
        old.back()->setRunning(true);
        old.back()->setCurrentTime(1.5f);
    }
    // Every other one is freed.
    std::set<const ZPAction*> freed;
    std::vector<std::shared_ptr<ZPAction>> kept;
    for (std::size_t i = 0; i < old.size(); ++i) {
        if (i % 2)
            kept.push_back(old[i]);
        else
            freed.insert(old[i].get());
    }
    std::set<std::string> oldIDs;
    for (const auto& action : old)
        oldIDs.insert(action->getActionID());
    old.clear();

    std::set<const ZPAction*> live;
    for (const auto& action : kept)
        live.insert(action.get());
    std::size_t reused = 0;
    std::vector<std::shared_ptr<ZPAction>> fresh;
    for (int i = 0; i < 40; ++i) {
        fresh.push_back(build(R"({"ActionType":"Pause","Duration":0.5})"));
        const std::shared_ptr<ZPAction>& action = fresh.back();
        ASSERT_NE(action, nullptr);
        SCOPED_TRACE(i);
        EXPECT_TRUE(live.insert(action.get()).second) << "a block handed to two live actions";
        reused += freed.count(action.get());
        EXPECT_EQ(action->getType(), "ActionPause");
        EXPECT_EQ(oldIDs.count(action->getActionID()), 0u);
        EXPECT_FLOAT_EQ(action->getDuration(), 0.5f);
        EXPECT_FLOAT_EQ(action->getCurrentTime(), 0.0f);
        EXPECT_EQ(action->getActionName(), "");
        EXPECT_EQ(action->getGroup(), "");
        EXPECT_FALSE(action->getReverse());
        EXPECT_FALSE(action->getForked());
        EXPECT_FALSE(action->getRunning());
        EXPECT_TRUE(action->getTargetNode().expired());
        EXPECT_TRUE(action->getParent().expired());
    }
    // The freed blocks were used again, or this test proves nothing about them.
    EXPECT_EQ(reused, freed.size());
    for (const auto& action : kept) {
        EXPECT_EQ(action->getActionName(), "Old");
        EXPECT_FLOAT_EQ(action->getCurrentTime(), 1.5f);
    }
}

// Actions built on one thread and released on another, also after the first thread has ended.
TEST_F(ActionTest, ActionsOutliveTheThreadThatBuiltThemAndAreFreedElsewhere)
{
    std::vector<std::shared_ptr<ZPAction>> builtThere;
    std::thread builder([&] {
        for (int i = 0; i < 30; ++i)
            builtThere.push_back(build(R"({"ActionType":"Pause","Duration":1})"));
        // Some die on the building thread, before it ends.
        builtThere.resize(20);
    });
    builder.join();
    ASSERT_EQ(builtThere.size(), 20u);
    for (const auto& action : builtThere)
        ASSERT_NE(action, nullptr);
    std::vector<std::shared_ptr<ZPAction>> builtHere;
    std::thread releaser([moved = std::move(builtThere)]() mutable { moved.clear(); });
    releaser.join();
    for (int i = 0; i < 5; ++i)
        builtHere.push_back(build(R"({"ActionType":"Pause","Duration":1})"));
    std::set<const ZPAction*> distinct;
    for (const auto& action : builtHere)
        distinct.insert(action.get());
    EXPECT_EQ(distinct.size(), builtHere.size());
}

} // namespace
