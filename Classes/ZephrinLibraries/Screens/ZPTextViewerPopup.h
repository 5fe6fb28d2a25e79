#pragma once

#include <memory>
#include <string>

#include "Screens/ZPScreen.h"

// A modal popup of a title and a text, filled into the layout's "Title" and "Details"; the
// text may come from a text file among the app's resources. A show while the popup is up
// replaces its title and text. Main thread only.
class ZPTextViewerPopup : public ZPScreen {
public:
    ZPTextViewerPopup();
    static ZPTextViewerPopup* screen();

    // Stores the texts, then lays the popup down (which loads and fills it); when it is up
    // already, the latest texts replace the shown ones.
    static void showPopup(std::string title, std::string text);
    // The same with the text of a resource file found by its relative name. An absolute path
    // is refused and a file that cannot be read gives an empty text (both reported); the
    // popup shows either way.
    static void showPopupWithFile(std::string title, std::string fileName);

    void didLoadAll() override;
    // "backButtonTapped" picks the popup up and answers true; anything else false.
    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;

    std::string viewerTitle;
    std::string viewerText;

private:
    void fillPopup();
};
