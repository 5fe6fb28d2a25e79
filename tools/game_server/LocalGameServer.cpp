#include "LocalGameServer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "LoopbackHttpsServer.h"

namespace zpgameserver {

using nlohmann::json;

namespace local_game_server_detail {

// A new folder only this user can enter; an existing one must be an empty folder of ours.
void makePrivateFolder(const std::string& folder) {
    if (mkdir(folder.c_str(), 0700) != 0) {
        if (errno != EEXIST)
            throw std::runtime_error("game server: cannot make " + folder + ": " + std::strerror(errno));
        struct stat info {};
        if (lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != geteuid() ||
            !std::filesystem::is_empty(folder))
            throw std::runtime_error("game server: " + folder + " must be a new or empty folder of this user");
    }
    if (chmod(folder.c_str(), 0700) != 0)
        throw std::runtime_error("game server: cannot protect " + folder);
}

// Written whole under a temporary name, then renamed: a reader never sees half a descriptor.
void writePrivateFile(const std::string& path, const std::string& text) {
    const std::string temp = path + ".tmp";
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        throw std::runtime_error("game server: cannot write " + temp + ": " + std::strerror(errno));
    std::size_t done = 0;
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
    const bool synced = fsync(fd) == 0;
    close(fd);
    if (!synced || rename(temp.c_str(), path.c_str()) != 0) {
        unlink(temp.c_str());
        throw std::runtime_error("game server: cannot write " + path);
    }
}

}  // namespace local_game_server_detail

ReplyPhrases LocalGameServer::readPhrasesFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    const json settings = json::parse(text.str(), nullptr, false);
    ReplyPhrases phrases;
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

LocalGameServer::LocalGameServer(const Options& options) : folder_(options.folder) {
    using namespace local_game_server_detail;
    if (folder_.empty())
        throw std::runtime_error("game server: no folder given");
    phrases_ = options.phrases ? *options.phrases : ReplyPhrases::random();
    logic_ = std::make_unique<GameServerLogic>(phrases_, GameServerLogic::loadContent(options.contentFolder));
    makePrivateFolder(folder_);

    zploopback::LoopbackHttpsServer::Options listenerOptions;
    listenerOptions.folder = folder_;
    listenerOptions.maxRequestBytes = kMaxRequestBytes;
    listenerOptions.recordRequests = false;
    listener_ = std::make_unique<zploopback::LoopbackHttpsServer>(listenerOptions);
    GameServerLogic* logic = logic_.get();
    listener_->setHandler(kCommandPath, [logic](const zploopback::LoopbackHttpsServer::Request& request) {
        zploopback::LoopbackHttpsServer::Reply reply;
        if (request.method != "POST") {
            reply.status = 405;
            return reply;
        }
        const ServerReply answer = logic->handle(ServerRequest{request.body, request.headers});
        reply.status = answer.status;
        reply.body = answer.body;
        reply.delayBeforeHeadersMs = answer.delayMs;
        reply.headers.push_back(answer.status == 200 && !answer.body.empty() ? "Content-Type: application/json"
                                                                             : "Content-Type: text/plain");
        return reply;
    });

    const json descriptor = {{"commandEndpoint", endpoint()},
                             {"caFile", caFile()},
                             {"replySuffixPhrase", phrases_.suffixPhrase},
                             {"replyKeyPhrase", phrases_.keyPhrase}};
    writePrivateFile(descriptorPath(), descriptor.dump(2) + "\n");
}

LocalGameServer::~LocalGameServer() { stop(); }

std::string LocalGameServer::descriptorPath() const { return folder_ + "/" + kDescriptorName; }

std::string LocalGameServer::endpoint() const { return listener_->url(kCommandPath); }

std::string LocalGameServer::caFile() const { return listener_->caFile(); }

void LocalGameServer::stop() {
    if (listener_)
        listener_->stop();
}

}  // namespace zpgameserver
