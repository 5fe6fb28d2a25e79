#pragma once
// The messaging app's side of the sticker extension: what it shows and the calls the plug-in
// makes into it (journalled as JSON lines).
#include <deque>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ExtensionHostAPI.h"

struct ExtensionSticker {
    std::string path;
    std::string description;
};

namespace messages_host {

using nlohmann::json;

struct MessagesHost {
    std::string groupIdentifier = "group.com.kalovex.game";
    std::string bundle;
    std::string storeFile;
    std::ofstream journal;
    std::vector<std::string> presented;  // what the principal controller has on top of it, in order
    std::string titleLabel = "Kalovex Stickers";
    int style = ExtensionStyleCompact;
    ExtensionRect storeFrame {0, 0, 320, 480};
    std::deque<std::unique_ptr<ExtensionSticker>> stickers;
    std::vector<std::string> logLines;
    std::string presentedText;
    json popover;
    int browserReloads = 0;

    // Writes one call to the journal as a JSON line.
    void record(const json& entry);
    std::string top() const { return presented.empty() ? "" : presented.back(); }
};

bool readAll(const std::string& path, std::string& out);
// The file's JSON, or null when it cannot be read or parsed (in one unit: the parser is costly
// to compile).
json readJsonFile(const std::string& path);
// The app group's shared settings file, which the plug-in writes.
std::string suitePath(const MessagesHost& host);
// The sticker and store sheet calls (StickerCalls.cpp).
const ExtensionSticker* apiMakeSticker(void* host, const char* path, const char* description);
void apiStoreSheetLoad(void* host, const ExtensionStoreParameter* parameters, int count,
                       ExtensionStoreCompletion completion, void* context);
ExtensionRect apiViewFrame(void* host, const char*);
void apiSetViewFrame(void* host, const char* controller, ExtensionRect frame, int clear);
// Points the API's calls at this host.
void connectHost(ExtensionHostAPI& api, MessagesHost& host);

}  // namespace messages_host
