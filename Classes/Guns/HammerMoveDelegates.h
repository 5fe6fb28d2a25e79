#pragma once

#include <memory>

class NodeChargingHandle;
class NodeSlide;
class NodeTrigger;

// The hammer's records that the parts which can cock it read: each part holds a weak reference
// to its own record (made from the hammer's control block, so it expires with the hammer) and,
// while the hammer is down, plays its "2" sequence, which also cocks the hammer. Only the hammer
// writes the flag; the three flags of one hammer always hold the same value. The part member is
// the hammer's strong reference to that part (empty when the gun has none).

struct TriggerMoveDelegate {
    bool hammerCocked = false;
    std::shared_ptr<NodeTrigger> trigger;
};

struct SlideMoveDelegate {
    bool hammerCocked = false;
    std::shared_ptr<NodeSlide> slide;
};

struct ChargingHandleMoveDelegate {
    bool hammerCocked = false;
    std::shared_ptr<NodeChargingHandle> chargingHandle;
};
