#pragma once
// The contest entry carousel of the contest benches: 120 x 120 under the scene's root, its
// entries sliding from just below the centre back and up, loaded as a layout loads it.
#include <memory>

#include "BenchJSON.h"
#include "Contests/NodeContestEntryCarousel.h"
#include "App/ZPProductNodeFactory.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/ZPNodeController.h"

namespace zpbench {

// Empty when the factory made no carousel.
inline std::shared_ptr<NodeContestEntryCarousel> addContestCarousel(ZPNodeController& controller)
{
    const auto carousel = std::dynamic_pointer_cast<NodeContestEntryCarousel>(
        ZPProductNodeFactory::sharedManager()->createNode(
            "ContestEntryCarousel",
            parseJSON(R"({"Dimensions": {"Width": 120, "Height": 120}, "StartingPointX": 0, "StartingPointY": -20,
                          "StartingPointZ": 0, "EndingPointX": 0, "EndingPointY": 40, "EndingPointZ": -200})"),
            "Carousel", nullptr, "", "Bench+Main", controller.getRootNode()));
    if (carousel)
        carousel->onClusterLoaded();
    return carousel;
}

}  // namespace zpbench
