#pragma once

#include <memory>
#include <string>

#include "Screens/ZPScreen.h"

// The app information page: the terms, the privacy policy, the licences of the outside
// components and the subscription information, each a text file of the app bundle shown in
// the text viewer. Registered as "AppInfoScreen"; it unloads when hidden. Main thread only.
class AppInfoScreen : public ZPScreen {
public:
    AppInfoScreen();
    static AppInfoScreen* screen();

    // "termsTapped", "privacyTapped", "licensesTapped", "subscriptionTapped" open their text;
    // "backButtonTapped" picks the screen up. Anything else is declined.
    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;

    // Shows the bundle file's text under the title. A file the bundle lacks gives the title
    // over an empty body, and a log line.
    static void showBundleText(const std::string& title, const std::string& fileName);
};
