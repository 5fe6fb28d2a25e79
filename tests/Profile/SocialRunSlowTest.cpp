// The whole program, headless, against the local game server: from start-up the script of
// tests/fixtures/scripts/social.txt walks the social screens (friends, news, knowledge base)
// and the demo e-mail account's management, ending in the account's deletion and a new
// account; social-bonus.txt shows the start-up clan popup to a player of 250 points outside any
// clan. The journal, the captures, the server's log and the saved settings are checked.

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "Foundation/ZPSecureDictionary.h"
#include "KalovexRun.h"
#include "LayoutPoints.h"
#include "LoopbackGameServer.h"
#include "RunRecords.h"
#include "TestFiles.h"

namespace social_run_test {

using nlohmann::json;

constexpr int kWidth = 666;
constexpr int kHeight = 374;

std::string savedSettingsFile(const std::string& folder)
{
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         it != std::filesystem::recursive_directory_iterator(); it.increment(error))
        if (it->path().filename() == "Persistent_data_store-SecureDict.json")
            return it->path().string();
    return "";
}

// The fixture script with its layout taps made into touch lines and the run's demo password
// in place; a tap whose node is not in its layout fails the test.
std::string runScript(const std::string& demoPassword, const std::string& newPassword)
{
    std::string text = zptest::readFile(zptest::fixturesDir() + "/scripts/social.txt");
    for (const auto& [name, value] : {std::pair<std::string, std::string>{"DEMO_PASSWORD", demoPassword},
                                      std::pair<std::string, std::string>{"NEW_PASSWORD", newPassword}})
        for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at))
            text.replace(at, name.size(), value);
    std::vector<std::string> missing;
    const std::string script = zptest::expandLayoutTaps(text, kWidth, kHeight, &missing);
    for (const std::string& line : missing)
        ADD_FAILURE() << line;
    return script;
}

// The store's free stuff on: the chooser then keeps the daily spinner back, which the demo
// account would otherwise meet after each start-up.
void keepTheSpinnerBack(const std::string& contentFolder)
{
    for (const char* name : {"/content.json", "/account.json"}) {
        const std::string file = contentFolder + name;
        json content = json::parse(zptest::readFile(file));
        for (json& row : content["tables"]["KaloConfig"])
            row["configData"]["EconomyConfig"]["ShowFreeStuffInStore"] = true;
        zptest::writeFile(file, content.dump(1));
    }
}

// A new player with 250 points, outside any clan and at the first of the clan steps: every
// card worth nothing but one starting card worth 250.
void aPlayerOf250PointsWithoutAClan(const std::string& contentFolder)
{
    const json cards = json::parse(zptest::readFile(contentFolder + "/cards.json"));
    std::string single;
    for (const json& owned : cards["collectableCards"]["startingCards"])
        if (single.empty() && owned.value("count", 0) == 1 && owned.value("locked", "") != "1")
            single = owned.value("card", "");
    ASSERT_FALSE(single.empty());
    // Cards come from several content files; each one's points count.
    for (const auto& entry : std::filesystem::directory_iterator(contentFolder)) {
        if (entry.path().extension() != ".json")
            continue;
        json part = json::parse(zptest::readFile(entry.path().string()));
        if (!part.contains("tables") || !part["tables"].contains("KaloCollectableCards"))
            continue;
        for (json& card : part["tables"]["KaloCollectableCards"])
            card["points"] = card.value("key", "") == single ? "250" : "0";
        zptest::writeFile(entry.path().string(), part.dump(1));
    }

    const std::string clansFile = contentFolder + "/clans.json";
    json clans = json::parse(zptest::readFile(clansFile));
    clans["clans"]["newPlayerClan"] = "";
    clans["newUserData"]["clan"] = "";
    zptest::writeFile(clansFile, clans.dump(1));
    const std::string contentFile = contentFolder + "/content.json";
    json content = json::parse(zptest::readFile(contentFile));
    content["newUserData"]["clanPayStage"] = 0;
    zptest::writeFile(contentFile, content.dump(1));
}

// Whether an "alert" titled title came in the journal file within the seconds.
bool waitForAlert(const std::string& home, const std::string& title, double seconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        std::ifstream in(home + "/journal.jsonl");
        for (std::string line; std::getline(in, line);) {
            const json record = json::parse(line, nullptr, false);
            if (record.is_object() && record.value("event", "") == "alert" && record.value("title", "") == title)
                return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

// A point of a layout (units 1500 high, origin in the middle, Y up) in the run's pixels.
std::pair<int, int> pixelOf(const zptest::LayoutPoint& point)
{
    const double scale = kHeight / 1500.0;
    return {static_cast<int>(kWidth / 2.0 + point.x * scale), static_cast<int>(kHeight / 2.0 - point.y * scale)};
}

// The layout's blue button face, against the dark rows and backdrops around it: a third of a
// band across the button's middle at least is the face, the rest its caption.
bool looksBlue(const zptest::PngImage& image, const std::pair<int, int>& at)
{
    int blue = 0;
    int all = 0;
    for (int y = at.second - 3; y <= at.second + 3; ++y)
        for (int x = at.first - 10; x <= at.first + 10; ++x) {
            if (x < 0 || y < 0 || x >= image.width || y >= image.height)
                continue;
            const unsigned char* p = image.pixel(x, y);
            ++all;
            blue += p[2] > 150 && p[0] < 120;
        }
    return all > 0 && blue * 3 >= all;
}

// Base64 (the keychain's encoding) read back; "" for text that is not.
std::string fromBase64(const std::string& text)
{
    static const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    int bits = 0;
    unsigned value = 0;
    for (char c : text) {
        if (c == '=')
            break;
        const std::size_t at = letters.find(c);
        if (at == std::string::npos)
            return "";
        value = (value << 6) | static_cast<unsigned>(at);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<char>((value >> bits) & 0xFF));
        }
    }
    return out;
}

}  // namespace social_run_test

TEST(SocialRunSlowTest, FriendsNewsKnowledgeAndTheDemoAccountFromStartUp)
{
    using namespace social_run_test;
    const std::string content = zptest::contentWithoutWelcomeReward("social-run-content");
    keepTheSpinnerBack(content);
    zptest::InProcessGameServer server(content);
    const json descriptor = json::parse(zptest::readFile(server.descriptorPath()), nullptr, false);
    ASSERT_TRUE(descriptor.is_object());
    const std::string demoPassword = descriptor.value("demoAccountPassword", "");
    ASSERT_FALSE(demoPassword.empty());
    const std::string newPassword = "Fresh" + demoPassword.substr(0, 6) + "7";
    const std::string folder = zptest::freshFolder("social-run-files");
    const std::string scriptPath = folder + "/social.txt";
    zptest::writeFile(scriptPath, runScript(demoPassword, newPassword));
    zptest::KalovexProcess process(
        "social-run", "--headless --size 666x374 --frames 12000 --game-server '" + server.descriptorPath() +
                          "' --script '" + scriptPath + "' --out '" + folder + "'");
    // The settings as saved before the deletion empties them: taken once the password changed.
    const bool changed = waitForAlert(process.home(), "Success!", 200);
    const std::string settingsBeforeDeletion = savedSettingsFile(process.home());
    const std::string savedBeforeDeletion =
        settingsBeforeDeletion.empty() ? "" : LoadSecureStringFromPath(settingsBeforeDeletion);
    process.waitForJournalEvent("the run's end", 200);
    const zptest::ProgramRun run = process.finish();
    ASSERT_EQ(run.exitCode, 0) << run.log;
    ASSERT_TRUE(changed) << run.log;

    std::map<std::string, int> shown;
    for (const json& line : zptest::journalEvents(run, "screen.shown"))
        ++shown[line.value("screen", "")];
    for (const char* screen : {"FriendsScreen", "NewsFeedScreen", "KnowledgeBaseScreen", "ManageAccountScreen"})
        EXPECT_GE(shown[screen], 1) << screen << "\n" << run.log;

    // The board: three rows ranked, the player's own (third, by points) without a trade button;
    // after the follow a fourth row.
    const std::string friends = "KaloMenu+FriendsScreen";
    const zptest::PngImage board = zptest::readPng(zptest::screenshotPath(run, "friends.png"));
    const zptest::PngImage followed = zptest::readPng(zptest::screenshotPath(run, "followed.png"));
    ASSERT_TRUE(board.ok() && followed.ok());
    const zptest::LayoutPoint tradeInCell = zptest::layoutNodePoint(friends, "TradeButton", "FriendCell");
    ASSERT_TRUE(tradeInCell.found);
    for (int row = 0; row < 4; ++row) {
        zptest::LayoutPoint trade = zptest::layoutCellPoint(friends, "CollectionViewer", "Friend", row, 0, false);
        ASSERT_TRUE(trade.found);
        trade.x += tradeInCell.x;
        EXPECT_EQ(looksBlue(board, pixelOf(trade)), row < 2) << "row " << row;
        EXPECT_EQ(looksBlue(followed, pixelOf(trade)), row != 2) << "row " << row << " after the follow";
    }
    bool followedAlert = false;
    for (const json& alert : zptest::journalEvents(run, "alert"))
        followedAlert = followedAlert || alert.value("message", "") == "User Successfully Followed";
    EXPECT_TRUE(followedAlert);
    ASSERT_EQ(server.commandsSent("FollowUser").size(), 1u);
    EXPECT_EQ(server.commandsSent("FollowUser")[0].value("userFollowed", ""), "DEMRV1");

    // The invitation: the site's page with the profile ID in lower case.
    const std::vector<json> shares = zptest::journalEvents(run, "share");
    ASSERT_EQ(shares.size(), 1u);
    const std::string url = shares[0].value("url", "");
    const std::size_t query = url.find(".htm?u=");
    ASSERT_NE(query, std::string::npos) << url;
    const std::string profileID = url.substr(query + 7);
    EXPECT_EQ(profileID.size(), 6u) << url;
    for (char c : profileID)
        EXPECT_TRUE(std::islower(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c))) << url;
    EXPECT_NE(shares[0].value("text", "").find(profileID), std::string::npos);

    // The home's news badge shows before the news are read and is gone after.
    const zptest::LayoutPoint newsButton = zptest::layoutNodePoint("KaloMenu+V11_HomeScreen", "NewsBadge");
    ASSERT_TRUE(newsButton.found);
    const std::pair<int, int> badge = pixelOf(newsButton);
    const zptest::PngImage before = zptest::readPng(zptest::screenshotPath(run, "badge.png"));
    const zptest::PngImage after = zptest::readPng(zptest::screenshotPath(run, "read.png"));
    ASSERT_TRUE(before.ok() && after.ok());
    const zptest::MeanColour shownBadge = before.meanColour(badge.first - 1, badge.second - 1, badge.first + 1, badge.second + 1);
    const zptest::MeanColour goneBadge = after.meanColour(badge.first - 1, badge.second - 1, badge.first + 1, badge.second + 1);
    // Red, with the white of its count in the middle: red well above green, not white or grey.
    EXPECT_TRUE(shownBadge.r > 150 && shownBadge.r > shownBadge.g + 60) << shownBadge.describe();
    EXPECT_FALSE(goneBadge.r > 150 && goneBadge.r > goneBadge.g + 60) << goneBadge.describe();

    // One vote went to the server, the second tap was refused on the device; the link opened.
    const std::vector<json> votes = server.commandsSent("SubmitSurvey");
    ASSERT_EQ(votes.size(), 1u) << run.log;
    EXPECT_EQ(votes[0].value("key", ""), "FavouriteMode");
    const std::string answer = votes[0].value("answer", "");
    EXPECT_TRUE(answer == "Yes" || answer == "No" || answer == "Maybe") << answer;
    std::vector<std::string> opened;
    for (const json& line : zptest::journalEvents(run, "openURL"))
        opened.push_back(line.value("url", ""));
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0], "https://kalovex.example/community");
    EXPECT_EQ(opened[1].rfind("https://discord.com/", 0), 0u) << opened[1];

    // The read marks and the vote, as saved before the deletion.
    const json saved = json::parse(savedBeforeDeletion, nullptr, false);
    ASSERT_TRUE(saved.is_object()) << savedBeforeDeletion;
    EXPECT_EQ(saved.value("NewsLastMSReadTime", json()), json(1766000000000.0)) << saved.dump();
    EXPECT_EQ(saved.value("SurveyTaken-FavouriteMode", json()), json(true)) << saved.dump();

    // The server: the password change, the chat state, the deletion and then a new account.
    EXPECT_EQ(server.commandsSent("ChangePassword").size(), 1u);
    EXPECT_EQ(server.commandsSent("GetChatLinkState").size(), 1u);
    std::vector<json> envelopes;
    for (const std::string& body : server.logic().requestBodies())
        envelopes.push_back(json::parse(body, nullptr, false));
    std::string deletedID;
    std::string firstSecret;
    std::string newID;
    std::string newSecret;
    for (const json& envelope : envelopes) {
        if (!envelope.is_object() || !envelope.contains("commands"))
            continue;
        for (const json& command : envelope["commands"]) {
            const std::string name = command.value("command", "");
            if (name == "DeleteMe")
                deletedID = envelope.value("userID", "");
            if (name == "RegisterUser" && firstSecret.empty())
                firstSecret = command.value("SharedSecret", "");
            else if (name == "RegisterUser" && !deletedID.empty()) {
                newID = command.value("UserID", "");
                newSecret = command.value("SharedSecret", "");
            }
        }
    }
    ASSERT_FALSE(deletedID.empty()) << run.log;
    ASSERT_FALSE(newID.empty()) << "no account registered after the deletion\n" << run.log;
    EXPECT_NE(newID, deletedID);
    ASSERT_FALSE(firstSecret.empty());

    // The deep store keeps the new account's secret and no other.
    const json keychain = json::parse(zptest::readFile(run.home + "/Keychain/items.json"), nullptr, false);
    ASSERT_TRUE(keychain.is_object());
    int secrets = 0;
    for (const auto& [service, items] : keychain.items())
        for (const auto& [key, value] : items.items()) {
            const std::string text = fromBase64(value.is_string() ? value.get<std::string>() : "");
            if (text.find(firstSecret) != std::string::npos)
                ADD_FAILURE() << key << " holds the first account's secret";
            const json record = json::parse(text, nullptr, false);
            const std::string secret = record.is_object() ? record.value("SharedSecret", "") : text;
            if (key == "CurrentUser" || key == "ZP_Default_User_Secret") {
                ++secrets;
                EXPECT_EQ(secret, newSecret) << key;
            }
        }
    EXPECT_GE(secrets, 1);

    // Nothing written by the program holds the first secret or either password.
    std::string written = run.log;
    for (const json& line : run.journal)
        written += line.dump() + "\n";
    for (const std::string& secret : {firstSecret, demoPassword, newPassword})
        EXPECT_EQ(written.find(secret), std::string::npos);
}

TEST(SocialRunSlowTest, APlayerWith250PointsAndNoClanStepMeetsAClanJoiningPopup)
{
    using namespace social_run_test;
    const std::string content = zptest::contentWithoutWelcomeReward("social-bonus-content");
    aPlayerOf250PointsWithoutAClan(content);
    zptest::InProcessGameServer server(content);
    const std::string folder = zptest::freshFolder("social-bonus-files");
    const zptest::ProgramRun run = zptest::runKalovex(
        "social-bonus", "--headless --size 666x374 --frames 3000 --game-server '" + server.descriptorPath() +
                            "' --script '" + zptest::fixturesDir() + "/scripts/social-bonus.txt' --out '" + folder + "'");
    ASSERT_EQ(run.exitCode, 0) << run.log;
    EXPECT_EQ(zptest::screenEvents(run, "screen.shown", "SocialBonusScreen").size(), 1u) << run.log;
    const zptest::PngImage image = zptest::readPng(zptest::screenshotPath(run, "bonus.png"));
    ASSERT_TRUE(image.ok());
    // A clan joining popup's one button in the middle, where the popup for players with more
    // points has none; its two buttons sit lower, apart.
    for (const char* joining :
         {"KaloMenu+ClanJoinRewardsPopup", "KaloMenu+ClanJoinAdvicePopup", "KaloMenu+ClanJoinFriendsPopup"}) {
        const zptest::LayoutPoint button = zptest::layoutNodePoint(joining, "JoinClanButton");
        ASSERT_TRUE(button.found) << joining;
        EXPECT_TRUE(looksBlue(image, pixelOf(button))) << joining;
    }
    const zptest::LayoutPoint rewardsButton = zptest::layoutNodePoint("KaloMenu+IncentivesClanPopup", "JoinClanButton");
    ASSERT_TRUE(rewardsButton.found);
    EXPECT_FALSE(looksBlue(image, pixelOf(rewardsButton)));

    const std::string settings = savedSettingsFile(run.home);
    ASSERT_FALSE(settings.empty());
    const json saved = json::parse(LoadSecureStringFromPath(settings), nullptr, false);
    ASSERT_TRUE(saved.is_object());
    EXPECT_EQ(saved.value("BonusScreenShowCount", json()), json(1)) << saved.dump();
}
