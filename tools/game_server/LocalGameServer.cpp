/*
 * Puts the running server together: a private folder, the game logic with its player store in that
 * folder, an HTTPS listener in front, and a descriptor file that publishes the result. The
 * constructor's order matters, since the store needs the folder, the handlers need the logic and
 * the listener, and the descriptor needs the listener's port. Command requests go through a lambda
 * to GameServerLogic::handle, while the pushes of committed commands go to the clan chat service.
 * stop() closes the listener and removes the descriptor, and the destructor calls it again before
 * the parts are destroyed. The file helpers report what they cannot accept by throwing
 * std::runtime_error.
 */
#include "LocalGameServer.h"
#include "MatchServer.h"

#include "ClanChatService.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include <nlohmann/json.hpp>

#include "LoopbackHttpsServer.h"
#include "PlayerStore.h"

namespace zpgameserver {

using nlohmann::json;

namespace local_game_server_detail {

// A new folder only this user can enter; an existing one must be ours and either empty or an
// earlier run's (it holds the player store).
void makePrivateFolder(const std::string& folder) {
    // The folder is created first and examined only on EEXIST, so nothing can slip in between a
    // check and the creation.
    if (mkdir(folder.c_str(), 0700) != 0) {
        if (errno != EEXIST)
            throw std::runtime_error("game server: cannot make " + folder + ": " + std::strerror(errno));
        struct stat info {};
        struct stat store {};
        const std::string storePath = folder + "/" + PlayerStore::kFileName;
        // lstat looks at a symbolic link itself, so a link under the store's name does not count
        // as an earlier run's store, and neither does another user's file.
        const bool earlierRun = lstat(storePath.c_str(), &store) == 0 && S_ISREG(store.st_mode) &&
                                store.st_uid == geteuid();
        std::error_code error;
        // is_empty gives false when it fails, so a folder that cannot be listed is refused along
        // with one that holds foreign files.
        if (lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != geteuid() ||
            !(earlierRun || std::filesystem::is_empty(folder, error)))
            throw std::runtime_error("game server: " + folder +
                                     " must be a new or empty folder of this user, or an earlier run's");
        // The store is made (with its schema) before the CA: an empty one beside the CA lost its players.
        struct stat ca {};
        // With no ca.pem beside it, a store of zero length still passes as an earlier run's; only
        // the pair of an empty store and a CA is refused.
        if (earlierRun && store.st_size == 0 && lstat((folder + "/ca.pem").c_str(), &ca) == 0)
            throw std::runtime_error("game server: " + storePath +
                                     " is empty, but the folder held an earlier run's players; not starting "
                                     "over them (restore the file, or give a new folder)");
    }
    // This runs for a new folder too: it also narrows an existing folder that was open wider than
    // 0700.
    if (chmod(folder.c_str(), 0700) != 0)
        throw std::runtime_error("game server: cannot protect " + folder);
}

// Written whole under a temporary name, then renamed: a reader never sees half a descriptor.
void writePrivateFile(const std::string& path, const std::string& text) {
    const std::string temp = path + ".tmp";
    unlink(temp.c_str());  // left by a run that stopped while writing
    // O_EXCL makes the open fail if anything still stands under the temporary name, a symbolic
    // link included. The mode is given at creation, so there is no moment when others could read
    // the text.
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        throw std::runtime_error("game server: cannot write " + temp + ": " + std::strerror(errno));
    std::size_t done = 0;
    // write may take fewer bytes than asked, so the loop goes on from where it stopped. An
    // interrupted call is repeated at the same offset, and a result of 0 counts as a failure,
    // which keeps the loop from spinning.
    while (done < text.size()) {
        const ssize_t written = write(fd, text.data() + done, text.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            close(fd);
            unlink(temp.c_str());
            throw std::runtime_error("game server: cannot write " + temp);
        }
        done += static_cast<std::size_t>(written);
    }
    // The bytes must reach the disk before the rename gives them the final name; otherwise a crash
    // could leave that name on an incomplete file. The result is kept until after close so that
    // the descriptor is released on both paths.
    const bool synced = fsync(fd) == 0;
    close(fd);
    if (!synced || rename(temp.c_str(), path.c_str()) != 0) {
        unlink(temp.c_str());
        throw std::runtime_error("game server: cannot write " + path);
    }
}

json readSettingsFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    // Parsing without exceptions yields a discarded value for bad text, and that is no object. A
    // missing file, an empty one and a JSON array therefore all end in the same error below.
    json settings = json::parse(text.str(), nullptr, false);
    if (!in || !settings.is_object())
        throw std::runtime_error("game server: " + path + " is not a JSON object");
    return settings;
}

// The folder's files of the given extensions, under prefix by name; the folder is the build's,
// read once, so the files are fixed for the run.
void serveFolder(zploopback::LoopbackHttpsServer& listener, const std::string& folder, const char* prefix,
                 const std::vector<std::string>& extensions) {
    // Given an error code, the iterator of a folder that cannot be opened equals the end iterator,
    // so a missing folder serves nothing instead of throwing.
    std::error_code listError;
    for (const auto& entry : std::filesystem::directory_iterator(folder, listError)) {
        std::error_code typeError;
        const std::string extension = entry.path().extension().string();
        // Subfolders are not entered, and the extension must match exactly: "a.PNG" is not served
        // for ".png".
        if (entry.is_regular_file(typeError) &&
            std::find(extensions.begin(), extensions.end(), extension) != extensions.end())
            listener.serveFile(std::string(prefix) + entry.path().filename().string(), entry.path().string());
    }
}

}  // namespace local_game_server_detail

RunSecrets LocalGameServer::readSecretsFile(const std::string& path) {
    const json settings = local_game_server_detail::readSettingsFile(path);
    // Random values come first and the file's members replace them one by one, so a file may hold
    // just some of the secrets.
    RunSecrets secrets = RunSecrets::random();
    auto text = [&settings](const char* name, std::string& into) {
        // A member of the wrong type becomes an empty text instead of being skipped. Skipping it
        // would leave the random value in place and hide the mistake from valid() below.
        if (settings.contains(name))
            into = settings[name].is_string() ? settings[name].get<std::string>() : std::string();
    };
    text("matchSigningText", secrets.matchSigningText);
    text("levelHashSalt", secrets.levelHashSalt);
    text("clanChatIntegrityText", secrets.clanChatIntegrityText);
    text("demoAccountPassword", secrets.demoAccountPassword);
    text("passwordSalt1", secrets.passwordSalt1);
    text("passwordSalt2", secrets.passwordSalt2);
    text("storeReceiptKey", secrets.storeReceiptKey);
    // The factor takes any JSON number, the addend only an integer: an addend of 2.5 turns into 0
    // here, just as a text would.
    if (settings.contains("triviaAnswerFactor"))
        secrets.triviaAnswerFactor =
            settings["triviaAnswerFactor"].is_number() ? settings["triviaAnswerFactor"].get<double>() : 0.0;
    if (settings.contains("triviaAnswerAddend"))
        secrets.triviaAnswerAddend =
            settings["triviaAnswerAddend"].is_number_integer() ? settings["triviaAnswerAddend"].get<int>() : 0;
    if (!secrets.valid())
        throw std::runtime_error("game server: " + path +
                                 ": a run secret it holds is malformed (see docs/formats/game-server.md)");
    return secrets;
}

ReplyPhrases LocalGameServer::readPhrasesFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    const json settings = json::parse(text.str(), nullptr, false);
    ReplyPhrases phrases;
    // is_object() has to be asked before value(), which throws on anything but an object. A
    // missing member yields null, which is no string, so both phrases stay empty and the length
    // check below raises the one error for every kind of bad file.
    if (in && settings.is_object() && settings.value("replySuffixPhrase", json()).is_string() &&
        settings.value("replyKeyPhrase", json()).is_string()) {
        phrases.suffixPhrase = settings["replySuffixPhrase"].get<std::string>();
        phrases.keyPhrase = settings["replyKeyPhrase"].get<std::string>();
    }
    if (!phrases.valid())
        throw std::runtime_error("game server: " + path +
                                 " must hold \"replySuffixPhrase\" (67 characters) and \"replyKeyPhrase\" (51)");
    return phrases;
}

// If a step throws, the destructor does not run; the parts made so far are released by their
// unique_ptr members. The descriptor is written last, so a failed start publishes no endpoint of
// its own.
LocalGameServer::LocalGameServer(const Options& options) : folder_(options.folder) {
    using namespace local_game_server_detail;
    if (folder_.empty())
        throw std::runtime_error("game server: no folder given");
    phrases_ = options.phrases ? *options.phrases : ReplyPhrases::random();
    secrets_ = options.secrets ? *options.secrets : RunSecrets::random();
    // The content is loaded before the folder is made, so a broken content folder leaves no new
    // server folder behind.
    const json content = GameServerLogic::loadContent(options.contentFolder);
    makePrivateFolder(folder_);
    logic_ = std::make_unique<GameServerLogic>(phrases_, content, folder_ + "/" + PlayerStore::kFileName, secrets_);
    // The served packages' folder holds the range levels the match server checks the key by.
    logic_->setLevelFolder(options.cdnFolder);
    // Only positive values replace a default. With a wait of 2 and a play time of 0, the wait
    // becomes 2 and the play time stays as Timings has it; with both 0 nothing is set.
    if (options.matchWaitSeconds > 0.0 || options.matchPlaySeconds > 0.0) {
        MatchServer::Timings timings;
        if (options.matchWaitSeconds > 0.0)
            timings.waitSeconds = options.matchWaitSeconds;
        if (options.matchPlaySeconds > 0.0)
            timings.playSeconds = options.matchPlaySeconds;
        logic_->matchServer().setTimings(timings);
    }
    // Row signing and the draw seed must be in place before the first request, so they are set
    // before the listener exists.
    if (!options.rowSigningFile.empty())
        logic_->setRowSigning(RowSigning::readFile(options.rowSigningFile));
    if (options.drawSeed)
        logic_->setDrawSeed(*options.drawSeed);

    zploopback::LoopbackHttpsServer::Options listenerOptions;
    listenerOptions.folder = folder_;
    listenerOptions.maxRequestBytes = kMaxRequestBytes;
    listenerOptions.recordRequests = false;
    listenerOptions.headTimeoutMs = options.headTimeoutMs;
    listenerOptions.maxConnections = options.maxConnections;
    listenerOptions.maxWebSocketSessions = options.maxChatConnections;
    listener_ = std::make_unique<zploopback::LoopbackHttpsServer>(listenerOptions);
    // clanChat_ is declared after the logic and the listener and is therefore destroyed before
    // both, so the references it is given here outlive it.
    clanChat_ = std::make_unique<ClanChatService>(*logic_, *listener_, secrets_.clanChatIntegrityText,
                                                  options.chatAuthenticateMs);
    for (const char* stage : {"", "/sandbox", "/prod"})
        listener_->setWebSocketSessionHandler(std::string(kClanChatPath) + stage, clanChat_->handler());
    ClanChatService* chat = clanChat_.get();
    // The sink holds a plain pointer to the chat service, which goes before the logic does; the
    // destructor clears the sink for that reason.
    logic_->setPushSink([chat](const json& push) { chat->push(push); });
    // The pictures and package files the game fetches from the loopback origin.
    serveFolder(*listener_, options.webFolder, kWebImagePath, {".png"});
    serveFolder(*listener_, options.cdnFolder, kCDNPath, {".png", ".zip"});
    GameServerLogic* logic = logic_.get();
    // The plain pointer to the logic holds as long as the listener exists, because logic_ is
    // declared before listener_ and is destroyed after it.
    listener_->setHandler(kCommandPath, [logic](const zploopback::LoopbackHttpsServer::Request& request) {
        zploopback::LoopbackHttpsServer::Reply reply;
        if (request.method != "POST") {
            reply.status = 405;
            return reply;
        }
        const ServerReply answer = logic->handle(ServerRequest{request.body, request.headers});
        reply.status = answer.status;
        reply.body = answer.body;
        // The wait is handed to the listener as a number; this handler does not sleep.
        reply.delayBeforeHeadersMs = answer.delayMs;
        // Only a 200 with a body is labelled JSON; a 503 or an empty 200 goes out as plain text.
        reply.headers.push_back(answer.status == 200 && !answer.body.empty() ? "Content-Type: application/json"
                                                                             : "Content-Type: text/plain");
        return reply;
    });

    // The descriptor carries the run's secrets in clear text, which is why it goes through
    // writePrivateFile. The endpoints include the listener's port and can be built only once the
    // listener exists.
    const json descriptor = {{"commandEndpoint", endpoint()},
                             {"caFile", caFile()},
                             {"replySuffixPhrase", phrases_.suffixPhrase},
                             {"replyKeyPhrase", phrases_.keyPhrase},
                             {"matchSigningText", secrets_.matchSigningText},
                             {"levelHashSalt", secrets_.levelHashSalt},
                             {"clanChatIntegrityText", secrets_.clanChatIntegrityText},
                             {"triviaAnswerFactor", secrets_.triviaAnswerFactor},
                             {"triviaAnswerAddend", secrets_.triviaAnswerAddend},
                             {"passwordSalt1", secrets_.passwordSalt1},
                             {"passwordSalt2", secrets_.passwordSalt2},
                             {"storeReceiptKey", secrets_.storeReceiptKey},
                             // For the runs that log in to the demo account.
                             {"demoAccountPassword", secrets_.demoAccountPassword},
                             {"clanChatEndpoint", clanChatEndpoint()},
                             {"webImagePath", webImagePath()},
                             {"cdnPath", cdnPath()}};
    writePrivateFile(descriptorPath(), descriptor.dump(2) + "\n");
}

LocalGameServer::~LocalGameServer() {
    // The listener stops first, so that requests end before the sink they push into is taken away.
    stop();
    logic_->setPushSink(nullptr);
}

std::string LocalGameServer::descriptorPath() const { return folder_ + "/" + kDescriptorName; }

std::string LocalGameServer::endpoint() const { return listener_->url(kCommandPath); }

std::string LocalGameServer::clanChatEndpoint() const {
    return "wss://127.0.0.1:" + std::to_string(listener_->port()) + kClanChatPath;
}

std::string LocalGameServer::webImagePath() const { return listener_->url(kWebImagePath); }

std::string LocalGameServer::cdnPath() const { return listener_->url(kCDNPath); }

std::string LocalGameServer::caFile() const { return listener_->caFile(); }

void LocalGameServer::stop() {
    if (listener_)
        listener_->stop();
    // The destructor calls stop() even after an explicit call. Removing a descriptor that is
    // already gone just fails, and the result is ignored.
    unlink(descriptorPath().c_str());
}

}  // namespace zpgameserver
