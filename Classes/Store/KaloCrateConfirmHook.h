#pragma once

#include <functional>
#include <string>

#include "Foundation/ZPRegisteredHook.h"

// The crate confirmation before a pack is bought (the crate confirmation popup registers it).
// With `skip` the answer is "yes" at once, without a popup. Until a hook is registered, a
// purchase that needs the player's answer (rubies) is refused with a message and nothing is
// sent; a skipped one goes on. Main thread only.
class KaloCrateConfirmHook : public ZPRegisteredHook<KaloCrateConfirmHook> {
public:
    virtual ~KaloCrateConfirmHook() = default;
    virtual void confirmPurchase(const std::string& crate, const std::string& title, int price, bool skip,
                                 std::function<void(bool yes)> answer) = 0;
};
