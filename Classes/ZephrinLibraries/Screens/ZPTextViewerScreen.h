#pragma once

#include <memory>
#include <string>

#include "Screens/ZPScreen.h"

// A modal viewer of a title and a long text composed in code. The text node is built anew
// inside the layout's "ScrollBox" at every show (the screen unloads on stop); a show while the
// viewer is already up replaces its title and text. Main thread only.
class ZPTextViewerScreen : public ZPScreen {
public:
    ZPTextViewerScreen();
    static ZPTextViewerScreen* screen();

    // Stores the texts, then lays the viewer down (which loads and fills it); when it is up
    // already, the latest texts replace the shown ones.
    static void showPopup(std::string title, std::string text);

    void didLoadAll() override;
    // "backButtonTapped" picks the viewer up and answers true; anything else false.
    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;

    std::string viewerTitle;
    std::string viewerText;

private:
    // Builds the text node from viewerText (replacing the one built before) and sets the title.
    void fillViewer();
    std::weak_ptr<NodeBase> textNode;
};
