/*
 * Follows notifications from scheduled to pending to delivered, and checks what the JSON file
 * behind the centre holds along the way. The fixture installs fake services, makes a new folder
 * and builds the centre on a clock that reads now_, while deliverDue is given its time directly.
 * Another centre from make() on the same path shows what was saved, and the fakes' journal shows
 * which events were recorded. Tests that go through ZPPlatform call install() first, so that those
 * calls reach the fixture's centre.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "FakeServices.h"
#include "Platform/Host/HostLocalNotifications.h"
#include "Platform/Host/HostPaths.h"
#include "Platform/ZPPlatform.h"
#include "TempHome.h"
#include "NoNewFiles.h"

namespace {

using zhost::HostLocalNotifications;
using zhost::LocalNotification;
using zhost::ScheduleResult;

// A double holds this value exactly, and also its sums with the whole and half seconds used below,
// so fire times can be compared with == after a round trip.
constexpr double kNow = 1'780'000'000.0;  // a fixed wall time, seconds since the epoch

// A file that cannot be opened reads as an empty string rather than raising an error.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Keeps the order of the list, so one comparison checks both which notifications are there and how
// they are sorted.
std::vector<std::string> identifiers(const std::vector<LocalNotification>& list)
{
    std::vector<std::string> ids;
    for (const LocalNotification& notification : list)
        ids.push_back(notification.identifier);
    return ids;
}

class HostLocalNotificationsTest : public testing::Test {
protected:
    void SetUp() override
    {
        fakes_ = zptest::FakeServices::install();
        std::string pattern = zptest::processHome().file("notifications-XXXXXX");
        // mkdtemp replaces the six X's in place, so it needs the writable buffer of pattern, which
        // afterwards holds the real folder name. A fatal failure here keeps the test body from
        // running.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        path_ = folder_ + "/notifications.json";
        centre_ = make();
    }

    // Centres made here share the file and the clock but no object, so one can check what another
    // wrote. The clock looks up now_ at each call instead of keeping a copy.
    std::shared_ptr<HostLocalNotifications> make()
    {
        return std::make_shared<HostLocalNotifications>(path_, [this] { return now_; });
    }

    // Makes the centre the process-wide one, for the ZPPlatform calls.
    void install()
    {
        // The same object is handed over, so a test can call ZPPlatform and then inspect the
        // result through centre_.
        zhost::Services replacements;
        replacements.localNotifications = centre_;
        zhost::installForTest(std::move(replacements));
    }

    // The empty fourth field is the image path. Title and body are derived from the identifier, so
    // a test can tell from either which notification it has.
    static LocalNotification note(const std::string& id, double fireTime)
    {
        return {id, "Title " + id, "Body " + id, "", fireTime};
    }

    zptest::FakeServices fakes_;
    std::string folder_;
    std::string path_;
    double now_ = kNow;
    std::shared_ptr<HostLocalNotifications> centre_;
};

TEST_F(HostLocalNotificationsTest, PastTimesAreDroppedAndFutureOnesKeptAtTheirExactTime)
{
    struct Case {
        const char* id;
        double offset;
        // The expected result also decides whether the log must mention a passed time: the line
        // has to appear for Passed and be absent for Scheduled.
        ScheduleResult::Status status;
    };
    // A fire time equal to the clock counts as passed; it must be strictly later to be kept.
    const std::vector<Case> cases = {
        {"an-hour-ago", -3600.0, ScheduleResult::Status::Passed},
        {"last-year", -200.0 * 86400.0, ScheduleResult::Status::Passed},
        {"right-now", 0.0, ScheduleResult::Status::Passed},
        {"in-a-second", 1.0, ScheduleResult::Status::Scheduled},
        // More than a year ahead fires then, not at next year's matching date.
        {"in-400-days", 400.0 * 86400.0, ScheduleResult::Status::Scheduled},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        testing::internal::CaptureStdout();
        const ScheduleResult result = centre_->schedule(note(c.id, kNow + c.offset));
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(log.find("has passed") != std::string::npos, c.status == ScheduleResult::Status::Passed) << log;
    }
    const auto pending = centre_->pending();
    ASSERT_EQ(identifiers(pending), (std::vector<std::string>{"in-a-second", "in-400-days"}));
    EXPECT_EQ(pending[1].fireTime, kNow + 400.0 * 86400.0);
    // Five requests were made but only the two accepted ones are journalled; dropped ones leave no
    // event.
    EXPECT_EQ(fakes_.journal->events("notify.schedule").size(), 2u);
}

TEST_F(HostLocalNotificationsTest, ATimeThatIsNotANumberFails)
{
    // Every ordered comparison with NaN is false, so a test such as "fire time <= now" would let
    // it through. It has to be caught separately, and as a failure rather than a passed time.
    const ScheduleResult result = centre_->schedule(note("nan", std::numeric_limits<double>::quiet_NaN()));
    EXPECT_EQ(result.status, ScheduleResult::Status::Failed);
    EXPECT_FALSE(result.error.empty());
    EXPECT_TRUE(centre_->pending().empty());
}

TEST_F(HostLocalNotificationsTest, SameIdentifierReplacesAndPendingIsSoonestFirst)
{
    ASSERT_EQ(centre_->schedule(note("b", kNow + 300)).status, ScheduleResult::Status::Scheduled);
    ASSERT_EQ(centre_->schedule(note("a", kNow + 100)).status, ScheduleResult::Status::Scheduled);
    // Moves "b" from 300 to 50 seconds ahead, in front of "a" at 100. If the old entry stayed, the
    // list would have three items.
    LocalNotification changed = note("b", kNow + 50);
    changed.title = "Changed";
    ASSERT_EQ(centre_->schedule(changed).status, ScheduleResult::Status::Scheduled);

    const auto pending = centre_->pending();
    ASSERT_EQ(identifiers(pending), (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(pending[0].title, "Changed");
}

TEST_F(HostLocalNotificationsTest, DueOnesAreDeliveredOnceAndInOrder)
{
    // Scheduled out of order on purpose, so the order a, b further down has to come from the fire
    // times and not from insertion.
    for (const auto& [id, offset] : std::vector<std::pair<std::string, double>>{{"c", 3600}, {"a", 10}, {"b", 60}})
        ASSERT_EQ(centre_->schedule(note(id, kNow + offset)).status, ScheduleResult::Status::Scheduled);

    EXPECT_TRUE(centre_->deliverDue(kNow + 9).empty());
    // "a" is due at +10 and "b" at exactly +60, so the limit is inclusive; "c" at +3600 stays
    // pending.
    EXPECT_EQ(identifiers(centre_->deliverDue(kNow + 60)), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(centre_->deliverDue(kNow + 60).empty()) << "delivered once";
    EXPECT_EQ(identifiers(centre_->pending()), std::vector<std::string>{"c"});
    EXPECT_EQ(identifiers(centre_->delivered()), (std::vector<std::string>{"a", "b"}));

    // The repeated deliverDue call must add nothing here, hence two records for three calls.
    const auto records = fakes_.journal->events("notify.deliver");
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0]["identifier"], "a");
    EXPECT_EQ(records[1]["title"], "Title b");
}

TEST_F(HostLocalNotificationsTest, RemoveAllClearsDeliveredThenPending)
{
    install();
    ZPPlatform::scheduleNotification(kNow + 10, "T", "B", "", "soon");
    ZPPlatform::scheduleNotification(kNow + 7200, "T", "B", "", "later");
    // Delivers "soon" at exactly its fire time, which leaves one delivered and one pending item,
    // so both removals have something to count.
    ASSERT_EQ(centre_->deliverDue(kNow + 10).size(), 1u);

    ZPPlatform::removeAllScheduledLocalNotifications();
    EXPECT_TRUE(centre_->pending().empty());
    EXPECT_TRUE(centre_->delivered().empty());
    const auto records = fakes_.journal->events("notify.remove");
    // One event per list, with delivered before pending; the order is part of what is checked.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0]["which"], "delivered");
    EXPECT_EQ(records[0]["count"], 1);
    EXPECT_EQ(records[1]["which"], "pending");
    EXPECT_EQ(records[1]["count"], 1);

    // What was removed stays removed for the next reader of the file.
    EXPECT_TRUE(make()->pending().empty());
    EXPECT_TRUE(make()->delivered().empty());
}

TEST_F(HostLocalNotificationsTest, FileRoundTripKeepsEveryField)
{
    const std::string image = folder_ + "/crate.png";
    // The temporary stream is closed at the end of this statement, so the image is on disk before
    // schedule looks for it. A path to a missing image would be blanked.
    std::ofstream(image) << "png";
    // The title carries multi-byte UTF-8 and the time a half second, to show that neither text nor
    // fraction is altered by the file.
    LocalNotification withImage{"crate", "Crate ready \xE2\x9C\x93", "Open it now", image, kNow + 123.5};
    ASSERT_EQ(centre_->schedule(withImage).status, ScheduleResult::Status::Scheduled);
    ASSERT_EQ(centre_->schedule(note("daily", kNow + 5)).status, ScheduleResult::Status::Scheduled);
    // Moves "daily" to the delivered list, so the file has an entry in both lists when it is read
    // again.
    ASSERT_EQ(centre_->deliverDue(kNow + 5).size(), 1u);

    const auto reread = make();
    const auto pending = reread->pending();
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].identifier, withImage.identifier);
    EXPECT_EQ(pending[0].title, withImage.title);
    EXPECT_EQ(pending[0].body, withImage.body);
    EXPECT_EQ(pending[0].imagePath, image);
    EXPECT_EQ(pending[0].fireTime, withImage.fireTime);
    EXPECT_EQ(identifiers(reread->delivered()), std::vector<std::string>{"daily"});

    // Parses the file itself, because two centres agreeing with each other would not reveal a
    // change in the key names.
    const nlohmann::json document = nlohmann::json::parse(readFile(path_));
    EXPECT_EQ(document["pending"][0]["identifier"], "crate");
    EXPECT_EQ(document["delivered"][0]["identifier"], "daily");
}

TEST_F(HostLocalNotificationsTest, AnImageThatCannotBeAttachedIsLeftOut)
{
    LocalNotification request = note("img", kNow + 60);
    // No such file is created. The notification is still scheduled and only its image path is
    // emptied.
    request.imagePath = folder_ + "/missing.png";
    ASSERT_EQ(centre_->schedule(request).status, ScheduleResult::Status::Scheduled);
    EXPECT_EQ(centre_->pending().at(0).imagePath, "");
}

TEST_F(HostLocalNotificationsTest, WritesAreAtomicAndPrivate)
{
    ASSERT_EQ(centre_->schedule(note("first", kNow + 60)).status, ScheduleResult::Status::Scheduled);
    struct stat info {};
    ASSERT_EQ(::stat(path_.c_str(), &info), 0);
    // The mask drops the file type bits that st_mode also carries, leaving just the permissions.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_TRUE(zptest::temporaryFilesBeside(path_).empty());
    const std::string before = readFile(path_);

    // A write that cannot complete leaves the old file whole and the centre as it was.
    install();
    testing::internal::CaptureStdout();
    {
        // The guard is confined to this block, so its destructor has run before the file is read
        // again below.
        zptest::NoNewFiles noFiles;
        ZPPlatform::scheduleNotification(kNow + 120, "T", "B", "", "second");
    }
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("Error adding notification: "), std::string::npos) << log;
    EXPECT_EQ(readFile(path_), before);
    // The centre has to give up "second" in memory as well; otherwise it would list an item that
    // the file lacks.
    EXPECT_EQ(identifiers(centre_->pending()), std::vector<std::string>{"first"});
}

TEST_F(HostLocalNotificationsTest, ADamagedFileIsLoggedAndReplacedOnTheNextWrite)
{
    std::ofstream(path_) << "{\"pending\": [ not json";
    // Made after the damaged content is written, so this centre has loaded nothing good
    // beforehand.
    const auto centre = make();
    testing::internal::CaptureStdout();
    EXPECT_TRUE(centre->pending().empty());
    EXPECT_NE(testing::internal::GetCapturedStdout().find("damaged"), std::string::npos);

    ASSERT_EQ(centre->schedule(note("fresh", kNow + 60)).status, ScheduleResult::Status::Scheduled);
    // Parsing succeeds only if the broken text was replaced as a whole and not added to.
    EXPECT_EQ(nlohmann::json::parse(readFile(path_))["pending"][0]["identifier"], "fresh");
}

TEST_F(HostLocalNotificationsTest, ZPPlatformDropsAPastTimeWithALogLineOnly)
{
    install();
    testing::internal::CaptureStdout();
    ZPPlatform::scheduleNotification(kNow - 60, "Title", "Body", "", "missed");
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("has passed"), std::string::npos);
    // A time in the past is an expected outcome, so it must not be reported with the message used
    // for a failed write.
    EXPECT_EQ(log.find("Error adding notification"), std::string::npos);
    EXPECT_TRUE(centre_->pending().empty());
}

TEST(HostLocalNotificationsDefault, LivesInTheHomeLibraryFolder)
{
    zptest::FakeServices fakes = zptest::FakeServices::install();
    // The empty first argument makes the centre use its default file, which the existence check
    // below confirms.
    HostLocalNotifications centre({}, [] { return kNow; });
    // Something has to be scheduled first, since it is this write that puts the file on disk.
    ASSERT_EQ(centre.schedule({"id", "T", "B", "", kNow + 60}).status, ScheduleResult::Status::Scheduled);
    EXPECT_EQ(HostLocalNotifications::defaultFilePath(), zhost::HostPaths::home() + "/Library/notifications.json");
    EXPECT_TRUE(std::filesystem::exists(zhost::HostPaths::home() + "/Library/notifications.json"));
}

}  // namespace
