#pragma once

#include <memory>

// What the frame asks of a muzzle of its gun. The muzzle node class implements it; the frame
// collects every loaded descendant that does.
class GunMuzzle {
public:
    virtual int getMuzzleNum() const = 0;
    // A tip muzzle sits at the end of another muzzle's chain and is not one of the frame's roots.
    virtual bool isTipMuzzle() const = 0;
    // The muzzle at the end of this one's chain (itself when it has none).
    virtual std::shared_ptr<GunMuzzle> getTipMuzzle() = 0;
    virtual void emitMuzzleFlash() = 0;
    virtual void playFiringSound() = 0;
    virtual void runMuzzleAction(int number) = 0;

protected:
    ~GunMuzzle() = default;
};
