#pragma once

// A plain screen over the menu background's bundled layout, standing in for the gun wall that
// later work builds; registered as "StandInWallScreen".

#include "ObjectStore/ZPBaseResourceInfo.h"
#include "Screens/ZPScreen.h"

namespace zptest {

class StandInWallScreen : public ZPScreen {
public:
    StandInWallScreen()
    {
        baseResourceInfo = new ZPBaseResourceInfo("KaloMenu+BackgroundScreen");
        screenLayer = 7.0f;
        unloadOnStop = true;
    }
    static StandInWallScreen* screen() { return sharedScreen<StandInWallScreen>("StandInWallScreen"); }
};

}  // namespace zptest
