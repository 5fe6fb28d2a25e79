#pragma once

// The boundary between the sticker extension plug-in and the messaging app that hosts it. Plain C
// so either side can be built alone; the plug-in sees nothing of the host but this table.
//
// The host loads the plug-in, calls ZPExtensionMain once and then drives the instance from the
// main thread. Texts passed in either direction are UTF-8 and live only for the call.

#ifdef __cplusplus
extern "C" {
#endif

typedef struct ExtensionSticker ExtensionSticker;  // a sticker object, owned by the host

typedef struct ExtensionRect {
    double x, y, width, height;
} ExtensionRect;

enum ExtensionPresentationStyle { ExtensionStyleCompact = 0, ExtensionStyleExpanded = 1, ExtensionStyleNone = 2 };
enum ExtensionArrowDirection { ExtensionArrowUp = 1, ExtensionArrowDown = 2, ExtensionArrowLeft = 4, ExtensionArrowRight = 8 };

typedef struct ExtensionStoreParameter {
    const char* key;
    const char* value;
} ExtensionStoreParameter;

// error is null on success; userInfoJSON describes the error (an object), else null.
typedef void (*ExtensionStoreCompletion)(void* context, const char* error, const char* userInfoJSON);

typedef struct ExtensionHostAPI {
    void* host;
    const char* appGroupIdentifier;
    // The plug-in's resource folder (stock list and stock images).
    const char* bundlePath;
    void (*log)(void* host, const char* text);
    void (*requestPresentationStyle)(void* host, int style);
    // Controllers are named by class ("FilterTVC", "AppsVC", "StoreContainerVC").
    void (*present)(void* host, const char* presenter, const char* controller, int animated);
    // What the presenter presents goes away; a presenter that presents nothing goes itself.
    void (*dismiss)(void* host, const char* presenter, int animated);
    // The class name of what the presenter presents now; "" for nothing.
    const char* (*presentedController)(void* host, const char* presenter);
    void (*setPopover)(void* host, double width, double height, ExtensionRect source, int arrows);
    void (*setTitleLabel)(void* host, const char* text);
    void (*reloadTable)(void* host);
    void (*reloadBrowser)(void* host);
    void (*scrollBrowserToTop)(void* host, int animated);
    // Null when the file is no acceptable sticker image.
    const ExtensionSticker* (*makeSticker)(void* host, const char* path, const char* description);
    void (*storeSheetLoad)(void* host, const ExtensionStoreParameter* parameters, int count,
                           ExtensionStoreCompletion completion, void* context);
    ExtensionRect (*viewFrame)(void* host, const char* controller);
    void (*setViewFrame)(void* host, const char* controller, ExtensionRect frame, int clearBackground);
} ExtensionHostAPI;

// The plug-in's controllers as the host reaches them (the storyboard's actions and the
// framework's calls).
typedef struct ExtensionInstance {
    void* context;
    void (*viewDidLoad)(struct ExtensionInstance*);
    void (*didBecomeActive)(struct ExtensionInstance*);
    void (*prepareForSegue)(struct ExtensionInstance*, const char* identifier, ExtensionRect senderFrame);
    int (*adaptivePresentationStyle)(struct ExtensionInstance*);
    void (*willTransitionToPresentationStyle)(struct ExtensionInstance*, int style);
    void (*stickerViewDidLoad)(struct ExtensionInstance*);
    int (*numberOfStickers)(struct ExtensionInstance*);
    const ExtensionSticker* (*stickerAtIndex)(struct ExtensionInstance*, int index);
    int (*filterRowCount)(struct ExtensionInstance*);
    // Valid until the next call into the instance.
    const char* (*filterRowText)(struct ExtensionInstance*, int row);
    void (*filterSelectRow)(struct ExtensionInstance*, int row);
    void (*promotionSelected)(struct ExtensionInstance*);
    void (*doneSelected)(struct ExtensionInstance*);
    void (*storeSheetFinished)(struct ExtensionInstance*);
    void (*storeSheetWillLayout)(struct ExtensionInstance*);
    void (*destroy)(struct ExtensionInstance*);
} ExtensionInstance;

// The plug-in's one export: builds the principal controller. 0 on success.
int ZPExtensionMain(const ExtensionHostAPI* api, ExtensionInstance** instance);

#ifdef __cplusplus
}
#endif
