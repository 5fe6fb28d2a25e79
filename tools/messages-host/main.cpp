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

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "MessagesHost.h"

using namespace messages_host;

namespace {

// A null sticker becomes JSON null, so the output line keeps its "sticker" key either way.
json stickerJSON(const ExtensionSticker* sticker)
{
    if (!sticker)
        return nullptr;
    return {{"path", sticker->path}, {"description", sticker->description}};
}

}  // namespace

int main(int argc, char** argv)
{
    // The host object holds the state shared by this loop and the plug-in's calls: what is
    // presented, the labels, the store frame and the log. It lives on main's stack until after the
    // extension is destroyed.
    MessagesHost host;
    std::string plugin;
    std::string script;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Advances i past the value, so the loop doesn't read that value as an option or as the
        // script name. An option at the very end gets an empty string.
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
    // Bad usage exits with 2; a failed load, start or script open, or an unknown command, exits
    // with 1.
    if (plugin.empty() || script.empty()) {
        std::fprintf(stderr, "usage: kalovex-messages-host --plugin FILE [--bundle DIR] [--journal FILE] "
                             "[--store FILE] [--group-id ID] SCRIPT|-\n");
        return 2;
    }
    if (host.bundle.empty()) {
        // The default bundle sits beside the plug-in: "build/stickers.so" gives
        // "build/KalovexStickers.bundle", and a bare "stickers.so" gives
        // "./KalovexStickers.bundle".
        const std::size_t slash = plugin.rfind('/');
        host.bundle = (slash == std::string::npos ? "." : plugin.substr(0, slash)) + "/KalovexStickers.bundle";
    }
    // RTLD_NOW resolves all function symbols here, so a missing one is reported through dlerror
    // instead of stopping the process in the middle of a script.
    void* module = ::dlopen(plugin.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        std::fprintf(stderr, "kalovex-messages-host: %s\n", ::dlerror());
        return 1;
    }
    using MainFunction = int (*)(const ExtensionHostAPI*, ExtensionInstance**);
    // The lookup is by plain name and the cast is unchecked, so the plug-in must export this name
    // without C++ mangling and with exactly this signature.
    auto extensionMain = reinterpret_cast<MainFunction>(::dlsym(module, "ZPExtensionMain"));
    if (!extensionMain) {
        std::fprintf(stderr, "kalovex-messages-host: no ZPExtensionMain in %s\n", plugin.c_str());
        return 1;
    }
    // Value-initialised first, so an entry that connectHost does not set is null rather than
    // garbage.
    ExtensionHostAPI api {};
    connectHost(api, host);

    ExtensionInstance* extension = nullptr;
    if (extensionMain(&api, &extension) != 0 || !extension) {
        std::fprintf(stderr, "kalovex-messages-host: the extension did not start\n");
        return 1;
    }
    // The storyboard: the principal view, then the embedded browser.
    extension->viewDidLoad(extension);
    // The embedded browser has no sender view, hence the empty rectangle. Its segue is prepared
    // before its view loads, so the plug-in can link the two controllers first.
    extension->prepareForSegue(extension, "StickerVCSegue", ExtensionRect {0, 0, 0, 0});
    extension->stickerViewDidLoad(extension);

    std::ifstream file;
    if (script != "-")
        file.open(script);
    std::istream& in = script == "-" ? std::cin : file;
    // A file that did not open leaves its stream in the failed state, so this one test serves both
    // files and standard input.
    if (!in) {
        std::fprintf(stderr, "kalovex-messages-host: cannot read %s\n", script.c_str());
        return 1;
    }
    int status = 0;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string command;
        // Blank lines and lines whose first word starts with '#' print nothing, so output lines
        // match commands, not script lines.
        if (!(words >> command) || command[0] == '#')
            continue;
        // Each result carries just the log lines of its own command. Those logged during start-up
        // are dropped by the first command.
        host.logLines.clear();
        json out = {{"command", command}};
        if (command == "activate") {
            extension->didBecomeActive(extension);
        } else if (command == "segue") {
            std::string identifier;
            // Numbers left off the end keep these defaults: "segue FilterSegue 10 20" passes {10,
            // 20, 44, 44}.
            ExtensionRect sender {0, 0, 44, 44};
            words >> identifier >> sender.x >> sender.y >> sender.width >> sender.height;
            extension->prepareForSegue(extension, identifier.c_str(), sender);
            // The popover is read after prepareForSegue has returned, so it shows what the plug-in
            // set during that call.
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
            // "select" without a number passes -1, which lets a script try a row outside the list.
            // "sticker" does the same with its index.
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
            // Any word other than "compact", or none, counts as expanded.
            const int value = style == "compact" ? ExtensionStyleCompact : ExtensionStyleExpanded;
            extension->willTransitionToPresentationStyle(extension, value);
            // Updated after the call, so host.style still holds the old style while the plug-in
            // handles the transition.
            host.style = value;
        } else if (command == "promo") {
            extension->promotionSelected(extension);
            // Layout runs just when the promotion really put the store sheet on top, as it would
            // when the sheet appears. The "layout" command repeats it without that test.
            if (host.top() == "StoreContainerVC")
                extension->storeSheetWillLayout(extension);
        } else if (command == "layout") {
            extension->storeSheetWillLayout(extension);
        } else if (command == "done") {
            extension->doneSelected(extension);
        } else if (command == "close-store") {
            extension->storeSheetFinished(extension);
        } else if (command == "flag") {
            // Reads the stored file rather than asking the plug-in, so it shows what was really
            // saved. Content that is not an object, or lacks the key, gives false.
            const json suite = readJsonFile(suitePath(host));
            const bool set = suite.is_object() && suite.value("StickerSendOccurred", false);
            out["StickerSendOccurred"] = set;
        } else if (command != "state") {
            // The script carries on after an unknown command, but the exit status stays 1. "state"
            // makes no plug-in call and prints just the common fields below.
            out["error"] = "unknown command";
            status = 1;
        }
        out["presented"] = host.presented;
        out["style"] = host.style == ExtensionStyleCompact ? "compact" : "expanded";
        out["title"] = host.titleLabel;
        out["storeFrame"] = {host.storeFrame.x, host.storeFrame.y, host.storeFrame.width, host.storeFrame.height};
        out["log"] = host.logLines;
        // std::endl flushes each line, so a program driving this through a pipe can read one
        // result before sending its next command.
        std::cout << out.dump() << std::endl;
    }
    // Must come before the return, while host and api, which the plug-in may call or use, still
    // exist.
    extension->destroy(extension);
    // The plug-in stays loaded: its statics may still be reached while the process ends.
    return status;
}
