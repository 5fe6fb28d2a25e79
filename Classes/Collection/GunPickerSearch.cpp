/*
 * Holds the parts of the GunPickerSearch template that do not depend on its row type:
 * lower-casing, the two popups and the viewer's reload.
 */
#include "Collection/GunPickerSearch.h"

#include "Foundation/ZPString.h"
#include "Screens/ZPEasyPopupScreen.h"
#include "Screens/ZPInputScreen.h"
#include "Widgets/NodeCollectionViewer.h"

namespace gun_picker_search {

std::string lowered(std::string text)
{
    ZPString::toLowercase(text);
    return text;
}

void tellNoGunsFound()
{
    ZPEasyPopupScreen::screen()->showPopupScreenWithTitle(
        "NO GUNS FOUND", "No guns with the name you searched were found for use with this contest.", {"OK"},
        [](int) {});
}

void reload(NodeCollectionViewer* viewer)
{
    if (viewer)
        viewer->startTransition();
}

void askForName(std::function<void(const std::string&)> search)
{
    ZPInputScreen::showPopup("FIND GUN", {"All or Part of a Gun Name"}, {"CANCEL", "SEARCH"}, false,
                             [search = std::move(search)](int button, std::vector<std::string> values) {
                                 // Button 1 is SEARCH, second in the titles above. values.empty()
                                 // has to be tested before front(), which is undefined on an empty
                                 // vector; CANCEL or an empty text ends without a search.
                                 if (button == 1 && !values.empty() && !values.front().empty())
                                     search(values.front());
                                 return true;
                             },
                             -1);
}

} // namespace gun_picker_search
