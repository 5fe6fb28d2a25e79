/*
 * Drives the shared notification manager with four recording consumers and checks who hears which
 * name, in what order and with which payload. The consumers write into one log owned by the
 * fixture, and emitAndCollect reduces an emit to the list of indices that heard it. The manager
 * outlives the single test, so a consumer unsubscribes itself when it is destroyed. The last test
 * changes the subscriptions from inside a delivery and compares that emit with the one after it.
 */
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/ZPNotificationManager.h"

namespace {

// One received notification. The payload is compared by address and is not read through.
struct Delivery {
    int consumer;
    std::string name;
    void* payload;

    // Compares member by member, which lets a test match a whole log against a list of expected
    // deliveries.
    bool operator==(const Delivery&) const = default;
};

// Records every delivery; runs its one-shot action on the first one it gets.
class RecordingConsumer final : public ZPNotificationConsumer {
public:
    RecordingConsumer(int index, std::vector<Delivery>* log) : index_(index), log_(log) {}
    // The manager is handed plain pointers, so a consumer destroyed without this call would still
    // be subscribed and be called at the next emit. It also makes destroying a consumer during a
    // delivery a way of leaving.
    ~RecordingConsumer() { ZPNotificationManager::sharedManager()->unsubscribeFromAllNotifications(this); }

    void receiveNotification(std::string name, void* payload) override
    {
        log_->push_back({index_, name, payload});
        if (action_) {
            // The action leaves the member before it runs. An action that emits the same name
            // comes back into this method, and with the action still in place it would call itself
            // without end.
            auto action = std::move(action_);
            // A moved-from std::function is in an unspecified state, so this assignment is what
            // makes the check above false on re-entry.
            action_ = nullptr;
            action();
        }
    }

    void setOneShotAction(std::function<void()> action) { action_ = std::move(action); }

private:
    int index_;
    // Borrowed from the fixture and shared by the consumers, so its order is the order of delivery
    // across all of them.
    std::vector<Delivery>* log_;
    std::function<void()> action_;
};

// Consumers live side by side in one array, so their address order is their index order.
class ZPNotificationManagerTest : public ::testing::Test {
public:
    static constexpr int kCount = 4;

    void SetUp() override
    {
        for (int i = 0; i < kCount; ++i)
            consumers_[i].emplace(i, &log_);
    }

    ZPNotificationManager* manager() { return ZPNotificationManager::sharedManager(); }
    // The slot must hold a consumer; after reset() it is empty until the next emplace.
    RecordingConsumer* consumer(int i) { return &*consumers_[i]; }

    // Indices of the consumers that received the next emit of the name.
    std::vector<int> emitAndCollect(const std::string& name)
    {
        // Clearing first limits the result to this emit, including emits that consumers start
        // while it runs.
        log_.clear();
        manager()->emitNotification(name, nullptr);
        std::vector<int> received;
        for (const Delivery& d : log_)
            received.push_back(d.consumer);
        return received;
    }

    // Declared before consumers_ and therefore destroyed after them, so the pointer they hold
    // stays valid for their whole life.
    std::vector<Delivery> log_;
    // An optional keeps its value inside the array, so a consumer can be destroyed and built again
    // at the same address.
    std::array<std::optional<RecordingConsumer>, kCount> consumers_;
};

TEST_F(ZPNotificationManagerTest, SharedManagerIsOneInstance)
{
    EXPECT_NE(manager(), nullptr);
    EXPECT_EQ(manager(), ZPNotificationManager::sharedManager());
}

TEST_F(ZPNotificationManagerTest, DeliversNameAndPayloadOnlyToThatNamesConsumers)
{
    int payload = 7;
    manager()->emitNotification("NobodyListens", &payload);
    EXPECT_TRUE(log_.empty());

    manager()->subscribeToNotification("CardsChanged", consumer(0));
    manager()->subscribeToNotification("GoldChanged", consumer(1));
    manager()->emitNotification("CardsChanged", &payload);
    manager()->emitNotification("NobodyListens", &payload);

    const std::vector<Delivery> expected = {{0, "CardsChanged", &payload}};
    EXPECT_EQ(log_, expected);
    EXPECT_EQ(payload, 7);
}

TEST_F(ZPNotificationManagerTest, SubscriptionsAreASetPerName)
{
    const std::string name = "SetPerName";
    manager()->subscribeToNotification(name, consumer(0));
    manager()->subscribeToNotification(name, consumer(0));
    manager()->subscribeToNotification(name, consumer(1));
    // Consumer 0 subscribed twice but is heard once: {0, 1} and not {0, 0, 1}.
    EXPECT_EQ(emitAndCollect(name), (std::vector<int>{0, 1}));

    // One unsubscribe removes a double subscription; removing an absent one changes nothing.
    manager()->unsubscribeToNotification(name, consumer(0));
    manager()->unsubscribeToNotification(name, consumer(2));
    manager()->unsubscribeToNotification("OtherName", consumer(1));
    EXPECT_EQ(emitAndCollect(name), (std::vector<int>{1}));

    // Taking out the last consumer and adding another checks that a name left without consumers
    // can be used again.
    manager()->unsubscribeToNotification(name, consumer(1));
    EXPECT_EQ(emitAndCollect(name), (std::vector<int>{}));
    manager()->subscribeToNotification(name, consumer(3));
    EXPECT_EQ(emitAndCollect(name), (std::vector<int>{3}));
}

TEST_F(ZPNotificationManagerTest, DeliversInAddressOrderWhateverTheSubscriptionOrder)
{
    const std::string name = "AddressOrder";
    // Index order equals address order in the array, so the result is 0, 1, 2, 3 although 3
    // subscribed first.
    for (int i : {3, 1, 0, 2})
        manager()->subscribeToNotification(name, consumer(i));
    EXPECT_EQ(emitAndCollect(name), (std::vector<int>{0, 1, 2, 3}));
}

TEST_F(ZPNotificationManagerTest, OneConsumerTellsNamesApartByTheNameArgument)
{
    manager()->subscribeToNotification("First", consumer(0));
    manager()->subscribeToNotification("Second", consumer(0));
    // The names are emitted in the reverse of the subscription order, so the log follows the emits
    // and not the subscriptions.
    manager()->emitNotification("Second", nullptr);
    manager()->emitNotification("First", nullptr);
    const std::vector<Delivery> expected = {{0, "Second", nullptr}, {0, "First", nullptr}};
    EXPECT_EQ(log_, expected);
}

TEST_F(ZPNotificationManagerTest, UnsubscribeFromAllLeavesOthersAlone)
{
    manager()->subscribeToNotification("A", consumer(0));
    manager()->subscribeToNotification("B", consumer(0));
    manager()->subscribeToNotification("A", consumer(1));

    manager()->unsubscribeFromAllNotifications(consumer(2));  // subscribed to nothing
    EXPECT_EQ(emitAndCollect("A"), (std::vector<int>{0, 1}));

    // Consumer 0 leaves both names in one call: "A" keeps consumer 1, and "B" is left with nobody.
    manager()->unsubscribeFromAllNotifications(consumer(0));
    EXPECT_EQ(emitAndCollect("A"), (std::vector<int>{1}));
    EXPECT_EQ(emitAndCollect("B"), (std::vector<int>{}));
}

TEST_F(ZPNotificationManagerTest, ChangesDuringDeliveryKeepTheWalkValid)
{
    // Consumers 0..2 are subscribed; the actor changes the set while it is being walked.
    // Removed consumers not yet reached are skipped; added ones hear from the next emit on.
    struct Case {
        const char* label;
        // Index of the consumer whose one-shot action makes the change; it must be one of the
        // subscribed 0 to 2, or the action would not run.
        int actor;
        std::function<void(ZPNotificationManagerTest&, const std::string&)> action;
        // Receivers of the emit in which the action runs; the field below holds those of the
        // following emit, when the action is used up.
        std::vector<int> during;
        std::vector<int> after;
    };
    const std::vector<Case> cases = {
        {"self unsubscribes", 0,
         [](ZPNotificationManagerTest& t, const std::string& n) { t.manager()->unsubscribeToNotification(n, t.consumer(0)); },
         {0, 1, 2}, {1, 2}},
        {"self leaves everything", 1,
         [](ZPNotificationManagerTest& t, const std::string&) { t.manager()->unsubscribeFromAllNotifications(t.consumer(1)); },
         {0, 1, 2}, {0, 2}},
        {"later consumer removed", 0,
         [](ZPNotificationManagerTest& t, const std::string& n) { t.manager()->unsubscribeToNotification(n, t.consumer(2)); },
         {0, 1}, {0, 1}},
        {"earlier consumer removed", 2,
         [](ZPNotificationManagerTest& t, const std::string& n) { t.manager()->unsubscribeToNotification(n, t.consumer(0)); },
         {0, 1, 2}, {1, 2}},
        {"all others removed", 0,
         [](ZPNotificationManagerTest& t, const std::string& n) {
             // The actor is consumer 0, first in address order, so neither of these two has been
             // reached yet and both are skipped.
             t.manager()->unsubscribeToNotification(n, t.consumer(1));
             t.manager()->unsubscribeToNotification(n, t.consumer(2));
         },
         {0}, {0}},
        {"new consumer added", 0,
         [](ZPNotificationManagerTest& t, const std::string& n) { t.manager()->subscribeToNotification(n, t.consumer(3)); },
         {0, 1, 2}, {0, 1, 2, 3}},
        {"later consumer destroyed", 1,
         [](ZPNotificationManagerTest& t, const std::string&) { t.consumers_[2].reset(); },
         {0, 1}, {0, 1}},
        {"many new names rehash the registry", 0,
         [](ZPNotificationManagerTest& t, const std::string& n) {
             // None of the 500 names equals n, so the deliveries for n stay as they were. A rehash
             // of a std::unordered_map invalidates iterators but keeps references to its elements
             // valid, which matters to a walk that goes on afterwards.
             for (int i = 0; i < 500; ++i)
                 t.manager()->subscribeToNotification(n + "-extra-" + std::to_string(i), t.consumer(0));
         },
         {0, 1, 2}, {0, 1, 2}},
        {"same name emitted again", 0,
         [](ZPNotificationManagerTest& t, const std::string& n) { t.manager()->emitNotification(n, nullptr); },
         {0, 0, 1, 2, 1, 2}, {0, 1, 2}},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // emplace first destroys the consumer of the previous row, whose destructor drops its
        // subscriptions, and then builds a new one without an action. This also refills the slot
        // that a row has emptied with reset().
        for (int i = 0; i < kCount; ++i)
            consumers_[i].emplace(i, &log_);
        const std::string name = std::string("Mutation ") + c.label;
        for (int i = 0; i < 3; ++i)
            manager()->subscribeToNotification(name, consumer(i));

        // The lambda holds references to c and name; it runs inside the first emitAndCollect
        // below, while both still exist.
        consumer(c.actor)->setOneShotAction([this, &c, &name] { c.action(*this, name); });
        // In the row that emits again, consumer 0 is logged, its action logs 0, 1, 2 from the
        // inner walk, and the outer walk goes on with 1 and 2. That gives {0, 0, 1, 2, 1, 2}.
        EXPECT_EQ(emitAndCollect(name), c.during);
        EXPECT_EQ(emitAndCollect(name), c.after);
    }
}

}  // namespace
