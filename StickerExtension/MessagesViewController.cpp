/*
 * Creates the child controllers as the storyboard's segues arrive and asks the host to show them.
 * The filter list is wired to this controller and to the browser, so the browser's segue has to
 * come first for a selection to reach it. The showingAppsVC flag ties the More page to the
 * expanded style.
 */
#include "MessagesViewController.h"

#include "Shared/AppGroup.h"
#include "AppsVC.h"
#include "FilterTVC.h"
#include "StickerVC.h"

void MessagesViewController::viewDidLoad()
{
    showingAppsVC = false;
    edgesForExtendedLayout = 0;
    extendedLayoutIncludesOpaqueBars = true;
}

void MessagesViewController::didBecomeActiveWithConversation()
{
    // StickerManager::hasSentSticker reads this key back.
    AppGroup::setSettingsBool("StickerSendOccurred", true);
}

void MessagesViewController::prepareForSegue(const std::string& identifier, ExtensionRect senderFrame)
{
    if (identifier == "StickerVCSegue") {
        stickerVC = std::make_shared<StickerVC>(api);
    } else if (identifier == "MoreSegue") {
        // The page and its flag are in place before the host is called, so a call back into the
        // instance finds them.
        appsVC = std::make_shared<AppsVC>(api);
        showingAppsVC = true;
        api->requestPresentationStyle(api->host, ExtensionStyleExpanded);
        api->present(api->host, "MessagesViewController", "AppsVC", 1);
    } else if (identifier == "FilterSegue") {
        const char* presented = api->presentedController(api->host, "MessagesViewController");
        api->log(api->host, presented && *presented ? presented : "(null)");
        api->requestPresentationStyle(api->host, ExtensionStyleExpanded);
        filterTVC = std::make_shared<FilterTVC>(api);
        // Weak, because this controller owns the list; a strong pointer back would keep both alive
        // for good.
        filterTVC->messagesVC = weak_from_this();
        filterTVC->stickerVC = stickerVC;
        filterTVC->preferredWidth = 200;
        filterTVC->preferredHeight = 350;
        api->setPopover(api->host, 200, 350, ExtensionRect{0, 0, senderFrame.width, senderFrame.height},
                        ExtensionArrowUp);
        api->present(api->host, "MessagesViewController", "FilterTVC", 1);
    }
}

void MessagesViewController::willTransitionToPresentationStyle(int style)
{
    // A filter popover without the More page is left alone, and a second compact change does
    // nothing.
    if (style != ExtensionStyleCompact || !showingAppsVC)
        return;
    api->dismiss(api->host, "MessagesViewController", 1);
    showingAppsVC = false;
    appsVC.reset();
}

void MessagesViewController::setTitleLabelText(const std::string& text)
{
    api->setTitleLabel(api->host, text.c_str());
}
