#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Clans/KaloClanManager.h"
#include "Networking/WebSocket.h"

namespace zptest {

// What the clan manager did with the sockets it made, kept past their lifetime.
struct ClanSocketLog {
    int made = 0;
    int closeRequests = 0;
    std::string url;
    std::string caFile;
    std::vector<std::string> sent;  // every frame of every socket, in order
};

// A clan chat socket that connects nowhere and records what the manager asks of it. The test
// plays the service by calling the manager's delegate operations with webSocket().
class RecordingClanSocket : public KaloClanSocket {
public:
    explicit RecordingClanSocket(std::shared_ptr<ClanSocketLog> log) : log_(std::move(log)) { ++log_->made; }

    bool init(zcore::network::WebSocket::Delegate*, const std::string& url, const std::vector<std::string>&,
              const std::string& caFilePath) override
    {
        log_->url = url;
        log_->caFile = caFilePath;
        return true;
    }
    void send(const std::string& text) override { log_->sent.push_back(text); }
    void closeAsync() override { ++log_->closeRequests; }
    // Never initialised: it only names this socket in the delegate's calls.
    zcore::network::WebSocket* webSocket() override { return &handle_; }

    // Makes the manager build recording sockets that share the log.
    static void installIn(KaloClanManager& manager, const std::shared_ptr<ClanSocketLog>& log)
    {
        manager.socketMaker = [log] { return std::make_unique<RecordingClanSocket>(log); };
    }

private:
    std::shared_ptr<ClanSocketLog> log_;
    zcore::network::WebSocket handle_;
};

}  // namespace zptest
