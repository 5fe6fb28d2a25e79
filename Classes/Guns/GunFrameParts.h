#pragma once

// What the frame variants read of the worked parts of a gun. Each part's node class implements
// its face; a variant finds the part by its node type name among its descendants and reads it
// through the face, so the variants do not depend on the parts' classes.

class GunSlideCatch {
public:
    enum class CatchState : int { Released = 0, Engaging = 1, Engaged = 2, Releasing = 3 };
    virtual CatchState getCatchState() const = 0;
    // "MagazineEmpty" was reported; cleared by "MagazineReloaded".
    virtual bool getMagazineEmptySent() const = 0;

protected:
    ~GunSlideCatch() = default;
};

class GunHammer {
public:
    enum class HammerType : int { DoubleActionOnly = 0, SingleAction = 1, DoubleAction = 2 };
    enum class HammerState : int { Down = 0, Moving = 1, Cocked = 2 };
    virtual HammerType getHammerType() const = 0;
    virtual HammerState getHammerState() const = 0;

protected:
    ~GunHammer() = default;
};

class GunFireActivator {
public:
    enum class ActivatorState : int { Off = 0, Switching = 1, On = 2 };
    virtual ActivatorState getActivatorState() const = 0;

protected:
    ~GunFireActivator() = default;
};
