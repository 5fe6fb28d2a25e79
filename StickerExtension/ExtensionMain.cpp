/*
 * Bridges the host's plain C table to the plug-in's C++ controllers. ZPExtensionMain first points
 * the process-wide log and sticker store at the host, then builds an ExtensionInstance whose
 * entries find their controller through the context pointer. The browser, the filter list and the
 * More page come into being in prepareForSegue, so an entry that reaches one of them tests for
 * null and until then answers 0, null, "" or does nothing.
 */
#include <memory>
#include <string>

#include "AppsVC.h"
#include "ExtensionHostAPI.h"
#include "FilterTVC.h"
#include "MessagesViewController.h"
#include "Shared/AppGroup.h"
#include "Shared/StickerManager.h"
#include "StickerVC.h"
#include "StoreContainerVC.h"

namespace {

// What the storyboard would hold: the principal controller and the texts handed back to the host.
struct ExtensionState {
    const ExtensionHostAPI* api = nullptr;
    std::shared_ptr<MessagesViewController> messages;
    // Keeps the text alive after filterRowText has returned its c_str(). The next filterRowText
    // call overwrites it, and the pointer handed out before goes stale.
    std::string rowText;
};

ExtensionState& stateOf(ExtensionInstance* instance)
{
    return *static_cast<ExtensionState*>(instance->context);
}

// Null until a FilterSegue has made the list, so callers test the result.
FilterTVC* filterOf(ExtensionInstance* instance)
{
    return stateOf(instance).messages->filterTVC.get();
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int ZPExtensionMain(const ExtensionHostAPI* api,
                                                                      ExtensionInstance** instance)
{
    if (!api || !instance)
        return 1;
    // Has to come before anything asks for the container, since containerPath builds the folder
    // name from the identifier. A null or empty value keeps the default.
    if (api->appGroupIdentifier)
        AppGroup::setIdentifier(api->appGroupIdentifier);
    // The sink and the sticker maker below capture the table pointer and sit in objects that
    // destroy leaves alone, so the table has to outlive the instance.
    AppGroup::setLogSink([api](const std::string& text) { api->log(api->host, text.c_str()); });
    StickerManager& store = StickerManager::sharedStickerManager();
    store.setBundlePath(api->bundlePath ? api->bundlePath : "");
    store.setStickerMaker([api](const std::string& path, const std::string& description) {
        return api->makeSticker(api->host, path.c_str(), description.c_str());
    });

    auto* state = new ExtensionState();
    state->api = api;
    // The controller must be owned by a shared_ptr: prepareForSegue gives weak_from_this() to the
    // filter list, and without an owner that pointer would be empty and a selection would leave
    // the title unchanged.
    state->messages = std::make_shared<MessagesViewController>(api);
    auto* made = new ExtensionInstance();
    made->context = state;
    // The lambdas capture nothing, which is what lets them convert to C function pointers;
    // whatever they need comes from self.
    made->viewDidLoad = [](ExtensionInstance* self) { stateOf(self).messages->viewDidLoad(); };
    made->didBecomeActive = [](ExtensionInstance* self) { stateOf(self).messages->didBecomeActiveWithConversation(); };
    made->prepareForSegue = [](ExtensionInstance* self, const char* identifier, ExtensionRect sender) {
        stateOf(self).messages->prepareForSegue(identifier ? identifier : "", sender);
    };
    made->adaptivePresentationStyle = [](ExtensionInstance* self) {
        return stateOf(self).messages->adaptivePresentationStyleForPresentationController();
    };
    made->willTransitionToPresentationStyle = [](ExtensionInstance* self, int style) {
        stateOf(self).messages->willTransitionToPresentationStyle(style);
    };
    made->stickerViewDidLoad = [](ExtensionInstance* self) {
        if (StickerVC* browser = stateOf(self).messages->stickerVC.get())
            browser->viewDidLoad();
    };
    made->numberOfStickers = [](ExtensionInstance* self) {
        StickerVC* browser = stateOf(self).messages->stickerVC.get();
        return browser ? browser->numberOfStickersInStickerBrowserView() : 0;
    };
    made->stickerAtIndex = [](ExtensionInstance* self, int index) -> const ExtensionSticker* {
        StickerVC* browser = stateOf(self).messages->stickerVC.get();
        return browser ? browser->stickerBrowserViewStickerAtIndex(index) : nullptr;
    };
    made->filterRowCount = [](ExtensionInstance* self) {
        FilterTVC* filter = filterOf(self);
        return filter ? filter->tableViewNumberOfRowsInSection(0) : 0;
    };
    made->filterRowText = [](ExtensionInstance* self, int row) {
        FilterTVC* filter = filterOf(self);
        stateOf(self).rowText = filter ? filter->tableViewCellTextForRow(row) : "";
        return stateOf(self).rowText.c_str();
    };
    made->filterSelectRow = [](ExtensionInstance* self, int row) {
        if (FilterTVC* filter = filterOf(self))
            filter->tableViewDidSelectRow(row);
    };
    made->promotionSelected = [](ExtensionInstance* self) {
        if (AppsVC* apps = stateOf(self).messages->appsVC.get())
            apps->KalomarHDSelected();
    };
    made->doneSelected = [](ExtensionInstance* self) {
        if (AppsVC* apps = stateOf(self).messages->appsVC.get())
            apps->doneSelected();
    };
    made->storeSheetFinished = [](ExtensionInstance* self) {
        if (AppsVC* apps = stateOf(self).messages->appsVC.get())
            apps->productViewControllerDidFinish();
    };
    made->storeSheetWillLayout = [](ExtensionInstance* self) {
        AppsVC* apps = stateOf(self).messages->appsVC.get();
        if (apps && apps->vc)
            apps->vc->viewWillLayoutSubviews();
    };
    // The state goes first because its address is read from the instance. Neither pointer may be
    // used afterwards.
    made->destroy = [](ExtensionInstance* self) {
        delete static_cast<ExtensionState*>(self->context);
        delete self;
    };
    *instance = made;
    return 0;
}
