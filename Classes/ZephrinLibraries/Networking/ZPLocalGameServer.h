#pragma once

#include <string>

// Where the reply check finds the two reply phrases: settings a deployment fills, or the
// local game server's descriptor for this process.
namespace ZPServerReplyKeys {
// 67 characters; its MD5 is appended to the signed reply text.
inline constexpr const char* kSuffixPhraseKey = "ZP_Reply_Suffix_Phrase";
// 51 characters; its MD5 is the HMAC key.
inline constexpr const char* kKeyPhraseKey = "ZP_Reply_Key_Phrase";
}  // namespace ZPServerReplyKeys

// Where the game finds the texts it shares with its services that a deployment keeps out of
// the code: settings a deployment fills, or the local game server's descriptor for this
// process (level 3: never saved). Never logged.
namespace ZPRunSecretKeys {
// 19 characters: signs the range match's connection key and target hits.
inline constexpr const char* kMatchSigningTextKey = "ZP_Match_Signing_Text";
// 12 letters and digits: appended to a range level's file before it is hashed.
inline constexpr const char* kLevelHashSaltKey = "ZP_Level_Hash_Salt";
// 34 characters: the start of every clan chat frame's tag.
inline constexpr const char* kClanChatIntegrityTextKey = "ZP_Clan_Chat_Integrity_Text";
// A number and a small integer that hide a trivia question's right answer.
inline constexpr const char* kTriviaAnswerFactorKey = "ZP_Trivia_Answer_Factor";
inline constexpr const char* kTriviaAnswerAddendKey = "ZP_Trivia_Answer_Addend";
}  // namespace ZPRunSecretKeys

// The clan chat service's address ("wss://..."), when a local game server gives one.
namespace ZPClanChatKeys {
inline constexpr const char* kEndpointKey = "ZP_Clan_Chat_Endpoint";
}  // namespace ZPClanChatKeys

// Points the game at a game server on this machine, from the descriptor file that server
// writes: {"commandEndpoint", "caFile", "replySuffixPhrase", "replyKeyPhrase",
// "matchSigningText", "levelHashSalt", "clanChatIntegrityText", "triviaAnswerFactor",
// "triviaAnswerAddend", "clanChatEndpoint"}.
class ZPLocalGameServer {
public:
    ZPLocalGameServer() = delete;

    // True for "https://127.0.0.1[:port]/..." and "https://[::1][:port]/..." only.
    static bool isLoopbackEndpoint(const std::string& url);
    // The same for "wss://".
    static bool isLoopbackWebSocketEndpoint(const std::string& url);

    // Reads the descriptor and, when all of it is usable, makes its endpoint the command
    // endpoint (and its optional web image and CDN paths, on the same origin, those paths),
    // trusts its CA for the origins of that endpoint and of the clan chat endpoint
    // only (ZPNetworkThread::caFileForURL), and puts the phrases, the run's secrets and the
    // clan chat endpoint in this process's settings (level 3, never saved). Otherwise changes
    // nothing and returns false with the reason in error (the reason never holds a secret).
    // Release builds refuse every descriptor: they trust the system's store only.
    static bool useDescriptorFile(const std::string& path, std::string& error);
};
