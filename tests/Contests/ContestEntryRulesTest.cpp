// The rules an entry meets on both sides: the naming rule with its four messages in order,
// the topic limits' edge cases and the judging dates on the device, and the server's
// "SetDesign", which decides who entered what.

#include "../Cards/CardScreensKit.h"
#include "ContestStoreKit.h"

#include <fstream>

#include "Common/KaloNameRule.h"
#include "Contests/KaloContest.h"
#include "Items/ZPItem.h"
#include "Networking/ZPSynchedTimeManager.h"
#include "TestFiles.h"

namespace contest_entry_rules_test {

using nlohmann::json;
using zptest::contests::ContestStoreFixture;

// Each test writes its rows into the store with put() and then asks the device's contest functions
// about them.
class ContestLimitsTest : public ContestStoreFixture {};

TEST_F(ContestLimitsTest, LimitQueriesAreOneReadOnlyConditionAndEqualSignsCollapseEverywhere)
{
    for (const char* gun : {"Default", "Pistol", "Rifle"})
        put("KaloGun", {{"key", gun}, {"name", gun}});
    // The name holds a single equal sign, so the first case can match it only if "a==b" is
    // collapsed inside the quotes as well.
    put("KaloGun", {{"key", "Quoted"}, {"name", "a=b"}});
    struct Case {
        const char* name;
        const char* query;
        std::vector<std::string> guns;
    };
    // Each query reaches the code through a topic's "gunLimitQuery". The third one matches a
    // stored row and still yields nothing, because the "Default" row is left out of the result;
    // the fourth yields nothing although its first half would match "Rifle".
    const Case cases[] = {
        // The value's own "==" is replaced too, so it looks for "a=b".
        {"inside a quoted value", "name = 'a==b'", {"Quoted"}},
        {"a run of four", "name ==== 'Rifle'", {"Rifle"}},
        {"only the Default row", "key = 'Default'", {}},
        {"a second statement", "name = 'Rifle'; DELETE FROM KaloGun", {}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new topic and contest for each case, "Q1" with "Q1-1", then "Q2" with "Q2-1", so no
        // case reads the query of an earlier one.
        const std::string topic = "Q" + std::to_string(++n);
        put("KaloContestTopics", {{"key", topic}, {"gunLimitQuery", c.query}});
        put("KaloActiveContests", {{"key", topic + "-1"}, {"topicKey", topic}});
        std::vector<ZPRow> rows;
        // Whatever the call prints is captured to keep it out of the test's output; the text
        // itself is not compared.
        zptest::capturedStdout([&] { rows = getGunLimitRowsForContest(KaloContest(topic + "-1"), false); });
        EXPECT_EQ(keysOf(rows), c.guns);
    }
    // Three guns from the loop and "Quoted" make four. The count is taken after the case with the
    // DELETE, so a second statement that ran would show here.
    EXPECT_EQ(store()->itemCountForType("KaloGun"), 4) << "no query changed the catalogue";
}

TEST_F(ContestLimitsTest, TheJudgeStartDateIsMillisecondsAndEveryContestShowsItsCountdown)
{
    // The clock gives seconds and the column holds milliseconds, hence the factor of 1000: with a
    // clock of 1000 s, ten minutes ahead is stored as 1600000.
    const double now = ZPSynchedTimeManager::sharedManager()->getServerTimeInSeconds();
    put("KaloActiveContests", {{"key", "Soon-1"}, {"judgeStartDate", std::to_string((now + 600.0) * 1000.0)}});
    put("KaloActiveContests", {{"key", "Bad-2"}, {"judgeStartDate", "tomorrow"}});
    EXPECT_NEAR(getContestJudgeStartDate(KaloContest("Soon-1")), (now + 600.0) * 1000.0, 1.0);
    // Text that is not a number and a contest without a row both give 0, not an error, so callers
    // cannot tell the two apart by the date.
    EXPECT_EQ(getContestJudgeStartDate(KaloContest("Bad-2")), 0.0);
    EXPECT_EQ(getContestJudgeStartDate(KaloContest("Missing-3")), 0.0);
    // The countdown is shown even for the two contests whose judging date came back as 0.
    for (const char* key : {"Soon-1", "Bad-2", "Missing-3"})
        EXPECT_TRUE(shouldShowTimeRemaining(KaloContest(key))) << key;
}

// The naming rule over the bundled profanity lists, on the shipped screens' scene.
class NameRuleTest : public card_screens_kit::CardScreensScene {
protected:
    void addPackages(const std::string&) override
    {
        // The naming rule needs these lists in the scene's bundle, and blockedWord() reads the
        // first of them back from the same folder.
        for (const char* list : {"ProfanityWordList_EN.txt", "ProfanityScanList_EN.txt", "ProfanityWhiteList_EN.txt"})
            zptest::resourcepackage::copyFromBuiltBundle(bundleDir, list);
    }
    // The first entry of the shipped word list that breaks only the last rule.
    std::string blockedWord()
    {
        // A usable word has 3 to 20 letters and nothing else, so the length and character rules
        // let it through and only the offensive-word message can result. The cast to unsigned char
        // is required because std::isalpha is undefined for negative values. An unreadable or
        // unsuitable list gives "", which the test stops on.
        std::ifstream list(bundleDir + "/ProfanityWordList_EN.txt");
        for (std::string word; std::getline(list, word);)
            if (word.size() >= 3 && word.size() <= 20 &&
                std::all_of(word.begin(), word.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)); }))
                return word;
        return "";
    }
};

TEST_F(NameRuleTest, TheFirstBrokenRuleGivesItsMessage)
{
    // Messages are compared character for character, including the blank at the end of the first
    // three.
    const std::string shortName = "Names must be at least 3 characters long. ";
    const std::string longName = "Names cannot be longer than 20 characters. ";
    const std::string characters = "Names can only contain numbers, letters and spaces. ";
    const std::string offensive =
        "WARNING: Anything deemed offensive to a user may result in a permenant ban. Please choose a different name";
    const std::string word = blockedWord();
    ASSERT_FALSE(word.empty());
    struct Case {
        const char* name;
        std::string typed;
        std::string message;
    };
    // An empty message means the name is accepted. Lengths are counted in bytes and checked before
    // characters: twenty letters plus "_" make 21 bytes and break two rules, but the length
    // message is the one returned. Both limits are inclusive, as the names of 3 and 20 letters
    // show.
    const Case cases[] = {
        {"empty", "", shortName},
        {"two letters", "ab", shortName},
        {"three letters", "abc", ""},
        {"twenty", std::string(20, 'a'), ""},
        {"twenty-one", std::string(21, 'a'), longName},
        {"too long wins over a bad character", std::string(20, 'a') + "_", longName},
        {"letters, digits and blanks", "Night Shade 7", ""},
        {"an underscore", "Night_Shade", characters},
        {"a hyphen", "Night-Shade", characters},
        // Two bytes: short, whatever the letter.
        {"one accented letter", "\xC3\xA9", shortName},
        {"an accented letter in a name", "Caf\xC3\xA9", characters},
        // Two line breaks in a row cannot be matched by the pattern's "any character", yet the
        // name holds characters outside the rule: refused all the same.
        {"two line breaks", "a\n\nb", characters},
        {"a trailing line break", "abc\n", characters},
        {"a word of the list", word, offensive},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(validateName(c.typed), c.message);
    }
}

// "SetDesign" on a content with a closing contest and a topic that allows one gun.
class SetDesignServerTest : public card_screens_kit::CardScreensScene {
protected:
    // The folder must be ready before the base class is constructed, which is why contentFolder()
    // is static and touches no member.
    SetDesignServerTest() : CardScreensScene(contentFolder()) {}
    static std::string contentFolder()
    {
        const std::string folder = zptest::gameServerContentCopy("set-design-content");
        // The judging dates are written relative to the present, so the cases do not age.
        // "Harvest-4300000001" is judged in 200000 ms, or 200 s, which falls inside the 300 s
        // before judging when entries are refused; "PistolsOnly-4300000000" has a full day left.
        zptest::writeFile(folder + "/zz_setdesigntest.json", R"({"tables": {
          "KaloContestTopics": [
            {"key": "PistolsOnly", "name": "PistolsOnly", "dateModified": 2, "isActive": "1", "productTarget": "128",
             "title": "Pistols", "topicDescription": "One gun.", "gunLimitQuery": "key == 'DemoPistol'"}],
          "KaloActiveContests": [
            {"key": "PistolsOnly-4300000000", "name": "PistolsOnly-4300000000", "dateModified": 2, "isActive": "1",
             "productTarget": "128", "state": "entering", "topicKey": "PistolsOnly", "startDate": "4300000000",
             "judgeStartDate": "$nowMs+86400000", "judgeEndDate": "$nowMs+172800000"},
            {"key": "Harvest-4300000001", "name": "Harvest-4300000001", "dateModified": 2, "isActive": "1",
             "productTarget": "128", "state": "entering", "topicKey": "Harvest", "startDate": "4300000001",
             "judgeStartDate": "$nowMs+200000", "judgeEndDate": "$nowMs+172800000"}]}})");
        return folder;
    }
    // The failure text of one "SetDesign" sent through the game's queue; "" when it succeeded.
    std::string setDesign(json body)
    {
        // Starting from a text that is not empty keeps a command that got no answer from looking
        // like a success.
        std::string failure = "<no answer>";
        ZPProductCommandQueue::sharedManager()->addCommand(ZPServerCommandObject::createServerCommand(
            "SetDesign", std::move(body), [&failure](const json&) { failure = ""; },
            [&failure](const json&, const std::string& text) { failure = text; }));
        // Both callbacks write to the local variable by reference, so the queue has to finish
        // before this function returns.
        EXPECT_TRUE(waitUntilIdle());
        return failure;
    }
    static json changed(const std::string& gun)
    {
        // The filled "M" list is what lets this design past the stock gun refusal; the case that
        // expects that refusal sends the same gun with an empty list.
        return json{{"T", "KaloGun"},
                    {"K", gun},
                    {"N", "Night Shade"},
                    {"M", json::array({json{{"N", "Attach"}, {"MN", "BarrelTip"}, {"MT", 1}, {"P", 0.5}}})}};
    }
};

TEST_F(SetDesignServerTest, EveryRefusalKeepsTheEntryOutAndTheEntrantIsTheAuthenticatedPlayer)
{
    struct Case {
        const char* name;
        json body;
        const char* error;
    };
    // Each error is a fragment of the server's message. The cases mostly spoil one thing in an
    // otherwise acceptable request, so the message shows which rule refused it: "M1911" is turned
    // down by the topic "PistolsOnly", while for "Harvest-4200000000" it gets as far as the slot
    // check.
    const Case cases[] = {
        {"no such contest", {{"contest", "Nope-1"}, {"design", changed("M1911")}}, "This contest is not taking entries"},
        {"a judged contest", {{"contest", "DesertCamo-1765152000"}, {"design", changed("M1911")}},
         "This contest is not taking entries"},
        {"judging within 300 s", {{"contest", "Harvest-4300000001"}, {"design", changed("M1911")}},
         "about to begin"},
        {"a stock gun", {{"contest", "Harvest-4200000000"}, {"design", {{"T", "KaloGun"}, {"K", "M1911"}, {"M", json::array()}}}},
         "stock gun"},
        {"a design that does not parse", {{"contest", "Harvest-4200000000"}, {"design", "{\"T\": \"KaloGun\", "}},
         "Invalid design"},
        {"a gun the server does not know", {{"contest", "Harvest-4200000000"}, {"design", changed("RayGun")}},
         "Invalid design"},
        {"a gun the topic does not allow", {{"contest", "PistolsOnly-4300000000"}, {"design", changed("M1911")}},
         "does not allow that gun"},
        {"a negative slot", {{"contest", "Harvest-4200000000"}, {"design", changed("M1911")}, {"loadoutSlot", -1}},
         "Invalid loadoutSlot"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string failure = setDesign(c.body);
        // A request that wrongly succeeds returns "", in which no fragment can be found, so it
        // fails here too.
        EXPECT_NE(failure.find(c.error), std::string::npos) << failure;
    }
    // Four of the refused requests named this contest, and none of them may have left an entry row
    // on the device.
    EXPECT_FALSE(getEntryRowForContest(KaloContest("Harvest-4200000000")).exists);

    // Another player's name and ID in the design: the server writes the caller's.
    json design = changed("DemoPistol");
    design["I"] = "D3516E0000000000000000000000C001";
    design["U"] = "Ash";
    // Here the design travels as JSON text, while the refused cases mostly send it as an object;
    // the server reads both forms. The gun satisfies the topic's query and the slot is not
    // negative, so nothing stands in the way of the entry.
    EXPECT_EQ(setDesign({{"contest", "PistolsOnly-4300000000"}, {"design", design.dump()}, {"loadoutSlot", 1}}), "");
    const ZPRow entry = getEntryRowForContest(KaloContest("PistolsOnly-4300000000"));
    ASSERT_TRUE(entry.exists);
    EXPECT_EQ(entry["designName"], "Night Shade");
    // The request holds no title: this one comes from the topic's row in the added content.
    EXPECT_EQ(entry["title"], "Pistols");
    const json stored = json::parse(entry["design"]);
    // The false "I" and "U" were replaced, while "K" is kept from the request, so the server
    // overwrites who entered but not what was entered.
    EXPECT_EQ(stored["I"], ZPProductUserManager::sharedManager()->getUserID());
    EXPECT_EQ(stored["U"], "Tester");
    EXPECT_EQ(stored["K"], "DemoPistol");

    // The contest, gun and design would pass on their own, so only the entry stored a moment ago
    // can cause this refusal.
    EXPECT_NE(setDesign({{"contest", "PistolsOnly-4300000000"}, {"design", changed("DemoPistol")}}).find("already entered"),
              std::string::npos);
}

}  // namespace contest_entry_rules_test
