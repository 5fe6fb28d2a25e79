/*
 * Checks the clan, member and chat message records built from JSON, plus the clan manager's
 * openness texts and role colours. The fixture installs a virtual host clock and fixes the server
 * time, because a member's weekly XP is derived from the server's current week. The tests hand
 * small JSON values to the constructors and to updateFromJSON, then read the public fields back.
 * The records are local to each test, while the host clock and the time manager are shared state
 * that the fixture sets up again for each test.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "Clans/ClanRole.h"
#include "Clans/KaloClan.h"
#include "Clans/KaloClanManager.h"
#include "Clans/KaloClanMember.h"
#include "Clans/KaloClanMessage.h"
#include "Networking/ZPSynchedTimeManager.h"
#include "Platform/Host/HostClock.h"

using nlohmann::json;

namespace clan_records_test {

constexpr double kNow = 2000000000.0;
// 2000000000 / 604800 is about 3306.88, so the cast gives week 3306, with the fixed time well away
// from either end of that week.
constexpr int kWeek = static_cast<int>(kNow / KaloClanMember::kSecondsPerWeek);

class ClanRecordsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The virtual clock becomes current first, so the server time is set while that clock is
        // in force.
        zhost::HostClock::setCurrent(clock);
        ZPSynchedTimeManager::sharedManager()->updateDeltaWithServerTime(kNow);
    }
    void TearDown() override { zhost::HostClock::setCurrent(nullptr); }
    std::shared_ptr<zhost::HostClock> clock = zhost::HostClock::createVirtual(kNow);
};

TEST_F(ClanRecordsTest, AClanReadsOnlyTheKeysItIsGiven)
{
    KaloClan clan(json{{"ID", "c"}, {"name", "Night Owls"}, {"tag", "NOWL"}, {"minCP", 2.9}, {"openness", true},
                       {"XP", 5000000000LL}, {"roleNames", {"A", "B"}}, {"emblem", {"layer1", 7, "layer2"}},
                       {"dateCreated", 1.5e12}, {"specialties", {"x", "y", "z"}}});
    EXPECT_EQ(clan.minCP, 2) << "a floating value is cut toward zero";
    EXPECT_EQ(clan.openness, 1) << "a boolean reads as a number";
    EXPECT_EQ(clan.XP, 5000000000LL);
    // The 7 in the middle of the emblem is no text and is left out, while the texts around it keep
    // their order.
    EXPECT_EQ(clan.getEmblemLayers(), (std::vector<std::string>{"layer1", "layer2"}));

    const KaloClan before = clan;
    clan.updateFromJSON(json::object());
    clan.updateFromJSON(json::array({1, 2}));
    EXPECT_EQ(clan.name, before.name);
    clan.updateFromJSON(json{{"coins", 12}});
    EXPECT_EQ(clan.coins, 12);
    EXPECT_EQ(clan.tag, "NOWL");
    EXPECT_EQ(clan.XP, before.XP);

    // Role names fall back to the defaults; a role outside 0-3 has none.
    EXPECT_EQ(clan.getRoleName(0), "A");
    // The clan was given only two role names, so roles 2 and 3 lie past its list and take the
    // default names.
    EXPECT_EQ(clan.getRoleName(2), "Co-Leader");
    EXPECT_EQ(clan.getRoleName(3), "Leader");
    EXPECT_EQ(clan.getRoleName(-1), "");
    EXPECT_EQ(clan.getRoleName(7), "");
}

TEST_F(ClanRecordsTest, AWrongTypeThrowsAfterTheKeysBeforeItWereApplied)
{
    KaloClan clan;
    // The order tested is the record's own reading order, not that of the literal: a json object
    // keeps its keys sorted, which would put XP before dateCreated and name.
    EXPECT_THROW(clan.updateFromJSON(json{{"name", "N"}, {"dateCreated", true}, {"XP", 9}}), json::type_error);
    EXPECT_EQ(clan.name, "N") << "read before the bad key";
    EXPECT_EQ(clan.XP, 0) << "read after it";
    EXPECT_THROW((void)KaloClan(json{{"tag", 5}}), json::type_error);
    EXPECT_THROW((void)KaloClan(json{{"specialties", "x"}}), json::type_error);
    EXPECT_THROW((void)KaloClanMember(json{{"team", "blue"}}), json::type_error);
    // Unlike minCP, where 2.9 is cut to 2, a fractional ChatType is refused.
    EXPECT_THROW((void)KaloClanMessage(json{{"ChatType", 1.5}}), json::type_error);
    EXPECT_THROW((void)KaloClanMessage(json{{"Date", "now"}}), json::type_error);
}

TEST_F(ClanRecordsTest, MembersStartFromTheDefaultsAndDeriveTheirWeekXP)
{
    const KaloClanMember empty(json::object());
    EXPECT_EQ(empty.name, "Name");
    EXPECT_EQ(empty.avatar, "Colts");
    EXPECT_EQ(empty.banner, "StarterGrey");
    EXPECT_EQ(empty.profileID, ".");
    EXPECT_EQ(empty.team, 1);
    EXPECT_EQ(empty.skill, 1000);
    EXPECT_EQ(empty.clanRole, 0);
    EXPECT_EQ(KaloClanMember(json(5)).skill, 1000);
    const KaloClanMember named("u", "Ada");
    EXPECT_EQ(named.clanRole, ClanRole::None);
    EXPECT_EQ(named.name, "Ada");

    struct Case {
        int period, xp, lastPeriod, lastXP;
        int periodXP, lastPeriodXP;
    };
    // With week 3306: XP of period 3306 is this week's; XP of period 3305 moves to last week; if
    // the last period is also 3305, its 80 is taken instead of the 120; periods 3301 and 3300 are
    // too old, and both results stay 0.
    for (const Case& c : std::vector<Case>{{kWeek, 120, 0, 0, 120, 0},
                                           {kWeek - 1, 120, kWeek - 2, 0, 0, 120},
                                           {kWeek - 1, 120, kWeek - 1, 80, 0, 80},
                                           {kWeek - 5, 120, kWeek - 6, 80, 0, 0}}) {
        const KaloClanMember member(json{{"clanPeriod", c.period}, {"clanXP", c.xp}, {"clanLastPeriod", c.lastPeriod},
                                         {"clanLastXP", c.lastXP}});
        EXPECT_EQ(member.periodXP, c.periodXP) << c.period;
        EXPECT_EQ(member.lastPeriodXP, c.lastPeriodXP) << c.period;
    }
}

TEST_F(ClanRecordsTest, OpennessAndRoleTexts)
{
    EXPECT_EQ(KaloClanManager::getOpennessText(0), "Open");
    EXPECT_EQ(KaloClanManager::getOpennessText(1), "By Request");
    EXPECT_EQ(KaloClanManager::getOpennessText(2), "Closed");
    EXPECT_EQ(KaloClanManager::getOpennessText(5), "Invalid Openness");
    EXPECT_FLOAT_EQ(KaloClanManager::getRoleColor(3).x, 0.89412f);
    EXPECT_FLOAT_EQ(KaloClanManager::getRoleColor(1).y, 0.6902f);
    // A role without a colour of its own gets a fallback with full red and no green, instead of
    // failing.
    const zcore::Vec4 other = KaloClanManager::getRoleColor(-1);
    EXPECT_EQ(other.x, 1.0f);
    EXPECT_EQ(other.y, 0.0f);
}

}  // namespace clan_records_test
