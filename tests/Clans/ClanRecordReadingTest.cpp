#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Clans/KaloClan.h"
#include "Clans/KaloClanMember.h"
#include "Networking/ZPSynchedTimeManager.h"
#include "Platform/Host/HostClock.h"

using nlohmann::json;

namespace clan_record_reading_test {

constexpr double kWeekSeconds = KaloClanMember::kSecondsPerWeek;
// The first second of some week w, and that week's number.
constexpr double kWeekStart = 3307.0 * kWeekSeconds;
constexpr int kWeek = 3307;

class ClanRecordReadingTest : public ::testing::Test {
protected:
    void SetUp() override { zhost::HostClock::setCurrent(clock); }
    void TearDown() override { zhost::HostClock::setCurrent(nullptr); }
    void serverTime(double seconds) { ZPSynchedTimeManager::sharedManager()->updateDeltaWithServerTime(seconds); }
    std::shared_ptr<zhost::HostClock> clock = zhost::HostClock::createVirtual(kWeekStart);
};

// One value for one key of a clan that has every field set: what the field reads afterwards,
// or that the update is a type error.
TEST_F(ClanRecordReadingTest, EachClanKeyReadsByItsTypeRules)
{
    serverTime(kWeekStart);
    const json full = {{"ID", "c1"}, {"name", "Night Owls"}, {"tag", "NOWL"}, {"bio", "b"}, {"specialties", {"a"}},
                       {"minCP", 5}, {"openness", 1}, {"area", "global"}, {"leader", "L"}, {"members", 9},
                       {"dateCreated", 1.5e12}, {"roleNames", {"M", "O", "C", "L"}}, {"emblem", {"Icon_Owl_0"}},
                       {"XP", 100}, {"periodXP", 10}, {"lastPeriodXP", 20}, {"period", 3}, {"coins", 40},
                       {"lastPeriod", 2}};
    struct Case {
        const char* key;
        json value;
        bool typeError;
        std::function<bool(const KaloClan&)> reads;
    };
    const std::vector<Case> cases = {
        {"minCP", 2.9, false, [](const KaloClan& c) { return c.minCP == 2; }},
        {"minCP", -2.9, false, [](const KaloClan& c) { return c.minCP == -2; }},
        {"minCP", true, false, [](const KaloClan& c) { return c.minCP == 1; }},
        {"minCP", 1e30, false, [](const KaloClan& c) { return c.minCP == std::numeric_limits<int>::max(); }},
        {"minCP", "7", true, nullptr},
        // Whole numbers past the field's range clamp as the decimals do, never wrap.
        {"minCP", 4294967296LL, false, [](const KaloClan& c) { return c.minCP == std::numeric_limits<int>::max(); }},
        {"minCP", 2147483648LL, false, [](const KaloClan& c) { return c.minCP == std::numeric_limits<int>::max(); }},
        {"minCP", -2147483649LL, false, [](const KaloClan& c) { return c.minCP == std::numeric_limits<int>::min(); }},
        {"members", 18446744073709551615ULL, false,
         [](const KaloClan& c) { return c.members == std::numeric_limits<int>::max(); }},
        {"XP", 18446744073709551615ULL, false,
         [](const KaloClan& c) { return c.XP == std::numeric_limits<int64_t>::max(); }},
        {"minCP", 2147483647LL, false, [](const KaloClan& c) { return c.minCP == 2147483647; }},
        {"XP", 9000000000LL, false, [](const KaloClan& c) { return c.XP == 9000000000LL; }},
        {"coins", false, false, [](const KaloClan& c) { return c.coins == 0; }},
        {"dateCreated", 12, false, [](const KaloClan& c) { return c.dateCreated == 12.0; }},
        {"dateCreated", true, true, nullptr},
        {"dateCreated", "1", true, nullptr},
        {"name", 5, true, nullptr},
        {"name", nullptr, true, nullptr},
        {"specialties", "a", true, nullptr},
        {"specialties", json::array({"a", 1}), true, nullptr},
        {"roleNames", json::array(), false, [](const KaloClan& c) { return c.roleNames.empty(); }},
        // The emblem is copied whatever it holds.
        {"emblem", 7, false, [](const KaloClan& c) { return c.emblem == json(7) && c.getEmblemLayers().empty(); }},
        {"emblem", nullptr, false, [](const KaloClan& c) { return c.emblem.is_null(); }},
    };
    for (const Case& c : cases) {
        KaloClan clan(full);
        const json update = {{c.key, c.value}};
        if (c.typeError) {
            EXPECT_THROW(clan.updateFromJSON(update), json::type_error) << c.key << " = " << c.value;
            continue;
        }
        clan.updateFromJSON(update);
        EXPECT_TRUE(c.reads(clan)) << c.key << " = " << c.value;
        // Every other field keeps its value.
        EXPECT_EQ(clan.tag, "NOWL") << c.key;
        if (std::string(c.key) != "coins") {
            EXPECT_EQ(clan.coins, 40) << c.key;
        }
    }
}

// Absent keys, empty objects and values that are no object leave a record as it was; a member
// built from them has the defaults.
TEST_F(ClanRecordReadingTest, AbsentKeysAndNonObjectsChangeNothing)
{
    serverTime(kWeekStart);
    for (const json& value : {json::object(), json::array({1, 2}), json("clan"), json(3), json(nullptr)}) {
        KaloClan clan(json{{"name", "N"}, {"coins", 5}, {"emblem", {"A_0"}}});
        clan.updateFromJSON(value);
        EXPECT_EQ(clan.name, "N") << value;
        EXPECT_EQ(clan.coins, 5) << value;
        EXPECT_EQ(clan.emblem, json({"A_0"})) << value;

        const KaloClanMember member(value);
        EXPECT_EQ(member.name, "Name") << value;
        EXPECT_EQ(member.avatar, "Colts") << value;
        EXPECT_EQ(member.banner, "StarterGrey") << value;
        EXPECT_EQ(member.profileID, ".") << value;
        EXPECT_EQ(member.team, 1) << value;
        EXPECT_EQ(member.skill, 1000) << value;
        EXPECT_EQ(member.clanRole, 0) << value;
    }
    KaloClanMember member(json{{"name", "Ada"}, {"skill", 1200}});
    member.updateFromJSON(json{{"points", 7}});
    EXPECT_EQ(member.name, "Ada");
    EXPECT_EQ(member.skill, 1200);
    EXPECT_EQ(member.points, 7);
    EXPECT_THROW(member.updateFromJSON(json{{"title", "T"}, {"dateLastSession", true}, {"stars", 3}}), json::type_error);
    EXPECT_EQ(member.title, "T") << "read before the bad key";
    EXPECT_EQ(member.stars, 0) << "read after it";
}

// The week is the server's seconds / 604800: one second either side of a week's start moves
// which of the member's periods counts as this week and as last week, also for a value that is
// no object.
TEST_F(ClanRecordReadingTest, TheWeekOfTheDerivedXPFollowsTheServerClockAcrossTheBoundary)
{
    struct Case {
        double serverSeconds;
        int clanPeriod, clanXP, clanLastPeriod, clanLastXP;
        int periodXP, lastPeriodXP;
    };
    const std::vector<Case> cases = {
        // The last second of week w - 1: week w's XP is not yet this week's.
        {kWeekStart - 1, kWeek, 120, kWeek - 1, 80, 0, 0},
        {kWeekStart - 1, kWeek - 1, 120, kWeek - 2, 80, 120, 80},
        // The first second of week w.
        {kWeekStart, kWeek, 120, kWeek - 1, 80, 120, 80},
        {kWeekStart, kWeek - 1, 120, kWeek - 2, 80, 0, 120},
        // clanLastPeriod = w - 1 wins over clanPeriod = w - 1.
        {kWeekStart + 1, kWeek - 1, 120, kWeek - 1, 80, 0, 80},
        {kWeekStart + kWeekSeconds, kWeek, 120, kWeek - 1, 80, 0, 120},
    };
    for (const Case& c : cases) {
        serverTime(c.serverSeconds);
        const KaloClanMember member(json{{"clanPeriod", c.clanPeriod}, {"clanXP", c.clanXP},
                                         {"clanLastPeriod", c.clanLastPeriod}, {"clanLastXP", c.clanLastXP}});
        EXPECT_EQ(member.periodXP, c.periodXP) << c.serverSeconds - kWeekStart << " " << c.clanPeriod - kWeek;
        EXPECT_EQ(member.lastPeriodXP, c.lastPeriodXP) << c.serverSeconds - kWeekStart << " " << c.clanPeriod - kWeek;
    }

    // The derivation also runs for a value that is no object: a member read in week w - 1 and
    // updated with nothing in week w moves its XP to last week.
    serverTime(kWeekStart - 1);
    KaloClanMember member(json{{"clanPeriod", kWeek - 1}, {"clanXP", 50}});
    EXPECT_EQ(member.periodXP, 50);
    EXPECT_EQ(member.lastPeriodXP, 0);
    serverTime(kWeekStart);
    member.updateFromJSON(json("not an object"));
    EXPECT_EQ(member.lastPeriodXP, 50);
    EXPECT_EQ(member.periodXP, 50) << "a field no step sets keeps its value";
}

}  // namespace clan_record_reading_test
