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

// Points the game at a game server on this machine, from the descriptor file that server
// writes: {"commandEndpoint", "caFile", "replySuffixPhrase", "replyKeyPhrase"}.
class ZPLocalGameServer {
public:
    ZPLocalGameServer() = delete;

    // True for "https://127.0.0.1[:port]/..." and "https://[::1][:port]/..." only.
    static bool isLoopbackEndpoint(const std::string& url);

    // Reads the descriptor and, when all of it is usable, makes its endpoint the command
    // endpoint, trusts its CA for that endpoint's origin only and puts the phrases in this
    // process's settings (never saved). Otherwise changes nothing and returns false with the
    // reason in error (the reason never holds a phrase). Release builds refuse every
    // descriptor: they trust the system's store only.
    static bool useDescriptorFile(const std::string& path, std::string& error);
};
