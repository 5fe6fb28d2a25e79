// kalovex-messages-host --plugin FILE [--bundle DIR] [--journal FILE] [--store-file FILE]
//                       [--group-id ID] SCRIPT|-
// Stands in for the messaging app: loads the sticker extension plug-in, lays out its storyboard
// (the principal controller, the embedded sticker browser) and plays a script, one command a
// line, printing one JSON line per command. Every call the plug-in makes is written to the
// journal as a JSON line.
//
// Commands: activate | segue ID [x y w h] | rows | select N | count | sticker N |
//           style compact|expanded | promo | layout | done | close-store | flag | state
#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ExtensionHostAPI.h"

using nlohmann::json;

struct ExtensionSticker {
    std::string path;
    std::string description;
};

namespace {

// The messaging framework refuses sticker files larger than this.
constexpr long kMaxStickerBytes = 500 * 1024;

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

    void record(json entry)
    {
        if (journal.is_open())
            journal << entry.dump() << '\n' << std::flush;
    }
    std::string top() const { return presented.empty() ? "" : presented.back(); }
};

MessagesHost& hostOf(void* host)
{
    return *static_cast<MessagesHost*>(host);
}

std::string containerPath()
{
    if (const char* group = std::getenv("KALOVEX_APP_GROUP_DIR"); group && *group)
        return group;
    return "";
}

bool readAll(const std::string& path, std::string& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream text;
    text << in.rdbuf();
    out = text.str();
    return true;
}

std::string suitePath(const MessagesHost& host)
{
    std::string root = containerPath();
    if (root.empty()) {
        const char* xdg = std::getenv("XDG_DATA_HOME");
        const char* home = std::getenv("HOME");
        root = xdg && *xdg ? std::string(xdg) : std::string(home ? home : "") + "/.local/share";
        root += "/" + host.groupIdentifier;
    }
    return root + "/Library/Preferences/" + host.groupIdentifier + ".json";
}

bool hasImageSignature(const std::string& bytes)
{
    static const unsigned char png[] = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};
    if (bytes.size() >= 8 && std::memcmp(bytes.data(), png, 8) == 0)
        return true;
    if (bytes.size() >= 6 && (bytes.compare(0, 6, "GIF87a") == 0 || bytes.compare(0, 6, "GIF89a") == 0))
        return true;
    return bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xff &&
           static_cast<unsigned char>(bytes[1]) == 0xd8 && static_cast<unsigned char>(bytes[2]) == 0xff;
}

void apiLog(void* host, const char* text)
{
    hostOf(host).logLines.push_back(text ? text : "");
    hostOf(host).record({{"call", "log"}, {"text", text ? text : ""}});
}

void apiRequestStyle(void* host, int style)
{
    hostOf(host).style = style;
    hostOf(host).record({{"call", "requestPresentationStyle"}, {"style", style == ExtensionStyleCompact ? "compact" : "expanded"}});
}

void apiPresent(void* host, const char* presenter, const char* controller, int animated)
{
    hostOf(host).presented.push_back(controller);
    hostOf(host).record({{"call", "present"}, {"presenter", presenter}, {"controller", controller}, {"animated", animated != 0}});
}

void apiDismiss(void* host, const char* presenter, int animated)
{
    MessagesHost& self = hostOf(host);
    const std::string who = presenter;
    std::vector<std::string> gone;
    if (who == "MessagesViewController") {
        gone = self.presented;
        self.presented.clear();
    } else {
        std::size_t at = 0;
        while (at < self.presented.size() && self.presented[at] != who)
            ++at;
        if (at < self.presented.size()) {
            // What it presents goes; when it presents nothing, it goes itself.
            const std::size_t from = at + 1 < self.presented.size() ? at + 1 : at;
            gone.assign(self.presented.begin() + static_cast<long>(from), self.presented.end());
            self.presented.resize(from);
        }
    }
    self.record({{"call", "dismiss"}, {"presenter", who}, {"dismissed", gone}, {"animated", animated != 0}});
}

const char* apiPresentedController(void* host, const char* presenter)
{
    MessagesHost& self = hostOf(host);
    self.presentedText.clear();
    if (std::string(presenter) == "MessagesViewController" && !self.presented.empty())
        self.presentedText = self.presented.front();
    return self.presentedText.c_str();
}

void apiSetPopover(void* host, double width, double height, ExtensionRect source, int arrows)
{
    MessagesHost& self = hostOf(host);
    self.popover = {{"width", width}, {"height", height}, {"source", {source.x, source.y, source.width, source.height}},
                    {"arrowUp", arrows == ExtensionArrowUp}};
    self.record({{"call", "setPopover"}, {"popover", self.popover}});
}

void apiSetTitle(void* host, const char* text)
{
    hostOf(host).titleLabel = text;
    hostOf(host).record({{"call", "setTitleLabel"}, {"text", text}});
}

void apiReloadTable(void* host)
{
    hostOf(host).record({{"call", "reloadTable"}});
}

void apiReloadBrowser(void* host)
{
    ++hostOf(host).browserReloads;
    hostOf(host).record({{"call", "reloadBrowser"}});
}

void apiScrollBrowser(void* host, int animated)
{
    hostOf(host).record({{"call", "scrollBrowserToTop"}, {"animated", animated != 0}});
}

const ExtensionSticker* apiMakeSticker(void* host, const char* path, const char* description)
{
    MessagesHost& self = hostOf(host);
    std::string bytes;
    struct stat info {};
    const bool accepted = ::stat(path, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= kMaxStickerBytes &&
                          readAll(path, bytes) && hasImageSignature(bytes);
    self.record({{"call", "makeSticker"}, {"path", path}, {"description", description}, {"made", accepted}});
    if (!accepted)
        return nullptr;
    self.stickers.push_back(std::make_unique<ExtensionSticker>(ExtensionSticker{path, description}));
    return self.stickers.back().get();
}

void apiStoreSheetLoad(void* host, const ExtensionStoreParameter* parameters, int count,
                       ExtensionStoreCompletion completion, void* context)
{
    MessagesHost& self = hostOf(host);
    json asked = json::object();
    for (int i = 0; i < count; ++i)
        asked[parameters[i].key] = parameters[i].value;
    self.record({{"call", "storeSheetLoad"}, {"parameters", asked}});
    std::string text;
    json store = readAll(self.storeFile, text) ? json::parse(text, nullptr, false) : json();
    const std::string product = asked.value("SKStoreProductParameterITunesItemIdentifier", "");
    if (store.is_object() && store.contains("apps") && store["apps"].is_object() && store["apps"].contains(product)) {
        completion(context, nullptr, nullptr);
        return;
    }
    const json info = {{"NSLocalizedDescription", "Cannot connect to the store"}, {"product", product}};
    completion(context, "SKErrorDomain 5", info.dump().c_str());
}

ExtensionRect apiViewFrame(void* host, const char*)
{
    return hostOf(host).storeFrame;
}

void apiSetViewFrame(void* host, const char* controller, ExtensionRect frame, int clear)
{
    hostOf(host).storeFrame = frame;
    hostOf(host).record({{"call", "setViewFrame"}, {"controller", controller},
                         {"frame", {frame.x, frame.y, frame.width, frame.height}}, {"clearBackground", clear != 0}});
}

json stickerJSON(const ExtensionSticker* sticker)
{
    if (!sticker)
        return nullptr;
    return {{"path", sticker->path}, {"description", sticker->description}};
}

}  // namespace

int main(int argc, char** argv)
{
    MessagesHost host;
    std::string plugin;
    std::string script;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (arg == "--plugin")
            plugin = next();
        else if (arg == "--bundle")
            host.bundle = next();
        else if (arg == "--journal")
            host.journal.open(next(), std::ios::app);
        else if (arg == "--store" || arg == "--store-file")
            host.storeFile = next();
        else if (arg == "--group-id")
            host.groupIdentifier = next();
        else
            script = arg;
    }
    // The store sheet's pages come from the development store file's "apps" table.
    if (const char* storeFile = std::getenv("KALOVEX_STORE_FILE"); host.storeFile.empty() && storeFile)
        host.storeFile = storeFile;
    if (plugin.empty() || script.empty()) {
        std::fprintf(stderr, "usage: kalovex-messages-host --plugin FILE [--bundle DIR] [--journal FILE] "
                             "[--store FILE] [--group-id ID] SCRIPT|-\n");
        return 2;
    }
    if (host.bundle.empty()) {
        const std::size_t slash = plugin.rfind('/');
        host.bundle = (slash == std::string::npos ? "." : plugin.substr(0, slash)) + "/KalovexStickers.bundle";
    }
    void* module = ::dlopen(plugin.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        std::fprintf(stderr, "kalovex-messages-host: %s\n", ::dlerror());
        return 1;
    }
    using MainFunction = int (*)(const ExtensionHostAPI*, ExtensionInstance**);
    auto extensionMain = reinterpret_cast<MainFunction>(::dlsym(module, "ZPExtensionMain"));
    if (!extensionMain) {
        std::fprintf(stderr, "kalovex-messages-host: no ZPExtensionMain in %s\n", plugin.c_str());
        return 1;
    }
    ExtensionHostAPI api {};
    api.host = &host;
    api.appGroupIdentifier = host.groupIdentifier.c_str();
    api.bundlePath = host.bundle.c_str();
    api.log = apiLog;
    api.requestPresentationStyle = apiRequestStyle;
    api.present = apiPresent;
    api.dismiss = apiDismiss;
    api.presentedController = apiPresentedController;
    api.setPopover = apiSetPopover;
    api.setTitleLabel = apiSetTitle;
    api.reloadTable = apiReloadTable;
    api.reloadBrowser = apiReloadBrowser;
    api.scrollBrowserToTop = apiScrollBrowser;
    api.makeSticker = apiMakeSticker;
    api.storeSheetLoad = apiStoreSheetLoad;
    api.viewFrame = apiViewFrame;
    api.setViewFrame = apiSetViewFrame;

    ExtensionInstance* extension = nullptr;
    if (extensionMain(&api, &extension) != 0 || !extension) {
        std::fprintf(stderr, "kalovex-messages-host: the extension did not start\n");
        return 1;
    }
    // The storyboard: the principal view, then the embedded browser.
    extension->viewDidLoad(extension);
    extension->prepareForSegue(extension, "StickerVCSegue", ExtensionRect {0, 0, 0, 0});
    extension->stickerViewDidLoad(extension);

    std::ifstream file;
    if (script != "-")
        file.open(script);
    std::istream& in = script == "-" ? std::cin : file;
    if (!in) {
        std::fprintf(stderr, "kalovex-messages-host: cannot read %s\n", script.c_str());
        return 1;
    }
    int status = 0;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string command;
        if (!(words >> command) || command[0] == '#')
            continue;
        host.logLines.clear();
        json out = {{"command", command}};
        if (command == "activate") {
            extension->didBecomeActive(extension);
        } else if (command == "segue") {
            std::string identifier;
            ExtensionRect sender {0, 0, 44, 44};
            words >> identifier >> sender.x >> sender.y >> sender.width >> sender.height;
            extension->prepareForSegue(extension, identifier.c_str(), sender);
            if (identifier == "FilterSegue") {
                out["adaptiveStyleNone"] = extension->adaptivePresentationStyle(extension) == ExtensionStyleNone;
                out["popover"] = host.popover;
            }
        } else if (command == "rows") {
            json rows = json::array();
            const int count = extension->filterRowCount(extension);
            for (int row = 0; row < count; ++row)
                rows.push_back(extension->filterRowText(extension, row));
            out["rows"] = rows;
        } else if (command == "select") {
            int row = -1;
            words >> row;
            extension->filterSelectRow(extension, row);
            out["title"] = host.titleLabel;
            out["count"] = extension->numberOfStickers(extension);
        } else if (command == "count") {
            out["count"] = extension->numberOfStickers(extension);
        } else if (command == "sticker") {
            int index = -1;
            words >> index;
            out["sticker"] = stickerJSON(extension->stickerAtIndex(extension, index));
        } else if (command == "style") {
            std::string style;
            words >> style;
            const int value = style == "compact" ? ExtensionStyleCompact : ExtensionStyleExpanded;
            extension->willTransitionToPresentationStyle(extension, value);
            host.style = value;
        } else if (command == "promo") {
            extension->promotionSelected(extension);
            if (host.top() == "StoreContainerVC")
                extension->storeSheetWillLayout(extension);
        } else if (command == "layout") {
            extension->storeSheetWillLayout(extension);
        } else if (command == "done") {
            extension->doneSelected(extension);
        } else if (command == "close-store") {
            extension->storeSheetFinished(extension);
        } else if (command == "flag") {
            std::string text;
            const json suite = readAll(suitePath(host), text) ? json::parse(text, nullptr, false) : json();
            const bool set = suite.is_object() && suite.value("StickerSendOccurred", false);
            out["StickerSendOccurred"] = set;
        } else if (command != "state") {
            out["error"] = "unknown command";
            status = 1;
        }
        out["presented"] = host.presented;
        out["style"] = host.style == ExtensionStyleCompact ? "compact" : "expanded";
        out["title"] = host.titleLabel;
        out["storeFrame"] = {host.storeFrame.x, host.storeFrame.y, host.storeFrame.width, host.storeFrame.height};
        out["log"] = host.logLines;
        std::cout << out.dump() << std::endl;
    }
    extension->destroy(extension);
    // The plug-in stays loaded: its statics may still be reached while the process ends.
    return status;
}
