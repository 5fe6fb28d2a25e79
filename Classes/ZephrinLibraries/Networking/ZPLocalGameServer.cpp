#include "Networking/ZPLocalGameServer.h"

#include <cctype>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "Foundation/ZPMessages.h"
#include "Networking/ZPNetworkThread.h"
#include "ObjectStore/ZPZephrinObjectConfig.h"
#include "Platform/ZPEnvironmentManager.h"

namespace local_server_descriptor_detail {

bool isPort(const std::string& text) {
    if (text.empty() || text.size() > 5)
        return false;
    for (char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    return std::stoi(text) <= 65535;
}

std::string textMember(const nlohmann::json& document, const char* name) {
    auto it = document.find(name);
    return it != document.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace local_server_descriptor_detail

bool ZPLocalGameServer::isLoopbackEndpoint(const std::string& url) {
    using namespace local_server_descriptor_detail;
    static const std::string kScheme = "https://";
    if (url.compare(0, kScheme.size(), kScheme) != 0)
        return false;
    const auto end = url.find_first_of("/?#", kScheme.size());
    const std::string authority = url.substr(kScheme.size(), end == std::string::npos ? std::string::npos : end - kScheme.size());
    for (const std::string host : {"127.0.0.1", "[::1]"}) {
        if (authority == host)
            return true;
        if (authority.compare(0, host.size(), host) == 0 && authority.size() > host.size() &&
            authority[host.size()] == ':' && isPort(authority.substr(host.size() + 1)))
            return true;
    }
    return false;
}

bool ZPLocalGameServer::useDescriptorFile(const std::string& path, std::string& error) {
    using namespace local_server_descriptor_detail;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read the game server descriptor " + path;
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    const nlohmann::json descriptor = nlohmann::json::parse(text.str(), nullptr, false);
    if (!descriptor.is_object()) {
        error = "the game server descriptor " + path + " is not a JSON object";
        return false;
    }
    const std::string endpoint = textMember(descriptor, "commandEndpoint");
    const std::string caFile = textMember(descriptor, "caFile");
    const std::string suffixPhrase = textMember(descriptor, "replySuffixPhrase");
    const std::string keyPhrase = textMember(descriptor, "replyKeyPhrase");
    if (!isLoopbackEndpoint(endpoint)) {
        error = "the game server descriptor's endpoint \"" + endpoint + "\" is not https on 127.0.0.1 or ::1";
        return false;
    }
    if (caFile.empty() || !std::ifstream(caFile)) {
        error = "the game server descriptor's CA file \"" + caFile + "\" cannot be read";
        return false;
    }
    if (suffixPhrase.size() != 67 || keyPhrase.size() != 51) {
        error = "the game server descriptor's reply phrases are missing or of the wrong length";
        return false;
    }
    if (!ZPNetworkThread::setCAFileForOrigin(ZPNetworkThread::originOf(endpoint), caFile)) {
        error = "a local game server is for development builds only";
        return false;
    }
    ZPZephrinObjectConfig::setCommandEndpointOverride(endpoint);
    ZPEnvironmentManager* settings = ZPEnvironmentManager::sharedManager();
    settings->setData(suffixPhrase, ZPServerReplyKeys::kSuffixPhraseKey, ZPEnvironmentManagerDataLevel::Temporary);
    settings->setData(keyPhrase, ZPServerReplyKeys::kKeyPhraseKey, ZPEnvironmentManagerDataLevel::Temporary);
    ZPLogMessage("ZPLocalGameServer: using the game server at " + endpoint);
    return true;
}
