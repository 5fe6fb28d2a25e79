#pragma once

#include <memory>
#include <string>

#include "ExtensionHostAPI.h"

class AppsVC;
class FilterTVC;
class StickerVC;

// The extension's principal controller: the title, the filter popover, the More page, and the
// flag that tells the game a sticker conversation happened.
class MessagesViewController : public std::enable_shared_from_this<MessagesViewController> {
public:
    explicit MessagesViewController(const ExtensionHostAPI* api) : api(api) {}

    void viewDidLoad();
    // Sets "StickerSendOccurred" on every activation; nothing clears it.
    void didBecomeActiveWithConversation();
    // The storyboard's segues: the embedded browser, the More page and the filter popover.
    void prepareForSegue(const std::string& identifier, ExtensionRect senderFrame);
    // None for every presentation: the filter list stays a popover in compact widths.
    int adaptivePresentationStyleForPresentationController() const { return ExtensionStyleNone; }
    // Turning compact with the More page shown closes whatever is presented.
    void willTransitionToPresentationStyle(int style);
    void didReceiveMemoryWarning() {}
    void didStartSendingMessage() {}
    void setTitleLabelText(const std::string& text);

    bool showingAppsVC = false;
    bool extendedLayoutIncludesOpaqueBars = false;
    int edgesForExtendedLayout = -1;
    std::shared_ptr<StickerVC> stickerVC;
    std::shared_ptr<AppsVC> appsVC;
    // The filter list while its popover is up (the storyboard's destination).
    std::shared_ptr<FilterTVC> filterTVC;

private:
    const ExtensionHostAPI* api;
};
