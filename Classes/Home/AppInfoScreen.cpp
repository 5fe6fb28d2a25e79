/*
 * Turns a tapped activity into a bundled text file and shows that text in the text viewer. The
 * activity is looked up in a small table whose row gives the title and the file name; the name is
 * resolved to a bundle path, read, and passed on to the popup. The back activity is handled apart
 * from the table, after the lookup, and an unknown activity returns false.
 */
#include "Home/AppInfoScreen.h"

#include "Foundation/ZPMessages.h"
#include "Foundation/ZPString.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "ObjectStore/ZPFileManager.h"
#include "Platform/ZPPlatform.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "Screens/ZPTextViewerScreen.h"

namespace app_info_screen_detail {
const char* const kScreenName = "AppInfoScreen";

struct TextPage {
    const char* activity;
    // Null: the platform's subscription information file.
    const char* fileName;
    const char* title;
};
// A further page needs only a row here, since the handler takes the first row whose activity
// matches.
const TextPage kTextPages[] = {
    {"termsTapped", "terms.txt", "TERMS"},
    {"privacyTapped", "privacy.txt", "PRIVACY POLICY"},
    {"licensesTapped", "third_party.txt", "THIRD PARTY LICENSES"},
    {"subscriptionTapped", nullptr, "SUBSCRIPTION INFO"},
};
}  // namespace app_info_screen_detail

AppInfoScreen::AppInfoScreen()
{
    cameraTransform = std::make_shared<ZPOpenGLTransformation>(zcore::Rect(0, 0, 0, 1500), 0.0f, 0.0f, false, false);
    baseResourceInfo = new ZPBaseResourceInfo("KaloMenu+V3_AppInfoScreen");
    screenLayer = 99.0f;
    passesTouchesThrough = false;
    unloadOnStop = true;
}

AppInfoScreen* AppInfoScreen::screen()
{
    return sharedScreen<AppInfoScreen>(app_info_screen_detail::kScreenName);
}

bool AppInfoScreen::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase>, const NodeActivityData&)
{
    using namespace app_info_screen_detail;
    for (const TextPage& page : kTextPages) {
        if (activity == page.activity) {
            // The null test must come before the std::string is built, because constructing one
            // from a null pointer is undefined. For "subscriptionTapped" the platform is asked for
            // the name at each tap.
            showBundleText(page.title,
                           page.fileName ? std::string(page.fileName) : ZPPlatform::getSubscriptionInfoFileName());
            return true;
        }
    }
    if (activity == "backButtonTapped") {
        hideWithTransition(ZPTransitionType::PickUp);
        return true;
    }
    return false;
}

void AppInfoScreen::showBundleText(const std::string& title, const std::string& fileName)
{
    const std::string path = ZPFileManager::getBundlePathForFile(fileName);
    std::string text;
    if (path.empty())
        ZPLogMessage("AppInfoScreen: " + fileName + " is not in the app bundle; " + title + " opens without text");
    else
        text = ZPString::readFromFile(path);
    ZPTextViewerScreen::showPopup(title, text);
}
