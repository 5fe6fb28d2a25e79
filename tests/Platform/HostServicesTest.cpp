/*
 * Checks the Linux host services: message box, vibrator, device facts, motion, store, torch and
 * the journal file. The fixture tests install real Linux services over a recording journal, call
 * the zcore entry points and compare what was recorded, while the plain tests mostly build one
 * service and inspect it directly. The installed services form one process-wide set that nothing
 * here puts back, so what a test installs is still there for tests that run later in the same
 * process. Journal tests give each file its own name in the test home and read it back line by
 * line.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "FakeServices.h"
#include "Platform/Host/HostServices.h"
#include "Platform/ZCAccelerometerDispatcher.h"
#include "Platform/ZCDevice.h"
#include "TempHome.h"

namespace {

// A file that cannot be opened gives an empty list, so a missing journal shows up as a wrong line
// count in the calling test.
std::vector<std::string> readLines(const std::string& path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Installs the Linux message box and vibrator over a recording journal.
class LinuxDefaultsTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so each one starts with an empty journal.
    // Store and torch are not set here and keep whatever was installed before.
    void SetUp() override
    {
        zhost::Services replacements;
        replacements.journal = journal;
        replacements.messageBox = zhost::makeLinuxMessageBox();
        replacements.vibrator = zhost::makeLinuxVibrator();
        replacements.deviceInfo = zhost::makeLinuxDeviceInfo();
        replacements.motion = zhost::makeLinuxMotion();
        zhost::installForTest(std::move(replacements));
    }

    // Shared ownership lets the installed services write to the same object that the test reads.
    std::shared_ptr<zptest::FakeJournal> journal = std::make_shared<zptest::FakeJournal>();
};

}  // namespace

TEST_F(LinuxDefaultsTest, MessageBoxLogsAndJournalsTheAlertAndReturns)
{
    // The expected title and message are JSON values so that a null pointer can be expected as
    // JSON null, distinct from an empty string.
    struct Case {
        const char* what;
        const char* message;
        const char* title;
        std::string expectLine;
        nlohmann::json expectTitle;
        nlohmann::json expectMessage;
    };
    // The log line and the journal treat line breaks differently: for the title "a\nb" the log
    // shows a backslash and an "n", while the journal keeps the real line break. A null title
    // drops the space before the colon; a null message still leaves the colon and a space.
    const std::vector<Case> cases = {
        {"both", "Try again later", "Network", "ALERT Network: Try again later\n", "Network", "Try again later"},
        {"no title", "Try again later", nullptr, "ALERT: Try again later\n", nullptr, "Try again later"},
        {"no message", nullptr, "Network", "ALERT Network: \n", "Network", nullptr},
        {"line breaks stay on one log line", "one\ntwo\r\n", "a\nb", "ALERT a\\nb: one\\ntwo\\r\\n\n", "a\nb", "one\ntwo\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one journal; without this the second case would find two entries and
        // fail the size check.
        journal->entries.clear();
        ::testing::internal::CaptureStdout();
        // The message comes first and the title second, the reverse of their order in the log
        // line.
        zcore::MessageBox(c.message, c.title);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.expectLine);
        // Must stop the test on failure, since entries[0] is read below.
        ASSERT_EQ(journal->entries.size(), 1u);
        // A braced list made up only of pairs that start with a string becomes a JSON object, not
        // an array.
        const nlohmann::json expect = {
            {"event", "alert"}, {"title", c.expectTitle}, {"message", c.expectMessage}, {"button", "OK"}};
        EXPECT_EQ(journal->entries[0], expect);
    }
}

TEST_F(LinuxDefaultsTest, DeviceFactsVibrationAndMotion)
{
    const zhost::IDeviceInfo& info = *zhost::services().deviceInfo;
    EXPECT_EQ(info.screenScale(), 1.0);
    EXPECT_EQ(info.interfaceIdiom(), zhost::kIdiomPhone);
    EXPECT_EQ(info.model(), "Linux");

    // The value is set through Device and read through the installed service, which shows that
    // both reach the same state.
    zcore::Device::setKeepScreenOn(true);
    EXPECT_TRUE(info.keepScreenOn());
    zcore::Device::setKeepScreenOn(false);
    EXPECT_FALSE(info.keepScreenOn());

    // "Linux" is no iPhone: the vibration alert sound.
    zcore::Device::vibrate(1.0f);
    ASSERT_EQ(journal->events("vibrate").size(), 1u);
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(journal->events("vibrate")[0], (nlohmann::json{{"event", "vibrate"}, {"kind", "alert"}, {"sound", 4095}}));

    // No sensor: enabling the accelerometer delivers nothing.
    zcore::Device::setAccelerometerEnabled(true);
    const zcore::Acceleration* acceleration = ZCAccelerometerDispatcher::sharedAccelerometerDispatcher()->getAcceleration();
    EXPECT_EQ(acceleration->x, 0.0);
    EXPECT_EQ(acceleration->timestamp, 0.0);
    zcore::Device::setAccelerometerEnabled(false);
    // The pointer in acceleration came from this dispatcher, so it must not be read after this
    // line.
    delete ZCAccelerometerDispatcher::sharedAccelerometerDispatcher();
}

TEST(HostServicesTest, DeviceFactsAreConfigurable)
{
    // Scale, idiom and model differ from the defaults checked in the fixture test, so a factory
    // that ignored its argument would fail here.
    zhost::DeviceFacts facts;
    facts.screenScale = 2.0;
    facts.interfaceIdiom = zhost::kIdiomTablet;
    facts.model = "iPad";
    facts.interfaceOrientation = zhost::kOrientationLandscapeLeft;
    auto info = zhost::makeLinuxDeviceInfo(facts);
    EXPECT_EQ(info->screenScale(), 2.0);
    EXPECT_EQ(info->interfaceIdiom(), zhost::kIdiomTablet);
    EXPECT_EQ(info->model(), "iPad");
    EXPECT_EQ(info->interfaceOrientation(), zhost::kOrientationLandscapeLeft);
}

TEST(HostServicesTest, InstallForTestReplacesOnlyWhatItIsGiven)
{
    // Plain auto copies the set. A reference would follow the install below and compare the
    // services with themselves.
    auto before = zhost::services();
    auto vibrator = std::make_shared<zptest::FakeVibrator>();
    zhost::Services replacements;
    replacements.vibrator = vibrator;
    zhost::installForTest(std::move(replacements));

    EXPECT_EQ(zhost::services().vibrator, vibrator);
    EXPECT_EQ(zhost::services().journal, before.journal);
    EXPECT_EQ(zhost::services().messageBox, before.messageBox);
    EXPECT_EQ(zhost::services().deviceInfo, before.deviceInfo);
    EXPECT_EQ(zhost::services().motion, before.motion);
    // Without this, two null journals would also pass the equality check above.
    ASSERT_NE(zhost::services().journal, nullptr);
}

TEST(HostServicesTest, TheStoreAndTheTorchDefaultToNoneAndInstallForTestReplacesThem)
{
    // Before a run configures them: a store that cannot pay and a device without a torch.
    const std::shared_ptr<zhost::IStore> defaultStore = zhost::services().store;
    // Both are read before the install below, and the checks hold only as long as no earlier test
    // in the process has installed another store or torch.
    const std::shared_ptr<zhost::ITorch> defaultTorch = zhost::services().torch;
    ASSERT_NE(defaultStore, nullptr);
    ASSERT_NE(defaultTorch, nullptr);
    EXPECT_FALSE(defaultStore->canMakePayments());
    EXPECT_FALSE(defaultTorch->supportsTorch());
    EXPECT_FALSE(defaultTorch->start());

    const std::shared_ptr<zhost::IStore> store = zhost::makeUnavailableStore();
    const std::shared_ptr<zhost::ITorch> torch = zhost::makeLinuxTorch(true);
    // Designated initializers must follow the order in which the members are declared. Members
    // left out count as not given.
    zhost::installForTest({.store = store, .torch = torch});
    EXPECT_EQ(zhost::services().store, store);
    EXPECT_EQ(zhost::services().torch, torch);

    zhost::installForTest({});  // nothing given, nothing replaced
    EXPECT_EQ(zhost::services().store, store);
    EXPECT_EQ(zhost::services().torch, torch);
}

TEST(HostServicesTest, JournalKeepsRecordsInOrderAndAppendsJsonLinesToItsFile)
{
    const std::string path = zptest::processHome().file("journal-order.jsonl");
    auto journal = zhost::makeLinuxJournal(path);
    journal->append({{"event", "alert"}, {"title", "A"}});
    journal->append({{"event", "vibrate"}, {"sound", 4095}});

    const std::vector<nlohmann::json> records = journal->records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0]["event"], "alert");
    EXPECT_EQ(records[1]["sound"], 4095);

    // The journal object is still alive here, so each append must have reached the file by the
    // time it returned.
    const std::vector<std::string> lines = readLines(path);
    ASSERT_EQ(lines.size(), 2u);
    // Parsing first compares values, so spacing and key order in the file do not matter.
    EXPECT_EQ(nlohmann::json::parse(lines[0]), records[0]);
    EXPECT_EQ(nlohmann::json::parse(lines[1]), records[1]);

    // A second journal on the same file appends rather than overwrites.
    zhost::makeLinuxJournal(path)->append({{"event", "torch"}});
    EXPECT_EQ(readLines(path).size(), 3u);
}

// The journal holds links and texts from outside: it is the owner's alone, also when it
// was left readable by an earlier run, and a link planted in its place is not followed.
TEST(HostServicesTest, JournalFileIsPrivate)
{
    const std::string fresh = zptest::processHome().file("journal-private.jsonl");
    zhost::makeLinuxJournal(fresh)->append({{"event", "alert"}});
    const std::string earlier = zptest::processHome().file("journal-earlier.jsonl");
    { std::ofstream(earlier) << "{}\n"; }
    ::chmod(earlier.c_str(), 0644);
    // The file already holds one line and has mode 0644. Opening it must narrow the mode yet keep
    // the content, hence the two lines expected below.
    zhost::makeLinuxJournal(earlier)->append({{"event", "alert"}});
    for (const std::string& path : {fresh, earlier}) {
        SCOPED_TRACE(path);
        struct stat info {};
        ASSERT_EQ(::stat(path.c_str(), &info), 0);
        // The mask drops the file type bits that st_mode also carries; 0600 means read and write
        // for the owner only.
        EXPECT_EQ(info.st_mode & 0777, 0600u);
    }
    EXPECT_EQ(readLines(earlier).size(), 2u);

    const std::string target = zptest::processHome().file("journal-target.txt");
    { std::ofstream(target) << "keep\n"; }
    const std::string planted = zptest::processHome().file("journal-planted.jsonl");
    std::filesystem::create_symlink(target, planted);
    ::testing::internal::CaptureStdout();
    // The append must still return normally although the file was not opened.
    zhost::makeLinuxJournal(planted)->append({{"event", "alert"}});
    EXPECT_NE(::testing::internal::GetCapturedStdout().find("JOURNAL: cannot open"), std::string::npos);
    EXPECT_EQ(readLines(target), std::vector<std::string>{"keep"});
}

TEST(HostServicesTest, JournalWritesTextWithBadUtf8WithoutFailing)
{
    const std::string path = zptest::processHome().file("journal-utf8.jsonl");
    auto journal = zhost::makeLinuxJournal(path);
    // 0xC3 announces a two-byte sequence, but 0x28 is a plain "(" and cannot continue it. With its
    // default settings, the JSON library's dump throws on such text.
    journal->append({{"event", "alert"}, {"message", std::string("bad \xC3\x28 text")}});
    journal->append({{"event", "after"}});

    const std::vector<std::string> lines = readLines(path);
    ASSERT_EQ(lines.size(), 2u);
    const nlohmann::json first = nlohmann::json::parse(lines[0]);
    EXPECT_EQ(first["event"], "alert");
    // rfind with position 0 is a prefix test. What takes the place of the bad byte is deliberately
    // not fixed by this check.
    EXPECT_EQ(first["message"].get<std::string>().rfind("bad ", 0), 0u);
    EXPECT_EQ(nlohmann::json::parse(lines[1])["event"], "after");
}

TEST(HostServicesTest, JournalThatCannotOpenItsFileKeepsRecordsInMemory)
{
    ::testing::internal::CaptureStdout();
    auto journal = zhost::makeLinuxJournal(zptest::processHome().file("no-such-folder/journal.jsonl"));
    // The capture ends before the first append, so the message has to come from creating the
    // journal.
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("JOURNAL: cannot open"), std::string::npos);
    journal->append({{"event", "alert"}});
    EXPECT_EQ(journal->records().size(), 1u);
}

TEST(HostServicesTest, JournalMemoryKeepsTheNewestRecords)
{
    auto journal = zhost::makeLinuxJournal();
    // Five records too many: those with "i" 0 to 4 fall out, and the oldest one kept has "i" 5.
    const int total = static_cast<int>(zhost::kJournalMemoryLimit) + 5;
    for (int i = 0; i < total; ++i)
        journal->append({{"event", "n"}, {"i", i}});
    const std::vector<nlohmann::json> records = journal->records();
    ASSERT_EQ(records.size(), zhost::kJournalMemoryLimit);
    EXPECT_EQ(records.front()["i"], 5);
    EXPECT_EQ(records.back()["i"], total - 1);
}

// The count goes on past the records memory drops; asking from a number gives what is kept of
// those from it on, and where to ask from next.
TEST(HostServicesTest, JournalCountsEveryRecordAndGivesThoseSinceANumber)
{
    auto journal = zhost::makeLinuxJournal();
    // Starts at a value that cannot be right, so the 0 expected below proves that next is written
    // even when no records are returned.
    std::uint64_t next = 99;
    EXPECT_EQ(journal->written(), 0u);
    EXPECT_TRUE(journal->recordsSince(0, next).empty());
    EXPECT_EQ(next, 0u);

    const int total = static_cast<int>(zhost::kJournalMemoryLimit) + 5;
    for (int i = 0; i < total; ++i)
        journal->append({{"event", "n"}, {"i", i}});
    EXPECT_EQ(journal->written(), static_cast<std::uint64_t>(total));
    // With a limit of L, total is L + 5. Asking from 0 gives L records starting at 5, and asking
    // from total - 2 gives the last two. The -1 is a filler that is not compared when the count is
    // 0.
    const struct {
        std::uint64_t from;
        std::size_t count;
        int first;  // the "i" of the first record given
    } cases[] = {
        {0, zhost::kJournalMemoryLimit, 5},         // the dropped ones are gone
        {5, zhost::kJournalMemoryLimit, 5},         // the oldest kept
        {static_cast<std::uint64_t>(total - 2), 2, total - 2},
        {static_cast<std::uint64_t>(total), 0, -1},  // nothing new
        {static_cast<std::uint64_t>(total + 7), 0, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from);
        // Reset so that no case can pass on the number left by the one before.
        next = 0;
        const std::vector<nlohmann::json> records = journal->recordsSince(c.from, next);
        // Asking past the end, as with total + 7, also gives total, so a caller that is ahead is
        // brought back to the real count.
        EXPECT_EQ(next, static_cast<std::uint64_t>(total));
        ASSERT_EQ(records.size(), c.count);
        if (c.count > 0) {
            EXPECT_EQ(records.front()["i"], c.first);
            EXPECT_EQ(records.back()["i"], total - 1);
        }
    }
}
