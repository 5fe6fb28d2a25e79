#pragma once

// A plain screen over the menu background's bundled layout, standing in for the card store that
// later work builds; registered as "StandInStoreScreen".

#include "ObjectStore/ZPBaseResourceInfo.h"
#include "Screens/ZPScreen.h"

namespace zptest {

class StandInStoreScreen : public ZPScreen {
public:
    StandInStoreScreen()
    {
        baseResourceInfo = new ZPBaseResourceInfo("KaloMenu+BackgroundScreen");
        screenLayer = 7.0f;
        unloadOnStop = true;
    }
    static StandInStoreScreen* screen() { return sharedScreen<StandInStoreScreen>("StandInStoreScreen"); }
};

}  // namespace zptest
