#include "Networking/ZPHTTPSessionManager.h"

#include <curl/curl.h>

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "Foundation/Core/Director.h"
#include "Foundation/Core/Scheduler.h"
#include "Foundation/ZPCrypto.h"
#include "Foundation/ZPMessages.h"
#include "Networking/ZPErr.h"
#include "Networking/ZPNetworkThread.h"

namespace {

std::mutex settingsMutex;
ZPHTTPSessionManager::ChecksumKeyProvider keyProvider;
ZPHTTPSessionManager::Limits currentLimits;

ZPNetworkRequest postRequest(std::string url, std::string body, const std::string& contentType) {
    const ZPHTTPSessionManager::Limits limits = ZPHTTPSessionManager::limits();
    ZPNetworkRequest request;
    request.url = std::move(url);
    request.method = "POST";
    request.body = std::move(body);
    request.headers.push_back("Content-Type: " + contentType);
    request.connectTimeoutMs = limits.connectTimeoutMs;
    request.totalTimeoutMs = limits.totalTimeoutMs;
    request.maxResponseBytes = limits.maxResponseBytes;
    return request;
}

std::string escape(const std::string& text) {
    char* escaped = curl_easy_escape(nullptr, text.data(), static_cast<int>(text.size()));
    if (!escaped)
        throw std::bad_alloc();
    std::string result(escaped);
    curl_free(escaped);
    return result;
}

}  // namespace

void ZPHTTPSessionManager::setChecksumKeyProvider(ChecksumKeyProvider provider) {
    std::lock_guard<std::mutex> lock(settingsMutex);
    keyProvider = std::move(provider);
}

void ZPHTTPSessionManager::setLimits(const Limits& limits) {
    std::lock_guard<std::mutex> lock(settingsMutex);
    currentLimits = limits;
}

ZPHTTPSessionManager::Limits ZPHTTPSessionManager::limits() {
    std::lock_guard<std::mutex> lock(settingsMutex);
    return currentLimits;
}

void ZPHTTPSessionManager::POSTToURL(std::string url, nlohmann::json& body, std::function<void(std::string)> onSuccess,
                                     std::function<void(ZPErr&)> onFailure) {
    // Text that is not UTF-8 (a player's name, a path) is replaced rather than failing the call.
    std::string text = body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);

    ChecksumKeyProvider provider;
    {
        std::lock_guard<std::mutex> lock(settingsMutex);
        provider = keyProvider;
    }
    std::string key;
    bool signable = static_cast<bool>(provider);
    if (signable) {
        try {
            key = provider(text);
        } catch (const std::exception&) {
            signable = false;
        }
    }
    if (!signable) {
        // Still exactly one callback, and still later on the main thread, as for any failure.
        zcore::Director::getInstance()->getScheduler()->performFunctionInMainThread([onFailure] {
            ZPErr error("The request could not be signed", 0);
            if (onFailure)
                onFailure(error);
        });
        return;
    }

    const std::string checksum = ZPCrypto::HMACSHA1(text, key);
    ZPNetworkRequest request = postRequest(std::move(url), std::move(text), "application/json");
    request.headers.push_back("Checksum: " + checksum);

    ZPNetworkThread::shared().submit(std::move(request), [onSuccess = std::move(onSuccess), onFailure = std::move(onFailure)](
                                                             const ZPNetworkResult& result) {
        if (result.error.empty() && result.httpStatus == 200) {
            if (onSuccess)
                onSuccess(result.body);
            return;
        }
        ZPErr error(result.error.empty() ? result.body : result.error, static_cast<int>(result.httpStatus));
        if (onFailure)
            onFailure(error);
    });
}

std::string ZPHTTPSessionManager::formEncode(const std::unordered_map<std::string, std::string>& fields) {
    std::vector<const std::pair<const std::string, std::string>*> sorted;
    sorted.reserve(fields.size());
    for (const auto& field : fields)
        sorted.push_back(&field);
    std::sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) { return a->first < b->first; });

    std::string body;
    for (const auto* field : sorted) {
        if (!body.empty())
            body += '&';
        body += escape(field->first);
        body += '=';
        body += escape(field->second);
    }
    return body;
}

void ZPHTTPSessionManager::POSTToURLString(std::string url, std::unordered_map<std::string, std::string> fields,
                                           std::function<void()> onSent) {
    ZPNetworkRequest request =
        postRequest(std::move(url), formEncode(fields), "application/x-www-form-urlencoded; charset=utf-8");
    ZPNetworkThread::shared().submit(std::move(request), [onSent = std::move(onSent)](const ZPNetworkResult& result) {
        if (result.error.empty() && result.httpStatus >= 200 && result.httpStatus < 300) {
            if (onSent)
                onSent();
            return;
        }
        // The fields may carry tokens or personal data: only the outcome is logged.
        ZPLogMessage("Form post failed with status " + std::to_string(result.httpStatus) +
                     (result.error.empty() ? std::string() : ": " + result.error));
    });
}
