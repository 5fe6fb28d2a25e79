#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>

#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "ObjectStoreFixture.h"
#include "TempHome.h"

namespace {

// A child process that writes into the store and is killed with SIGKILL while doing so.
// It reports progress through a pipe: one byte per finished transaction, "s" once the
// uncommitted batch is well under way.
class KilledWriter {
public:
    template <typename Body>
    explicit KilledWriter(Body body)
    {
        if (::pipe(pipe_) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(pipe_[0]);
            body(pipe_[1]);
            ::_exit(0);  // never back into the test runner
        }
        ::close(pipe_[1]);
    }
    ~KilledWriter()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        ::close(pipe_[0]);
    }
    KilledWriter(const KilledWriter&) = delete;
    KilledWriter& operator=(const KilledWriter&) = delete;

    bool started() const { return pid_ > 0; }
    // The next progress byte, or 0 when the child is gone.
    char next()
    {
        char byte = 0;
        return ::read(pipe_[0], &byte, 1) == 1 ? byte : 0;
    }
    // Kills the child and reports whether it was still alive, i.e. died of the kill.
    bool kill()
    {
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    }

private:
    int pipe_[2] = {-1, -1};
    pid_t pid_ = -1;
};

void tell(int fd, char byte)
{
    if (::write(fd, &byte, 1) != 1)
        ::_exit(3);
}

ZPRow pattern(int batch, int index)
{
    return ZPRow("KaloPattern", {{"key", "b" + std::to_string(batch) + "-" + std::to_string(index)},
                                 {"name", "batch" + std::to_string(batch)},
                                 {"dateModified", std::to_string(index)}});
}

class ZPObjectStoreCrashTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = zptest::processHome().file("crash/primary.db");
        // Made here so the child only opens it.
        ZPZephrinObjectManager made(path);
    }

    zptest::ObjectStoreFixture fixture;
    std::string path;
};

TEST_F(ZPObjectStoreCrashTest, AKilledIngestLeavesNoneOfItsTransaction)
{
    constexpr int kCommitted = 2000;
    KilledWriter child([&](int fd) {
        ZPZephrinObjectManager store(path);
        store.beginTransaction();
        for (int i = 0; i < kCommitted; ++i)
            store.setRowValue(pattern(0, i));
        store.endTransaction();
        tell(fd, 'c');
        store.beginTransaction();
        for (int i = 0;; ++i) {  // a batch far larger than will ever be written
            store.setRowValue(pattern(1, i));
            if (i == 30000)
                tell(fd, 's');
        }
    });
    ASSERT_TRUE(child.started());
    ASSERT_EQ(child.next(), 'c');
    ASSERT_EQ(child.next(), 's');
    ASSERT_TRUE(child.kill());

    ZPZephrinObjectManager reopened(path);
    EXPECT_EQ(reopened.itemCountForType("KaloPattern"), kCommitted);
    EXPECT_TRUE(reopened.getPackagesForTypeWhere("KaloPattern", "name = ?", {"batch1"}).empty());
    // The store is usable after the crash.
    EXPECT_TRUE(reopened.setRowValue(pattern(2, 0)));
    EXPECT_EQ(reopened.itemCountForType("KaloPattern"), kCommitted + 1);
}

TEST_F(ZPObjectStoreCrashTest, KilledAtAnyMomentEveryTransactionIsWholeOrAbsent)
{
    constexpr int kBatch = 3000;
    KilledWriter child([&](int fd) {
        ZPZephrinObjectManager store(path);
        for (int batch = 0;; ++batch) {
            store.beginTransaction();
            for (int i = 0; i < kBatch; ++i)
                store.setRowValue(pattern(batch, i));
            store.endTransaction();
            tell(fd, 'c');
        }
    });
    ASSERT_TRUE(child.started());
    ASSERT_EQ(child.next(), 'c');
    // Kill somewhere inside a later batch or its commit.
    std::this_thread::sleep_for(std::chrono::milliseconds(37));
    ASSERT_TRUE(child.kill());

    ZPZephrinObjectManager reopened(path);
    std::map<std::string, int> perBatch;
    for (const ZPRow& row : reopened.getPackagesForType("KaloPattern"))
        ++perBatch[row["name"]];
    ASSERT_FALSE(perBatch.empty());
    for (const auto& [batch, count] : perBatch)
        EXPECT_EQ(count, kBatch) << batch;
}

}  // namespace
