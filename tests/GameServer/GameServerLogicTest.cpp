/*
 * Calls the request handler directly, with no sockets, and checks what comes back: which commands
 * a reply holds and in what order, its status, and its signature. A body from registration or
 * startupBatch goes through signedWith, which adds its checksum, then into logic.handle, and the
 * ServerReply is parsed and verified. The signature is recomputed here with OpenSSL from the same
 * phrases the fixture gave to logic, so the two must share one ReplyPhrases value. A test that
 * sends a batch for kUser must call registerUser first, since a batch from an unregistered user is
 * answered with kUnknownUser.
 */
#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "GameContent.h"
#include "GameServerLogic.h"
#include "LoopbackGameServer.h"

namespace game_server_logic_test {

using json = nlohmann::json;
using zpgameserver::GameServerLogic;
using zpgameserver::ReplyPhrases;
using zpgameserver::ServerReply;
using zpgameserver::ServerRequest;

// Written apart from the server's code, so a fault in its signing shows here.
std::string hexOf(const unsigned char* bytes, unsigned size)
{
    std::string out;
    // Two hex digits and the terminating null. A byte never needs more than two digits, and %02x
    // keeps the leading zero, so 0x0a gives "0a" and the text is always twice as long as the
    // digest.
    char pair[3];
    for (unsigned i = 0; i < size; ++i) {
        std::snprintf(pair, sizeof pair, "%02x", bytes[i]);
        out += pair;
    }
    return out;
}

std::string independentMd5(const std::string& text)
{
    // The buffer has room for the largest digest OpenSSL makes; size then tells how much was
    // filled, 16 bytes for MD5, which become 32 hex digits.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned size = 0;
    EVP_Digest(text.data(), text.size(), digest, &size, EVP_md5(), nullptr);
    return hexOf(digest, size);
}

std::string independentHmacSha1(const std::string& data, const std::string& key)
{
    // The key is used as the bytes of the string given. signatureHolds passes the 32 hex
    // characters of an MD5, not its 16 raw bytes, and the 20 byte result becomes the 40 digits
    // found in a reply.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned size = 0;
    HMAC(EVP_sha1(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(data.data()),
         data.size(), digest, &size);
    return hexOf(digest, size);
}

// The client's check: 40 lower-case hex digits at 22-61 over the rest of the text.
bool signatureHolds(const std::string& text, const ReplyPhrases& phrases)
{
    // 22 characters before the signature and 40 of it make 62. A shorter text would make
    // substr(62) throw; one of exactly 62 leaves an empty rest.
    if (text.size() < 62)
        return false;
    const std::string embedded = text.substr(22, 40);
    for (char c : embedded)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    // What is signed is the reply with its signature value left empty: the text up to and
    // including the opening quote, then straight on from the closing quote. The MD5 of the suffix
    // phrase is appended for hashing only and does not appear in the reply.
    const std::string signedText = text.substr(0, 22) + text.substr(62);
    return embedded ==
           independentHmacSha1(signedText + independentMd5(phrases.suffixPhrase), independentMd5(phrases.keyPhrase));
}

// The client's check of every text that differs from a signed one in one byte, by the same
// independent HMAC-SHA1 (key and pads as RFC 2104 writes them): each changed text's inner hash
// resumes from the state before the changed byte's block, so a reply of n bytes costs n^2 / 2
// hashed bytes rather than n^2, and no text is copied.
class OneByteChanges {
public:
    // Needs a text of at least 62 bytes, or substr throws, so callers check signatureHolds first.
    // Both strings are copies, so the caller's text may change or go away afterwards.
    OneByteChanges(const std::string& text, const ReplyPhrases& phrases)
        : text_(text), signed_(text.substr(0, 22) + text.substr(62) + independentMd5(phrases.suffixPhrase))
    {
        const std::string key = independentMd5(phrases.keyPhrase);
        // The key is 32 characters, shorter than SHA-1's 64 byte block, so it is used without
        // being hashed first. The XOR below touches the first 32 bytes of each pad; the other 32
        // keep the plain pad value, as if the key were filled up with zeros.
        std::string inner(64, '\x36');
        std::string outer(64, '\x5c');
        for (std::size_t i = 0; i < key.size(); ++i) {
            inner[i] = static_cast<char>(inner[i] ^ key[i]);
            outer[i] = static_cast<char>(outer[i] ^ key[i]);
        }
        outerPad_ = outer;
        EVP_MD_CTX* state = EVP_MD_CTX_new();
        EVP_DigestInit_ex(state, EVP_sha1(), nullptr);
        EVP_DigestUpdate(state, inner.data(), inner.size());
        // Saves the hash state before each block is fed in, so blocks_[k] covers the inner pad and
        // the first k * 64 signed bytes. For 150 signed bytes, states are saved at 0, 64 and 128,
        // and the last update takes the remaining 22 bytes.
        for (std::size_t at = 0; at < signed_.size(); at += 64) {
            blocks_.push_back(EVP_MD_CTX_new());
            EVP_MD_CTX_copy_ex(blocks_.back(), state);
            EVP_DigestUpdate(state, signed_.data() + at, std::min<std::size_t>(64, signed_.size() - at));
        }
        EVP_MD_CTX_free(state);
    }
    // Each saved state is owned by this object alone and is freed once here.
    ~OneByteChanges()
    {
        for (EVP_MD_CTX* block : blocks_)
            EVP_MD_CTX_free(block);
    }
    // A copy would hold the same raw pointers and free them a second time.
    OneByteChanges(const OneByteChanges&) = delete;
    OneByteChanges& operator=(const OneByteChanges&) = delete;

    // The unchanged text holds from every block the hash can resume at: the flips below are
    // checked by a hash that works, not failed by a broken one.
    bool holdsFromEveryBlock()
    {
        const std::string embedded = text_.substr(22, 40);
        // Each step starts at a block boundary, so each saved state is used once: at 128, for
        // example, signatureFrom resumes from blocks_[2].
        for (std::size_t at = 0; at < signed_.size(); at += 64)
            if (signatureFrom(at) != embedded)
                return false;
        return true;
    }

    // Whether the client's check holds for the text with byte i's lowest bit flipped.
    bool holdsWithBitFlipped(std::size_t i)
    {
        // A fresh copy each call, so a flip inside the signature never carries over to the next
        // byte's check.
        std::string embedded = text_.substr(22, 40);
        if (i >= 22 && i < 62) {
            // Inside the signature only the embedded digits change; the signed text does not
            // contain them. Flipping the lowest bit turns '8' into '9', still a digit, but 'a'
            // into a backquote and 'f' into 'g', which the loop below rejects.
            embedded[i - 22] = static_cast<char>(embedded[i - 22] ^ 0x01);
            for (char c : embedded)
                if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
                    return false;
            // Nothing in the signed text changed, so the hash may resume anywhere. Passing the
            // size picks the last block, which leaves the least to hash.
            return embedded == signatureFrom(signed_.size());
        }
        // The signed text lacks the 40 signature digits, so positions after them move down by 40:
        // byte 62 of the reply, the quote that closes the signature, is byte 22 of signed_.
        const std::size_t at = i < 22 ? i : i - 40;
        // The flip is made in place and undone after hashing, so each call starts from the
        // original text. The saved state stays valid because it covers only bytes before the
        // changed block: for byte 130 it is blocks_[2], which ends at byte 127.
        signed_[at] = static_cast<char>(signed_[at] ^ 0x01);
        const bool holds = embedded == signatureFrom(at);
        signed_[at] = static_cast<char>(signed_[at] ^ 0x01);
        return holds;
    }

private:
    // The signature of the signed text, its inner hash resumed at the block holding `changed`.
    std::string signatureFrom(std::size_t changed)
    {
        // The clamp keeps a position at the end of the text inside blocks_. With 128 signed bytes
        // there are two states, and 128 / 64 would be index 2, one too far; 127 / 64 gives the
        // last one. signed_ is never empty, as it ends in the 32 digits of the suffix hash.
        const std::size_t block = std::min(changed, signed_.size() - 1) / 64;
        // Works on a copy, since finishing a hash uses its state up and the saved one is needed
        // again for other bytes of the same block.
        EVP_MD_CTX* state = EVP_MD_CTX_new();
        EVP_MD_CTX_copy_ex(state, blocks_[block]);
        EVP_DigestUpdate(state, signed_.data() + block * 64, signed_.size() - block * 64);
        unsigned char innerDigest[EVP_MAX_MD_SIZE];
        unsigned size = 0;
        EVP_DigestFinal_ex(state, innerDigest, &size);
        // The second half of HMAC: a new SHA-1 over the outer pad and the 20 bytes of the inner
        // digest. The same context can be started again once it has been finished.
        EVP_DigestInit_ex(state, EVP_sha1(), nullptr);
        EVP_DigestUpdate(state, outerPad_.data(), outerPad_.size());
        EVP_DigestUpdate(state, innerDigest, size);
        unsigned char digest[EVP_MAX_MD_SIZE];
        EVP_DigestFinal_ex(state, digest, &size);
        EVP_MD_CTX_free(state);
        return hexOf(digest, size);
    }

    std::string text_;
    // The text without its signature digits, followed by the suffix hash. holdsWithBitFlipped
    // changes it for the length of a call, so one object must not be used from two threads at
    // once.
    std::string signed_;
    std::string outerPad_;
    // One state per 64 bytes of signed_, the last block possibly a short one.
    std::vector<EVP_MD_CTX*> blocks_;
};

// The account the helpers below use by default. Its batches must be signed with the secret it was
// registered with, or they get kInvalidChecksum.
const char* const kUser = "A1B2C3D4E5F60718293A4B5C6D7E8F90";
const char* const kSecret = "5EC12E75EC12E75EC12E75EC12E75EC12E75EC12E75EC12E75EC12E75EC12E7A";

// A registration names its user inside the command as "UserID", while other batches name theirs at
// the top level as "userID". It is signed with the very secret it brings along.
std::string registration(const std::string& user = kUser, const std::string& secret = kSecret)
{
    // The extra pair of braces makes "commands" an array holding one object. Without it the JSON
    // library would build a plain object, and the server answers that as malformed.
    return json{{"commands", {{{"command", "RegisterUser"}, {"index", 0}, {"UserID", user}, {"SharedSecret", secret}}}},
                {"debugUser", false},
                {"platform", "linux"}}
        .dump();
}

// tableTimes and userTableTimes tell the server how new the client's rows are, table by table; an
// empty object means the client has none and gets everything. GetUserData is asked last, yet the
// record comes before the answers to the other three.
std::string startupBatch(const json& tableTimes, const std::string& user = kUser,
                         const json& userTableTimes = json::object())
{
    json body = json::parse(R"({"commands":[{"chart":0,"command":"GetTopEntries","index":0},
        {"command":"GetGlobalCardCountAndPrice","index":1},{"command":"GetTrades","index":2},
        {"command":"GetUserData","index":3}],"debugUser":false,"device":1700000000.0,"platform":"linux",
        "splitTest":"default","userTableTimes":{},"versionMajor":1,"versionMinor":0})");
    body["tableTimes"] = tableTimes;
    body["userTableTimes"] = userTableTimes;
    body["userID"] = user;
    return body.dump();
}

// The checksum is taken over the exact bytes of the body, so the body must not be changed or
// dumped anew afterwards; even an added space breaks it.
ServerRequest signedWith(const std::string& body, const std::string& secret)
{
    return ServerRequest{body, {{"checksum", GameServerLogic::checksum(body, secret)}}};
}

class GameServerLogicTest : public testing::Test {
protected:
    GameServerLogicTest()
        : phrases(ReplyPhrases::random()), logic(phrases, GameServerLogic::loadContent(zptest::gameServerContentDir()))
    {
    }

    // Registers kUser and expects it to work.
    void registerUser()
    {
        // A failed ASSERT in here leaves only this helper. The calling test goes on, with the
        // failure recorded.
        const ServerReply reply = logic.handle(signedWith(registration(), kSecret));
        ASSERT_EQ(reply.status, 200);
        ASSERT_TRUE(signatureHolds(reply.body, phrases)) << reply.body;
        const json parsed = json::parse(reply.body);
        // A registration gets no commands back, only metadata.
        EXPECT_EQ(parsed["commands"], json::array());
        EXPECT_EQ(parsed["metadata"]["cacheReady"], true);
        EXPECT_TRUE(logic.hasUser(kUser));
    }

    // The reply's zephrinError, after checking the reply is still signed.
    std::string errorOf(const ServerReply& reply)
    {
        EXPECT_EQ(reply.status, 200);
        EXPECT_TRUE(signatureHolds(reply.body, phrases)) << reply.body;
        // Parsing without exceptions: a body that is not JSON gives a discarded value, which is no
        // object, and so the empty string. A reply without an error gives the same, so an empty
        // result alone does not prove a good reply.
        const json parsed = json::parse(reply.body, nullptr, false);
        return parsed.is_object() ? parsed.value("zephrinError", "") : "";
    }

    // Must stay declared before logic, which is constructed from it; members are initialised in
    // the order of declaration.
    ReplyPhrases phrases;
    GameServerLogic logic;
};

TEST_F(GameServerLogicTest, TheStartUpBatchGetsNewerRowsAndUserDataBeforeAnyAnswer)
{
    registerUser();
    const ServerReply reply = logic.handle(signedWith(startupBatch(json::object()), kSecret));
    ASSERT_EQ(reply.status, 200);
    ASSERT_TRUE(signatureHolds(reply.body, phrases));
    const json parsed = json::parse(reply.body);
    EXPECT_EQ(parsed["metadata"]["cacheReady"], true);
    EXPECT_TRUE(parsed["metadata"]["serverTime"].is_number_integer());
    const json& commands = parsed["commands"];
    // The card counts' command brings the new player's starting collection along; the record's
    // command brings the welcome reward (its cards, then the reward) before the record.
    ASSERT_EQ(commands.size(), 9u) << commands.dump();
    EXPECT_EQ(commands[0]["command"], "AddToTables");
    EXPECT_EQ(commands[1]["command"], "AddToTables");
    EXPECT_TRUE(commands[1]["data"].contains("KaloOwnedCollectableCards"));
    EXPECT_TRUE(commands[1]["data"].contains("KaloUserRewardComplete"));
    EXPECT_EQ(commands[2]["command"], "AddToTables");
    EXPECT_TRUE(commands[2]["data"].contains("KaloOwnedCollectableCards"));
    EXPECT_EQ(commands[3]["command"], "GotReward");
    // The profile's start: the players a new player follows and the one it has blocked.
    EXPECT_TRUE(commands[4]["data"].contains("KaloFollows"));
    EXPECT_EQ(commands[5]["command"], "SetUserData");
    EXPECT_TRUE(commands[5].contains("subscribedUntil"));
    // The answers come last. GetTopEntries, the card counts and the trades (indexes 0 to 2) each
    // get a RespondToIndex, while GetUserData (index 3) is answered by SetUserData above.
    EXPECT_EQ(commands[6]["command"], "RespondToIndex");
    EXPECT_EQ(commands[7]["command"], "RespondToIndex");
    EXPECT_EQ(commands[7]["index"], 1);
    EXPECT_EQ(commands[7]["response"]["DemoAK47Common"], json::parse("[120, 40, 35]"));
    // The player's trades: the demo trades every new player finds.
    EXPECT_EQ(commands[8]["index"], 2);
    EXPECT_EQ(commands[8]["response"].size(), 4u);

    const json& rows = commands[0]["data"]["KaloConfig"];
    // The default configuration and the second split test the developer menu offers.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]["key"], "default");  // string primary key
    EXPECT_EQ(rows[1]["key"], "B");
    ASSERT_TRUE(rows[0]["configData"].is_string());
    // configData is a string that itself holds JSON, so it has to be parsed a second time.
    const json config = json::parse(rows[0]["configData"].get<std::string>());
    for (const char* pointer :
         {"/VersionConfig", "/StoreConfig", "/TrainingConfig/Triggers", "/TrainingConfig/TutorialDefaults",
          "/TrainingConfig/SortByOwned", "/TrainingConfig", "/LoadoutConfig/FreeSlots", "/ContestConfigGlobal",
          "/DailyRewardConfig", "/ContestConfigGlobal/Percentile/RewardPercent", "/EconomyConfig",
          "/ReferralConfig/SharePath", "/ReferralConfig/ShareText", "/RangeConfig", "/SurveyConfig/Surveys",
          "/ReputationConfig/ReputationFairWarnings", "/ReputationConfig/ReputationPoliteWarnings",
          "/ReputationConfig/StarsNeededToPost", "/ReputationConfig/StarsNeededToMessage",
          "/ReputationConfig/StarsNeededToSendUnfair", "/ClanConfig", "/ClanConfig/ClanXPRewards",
          "/ClanConfig/Permissions", "/ClanConfig/Emblems"})
        EXPECT_TRUE(config.contains(json::json_pointer(pointer))) << pointer;
    EXPECT_TRUE(config["LoadoutConfig"]["FreeSlots"].is_number_integer());
    EXPECT_FALSE(config["TrainingConfig"]["TutorialDefaults"].empty());
    for (const char* key : {"RetireMessage", "RetireBelow", "ForceUpdateMessage", "ForceUpdateURL", "ForceUpdateBelow"})
        EXPECT_TRUE(config["VersionConfig"].contains(key)) << key;

    // A client that already has every row gets none (each table's time is its newest row's);
    // other commands get metadata and nothing else.
    const json shipped = zpgameserver::GameContent::loadFolder(zptest::gameServerContentDir());
    // Takes the largest dateModified in each table, with a row that has none counting as 0: rows
    // at 1 and 3 give 3. A table without rows gets no entry.
    json newest = json::object();
    for (const auto& [table, rows] : shipped["tables"].items())
        for (const json& row : rows)
            newest[table] = std::max(newest.value(table, 0.0), row.value("dateModified", 0.0));
    // Guards the check below: an empty or wrongly read newest would make the server send its rows
    // again.
    ASSERT_EQ(newest["KaloConfig"], 1.0);
    // The player's own tables are compared with userTableTimes instead. These times lie far ahead,
    // so that none of their rows counts as newer.
    const json userNewest = {{"KaloOwnedCollectableCards", 1e11}, {"KaloUserRewardComplete", 1e14}, {"KaloLoadouts", 1e11},
                             {"KaloEntries", 1e14}, {"KaloUserSeasonStatus", 1e14}, {"KaloBadLuckTracking", 1e14},
                             {"KaloFollows", 1e14}};
    const ServerReply upToDate = logic.handle(signedWith(startupBatch(newest, kUser, userNewest), kSecret));
    ASSERT_TRUE(signatureHolds(upToDate.body, phrases));
    // The record and the three answers (hot chart, card counts, trades).
    EXPECT_EQ(json::parse(upToDate.body)["commands"].size(), 4u) << upToDate.body;
    // With no rows to send and the welcome reward already given by the first batch, the record
    // moves up to the front.
    EXPECT_EQ(json::parse(upToDate.body)["commands"][0]["command"], "SetUserData");

    const std::string other = json{{"commands", {{{"command", "SetPushToken"}, {"index", 0}, {"tokenID", "t"}}}},
                                   {"userID", kUser}}
                                  .dump();
    const ServerReply plain = logic.handle(signedWith(other, kSecret));
    ASSERT_TRUE(signatureHolds(plain.body, phrases));
    EXPECT_EQ(json::parse(plain.body)["commands"], json::array());
    EXPECT_TRUE(json::parse(plain.body).contains("metadata"));
}

TEST_F(GameServerLogicTest, AGunStatusRowIsMadeForACatalogueGunOnly)
{
    registerUser();
    const ServerReply startup = logic.handle(signedWith(startupBatch(json::object()), kSecret));
    // With empty table times, the first command carries the whole gun table. guns is a copy, so
    // the iterator found in it outlives the parsed reply.
    const json guns = json::parse(startup.body)["commands"][0]["data"]["KaloGun"];
    const auto pistol = std::find_if(guns.begin(), guns.end(), [](const json& gun) { return gun["key"] == "DemoPistol"; });
    // Must come before the iterator is dereferenced.
    ASSERT_NE(pistol, guns.end()) << startup.body;
    EXPECT_EQ((*pistol)["isActive"], "1");
    EXPECT_EQ((*pistol)["productTarget"], "128");

    // One gun from the catalogue, one unknown name, and one that is a number rather than a string
    // and has no card either.
    const std::string body = json{{"commands", {{{"command", "CreateGunStatusRow"}, {"index", 0}, {"gun", "DemoPistol"}, {"card", ""}},
                                                {{"command", "CreateGunStatusRow"}, {"index", 1}, {"gun", "NoSuchGun"}, {"card", ""}},
                                                {{"command", "CreateGunStatusRow"}, {"index", 2}, {"gun", 7}}}},
                                  {"userID", kUser}}
                                 .dump();
    const ServerReply reply = logic.handle(signedWith(body, kSecret));
    ASSERT_TRUE(signatureHolds(reply.body, phrases)) << reply.body;
    const json commands = json::parse(reply.body)["commands"];
    // One row for the first command and one failure for each of the other two, so the command that
    // worked gets no RespondToIndex beside its row. A bad command does not stop the rest of the
    // batch.
    ASSERT_EQ(commands.size(), 3u) << reply.body;
    // The row first, so the store holds it when the command is answered.
    EXPECT_EQ(commands[0]["command"], "AddToTables");
    const json rows = commands[0]["data"]["KaloOwnedCards"];
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["key"], "DemoPistol");
    EXPECT_EQ(rows[0]["card"], "DemoPistol");
    for (const char* column : {"dateModified", "activeLoadout", "loadoutSlots", "xLocation", "yLocation"})
        EXPECT_TRUE(rows[0][column].is_string()) << column;
    // Here i is both the place in the reply and the command's index, because the row took place 0.
    for (int i = 1; i <= 2; ++i) {
        EXPECT_EQ(commands[i]["command"], "RespondToIndex");
        EXPECT_EQ(commands[i]["index"], i);
        EXPECT_EQ(commands[i]["failed"], true);
        EXPECT_EQ(commands[i]["error"], GameServerLogic::kUnknownGun);
    }
}

TEST_F(GameServerLogicTest, TheSignatureMatchesAnIndependentHmacAndAnyChangedByteBreaksIt)
{
    registerUser();
    const std::string text = logic.handle(signedWith(startupBatch(json::object()), kSecret)).body;
    ASSERT_TRUE(signatureHolds(text, phrases));
    // These 22 characters fix where the signature starts. A changed or reordered opening would
    // move it away from the offsets used above.
    EXPECT_EQ(text.compare(0, 22, R"({"responseSignature":")"), 0);
    OneByteChanges changes(text, phrases);
    ASSERT_TRUE(changes.holdsFromEveryBlock());
    // Covers the opening, the signature digits and everything after them, so no byte of a reply
    // lies outside the check.
    for (std::size_t i = 0; i < text.size(); ++i)
        EXPECT_FALSE(changes.holdsWithBitFlipped(i)) << "byte " << i;
    // Other phrases do not verify it either.
    EXPECT_FALSE(signatureHolds(text, ReplyPhrases::random()));
}

TEST_F(GameServerLogicTest, ChecksumAndAccountFaultsGetTheTextsStartUpRecognises)
{
    registerUser();
    const std::string batch = startupBatch(json::object());
    struct Case {
        const char* name;
        ServerRequest request;
        const char* error;
    };
    ServerRequest unsignedBatch{batch, {}};
    ServerRequest upperCaseChecksum = signedWith(batch, kSecret);
    // headers["checksum"] gives a reference, so the header is changed in place. The cast to
    // unsigned char is needed because toupper is undefined for negative values.
    for (char& c : upperCaseChecksum.headers["checksum"])
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Most rows change one thing in a request that would otherwise pass. The extra space leaves
    // the JSON's meaning alone and shows that bytes are checked, not content. The takeover is
    // signed correctly with the secret it brings, so it passes the checksum and is refused only
    // because the user exists.
    const std::vector<Case> cases = {
        {"signed with another key", signedWith(batch, "not-the-secret"), GameServerLogic::kInvalidChecksum},
        {"no checksum", unsignedBatch, GameServerLogic::kInvalidChecksum},
        {"checksum of another body", ServerRequest{batch, {{"checksum", GameServerLogic::checksum(batch + " ", kSecret)}}},
         GameServerLogic::kInvalidChecksum},
        {"unknown user", signedWith(startupBatch(json::object(), "NOBODY"), kSecret), GameServerLogic::kUnknownUser},
        {"no userID", signedWith(R"({"commands":[{"command":"GetUserData","index":0}]})", kSecret),
         GameServerLogic::kUnknownUser},
        {"registration signed with another key", signedWith(registration("NEWUSER", "s1"), "s2"),
         GameServerLogic::kInvalidChecksum},
        {"registration taking over an account", signedWith(registration(kUser, "other"), "other"),
         GameServerLogic::kUserExists},
    };
    for (const Case& c : cases) {
        // errorOf also expects status 200 and a valid signature: account faults travel in ordinary
        // signed replies.
        EXPECT_EQ(errorOf(logic.handle(c.request)), c.error) << c.name;
    }
    // A checksum in upper case is another text; only the exact lower-case one is accepted.
    EXPECT_EQ(errorOf(logic.handle(upperCaseChecksum)), GameServerLogic::kInvalidChecksum);
    // Nothing of that changed the accounts: the owner still gets through.
    EXPECT_FALSE(logic.hasUser("NEWUSER"));
    // Parsed directly, since errorOf would return an empty string for an unreadable body too.
    const json ok = json::parse(logic.handle(signedWith(batch, kSecret)).body);
    EXPECT_FALSE(ok.contains("zephrinError")) << ok.dump();
    // Registering the same account again (a recreated account) is accepted.
    registerUser();
}

// No user is registered, as none of these bodies should get as far as an account. Unlike account
// faults, they get status 400 and the fixed kMalformed text, with no signature.
TEST_F(GameServerLogicTest, MalformedRequestsGetAnErrorReplyNeverACrash)
{
    for (const std::string& body : {std::string(), std::string("not json"), std::string("[]"), std::string("{}"),
                                   std::string(R"({"commands":{}})"), std::string(R"({"commands":[1]})"),
                                   std::string(R"({"commands":[{"index":0}]})"),
                                   std::string(R"({"commands":[{"command":7}]})"),
                                   std::string(R"({"commands":[{"command":"RegisterUser","UserID":"U"}]})"),
                                   std::string(R"({"commands":[{"command":"RegisterUser","UserID":"","SharedSecret":"s"}]})"),
                                   std::string(R"({"commands":[{"command":"GetUserData")"),
                                   std::string("{\"commands\":[]}\xff")}) {
        // Signed with "s", the secret in the body with the empty UserID, so that one is refused
        // for its content and not for its checksum.
        const ServerReply reply = logic.handle(signedWith(body, "s"));
        EXPECT_EQ(reply.status, 400) << body;
        EXPECT_EQ(reply.body, GameServerLogic::kMalformed) << body;
    }
}

TEST_F(GameServerLogicTest, TestSwitchesShapeTheReplies)
{
    registerUser();
    const ServerRequest batch = signedWith(startupBatch(json::object()), kSecret);

    zpgameserver::TestSwitches switches;
    switches.cacheNotReadyReplies = 2;
    logic.setSwitches(switches);
    // The same signed batch is sent three times and accepted each time. The count of 2 covers the
    // first two replies, and the third is ready again.
    for (bool expected : {false, false, true}) {
        const ServerReply reply = logic.handle(batch);
        ASSERT_TRUE(signatureHolds(reply.body, phrases));
        EXPECT_EQ(json::parse(reply.body)["metadata"]["cacheReady"], expected);
    }

    struct Case {
        const char* name;
        zpgameserver::TestSwitches switches;
        int status;
        bool emptyBody;
        bool signatureValid;
        std::string error;
        int delayMs;
    };
    // Starts from default switches and changes one, so each case shows the effect of a single
    // switch.
    auto with = [](auto change) {
        zpgameserver::TestSwitches s;
        change(s);
        return s;
    };
    const std::vector<Case> cases = {
        {"zephrinError", with([](auto& s) { s.zephrinError = "Error: Server busy"; }), 200, false, true,
         "Error: Server busy", 0},
        {"corrupted signature", with([](auto& s) { s.corruptSignature = true; }), 200, false, false, "", 0},
        {"HTTP 500", with([](auto& s) { s.failStatus = 500; }), 500, true, false, "", 0},
        {"empty body", with([](auto& s) { s.emptyBody = true; }), 200, true, false, "", 0},
        {"delay", with([](auto& s) { s.delayMs = 250; }), 200, false, true, "", 250},
    };
    for (const Case& c : cases) {
        // Replaces the earlier switches as a whole. The delay case depends on this: it expects a
        // signed 200 reply after cases with a broken signature, a 500 and an empty body.
        logic.setSwitches(c.switches);
        const ServerReply reply = logic.handle(batch);
        EXPECT_EQ(reply.status, c.status) << c.name;
        EXPECT_EQ(reply.body.empty(), c.emptyBody) << c.name;
        // The delay is read as a number from the reply; no time is measured here.
        EXPECT_EQ(reply.delayMs, c.delayMs) << c.name;
        // An empty body has no signature, and parsing it would throw, so signatureValid and error
        // are not looked at for these cases.
        if (c.emptyBody)
            continue;
        EXPECT_EQ(signatureHolds(reply.body, phrases), c.signatureValid) << c.name;
        // The reply with the corrupted signature must still parse: only its signature is wrong,
        // not its JSON.
        EXPECT_EQ(json::parse(reply.body).value("zephrinError", ""), c.error) << c.name;
    }
}

}  // namespace game_server_logic_test
