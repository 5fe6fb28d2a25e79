/*
 * Gives the plug-in a table of plain functions that act on one MessagesHost. connectHost stores
 * the host's address in the table, and each function gets it back as an untyped pointer and casts
 * it. The calls change the state kept there, above all the stack of presented controllers, and
 * nearly all of them also add a journal line through record. The file helpers here serve the rest
 * of the host too.
 */
#include "MessagesHost.h"

#include <cstdlib>
#include <sstream>

namespace messages_host {

namespace {

MessagesHost& hostOf(void* host)
{
    return *static_cast<MessagesHost*>(host);
}

// Returns an empty string when the variable is unset or empty, which sends suitePath to its
// fallback.
std::string containerPath()
{
    if (const char* group = std::getenv("KALOVEX_APP_GROUP_DIR"); group && *group)
        return group;
    return "";
}

}  // namespace

// Does nothing while no journal is open, so callers need not check. Each line is flushed at once,
// so earlier calls are already in the file if the plug-in later brings the process down.
void MessagesHost::record(const json& entry)
{
    if (journal.is_open())
        journal << entry.dump() << '\n' << std::flush;
}

// Leaves out untouched when the file cannot be opened.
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

// With KALOVEX_APP_GROUP_DIR=/tmp/g and the default group the result is
// /tmp/g/Library/Preferences/group.com.kalovex.game.json. Without it the root is XDG_DATA_HOME, or
// .local/share under HOME, and the group identifier is added as a folder, so that groups sharing
// that root stay apart.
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

namespace {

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

// Removes controllers from the top of the stack and journals which ones went. With A, B, C
// presented, a dismiss from the principal controller clears all three, one from A removes B and C,
// and one from C, which has nothing above it, removes C itself. A presenter that is not on the
// stack changes nothing, but the call is still journalled with an empty list.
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
            // The names are copied before the resize, which destroys them.
            gone.assign(self.presented.begin() + static_cast<long>(from), self.presented.end());
            self.presented.resize(from);
        }
    }
    self.record({{"call", "dismiss"}, {"presenter", who}, {"dismissed", gone}, {"animated", animated != 0}});
}

// Answers only for the principal controller, with the bottom of the stack; an empty string means
// nothing is presented. The text lives in the host and is overwritten by the next call, so a
// caller that keeps it must copy it.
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


}  // namespace

// The table borrows from the host: it holds the host's address and pointers into groupIdentifier
// and bundle. Set both strings before this call, leave them unchanged afterwards, and keep the
// host alive and in place as long as the plug-in may use the table.
void connectHost(ExtensionHostAPI& api, MessagesHost& host)
{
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
}

}  // namespace messages_host
