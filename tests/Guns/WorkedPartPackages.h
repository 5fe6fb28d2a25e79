#pragma once

// Layout texts of the gun packages that the worked-part tests install: a revolver with a thumb
// hammer, and rifles with a charging handle (closed bolt, pump, and other frames) whose internal
// hammer the handle cocks. Stored actions are "Record" actions of round durations, so a test
// knows where each one stands; a touch's MaxFingerTravel is 10 points.

#include <string>

namespace zptest::gunpackage {

inline std::string replaced(std::string text, const std::string& what, const std::string& with)
{
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

// A six-shot revolver whose hammer has the given "HammerType" text; the thumb touch cocks it,
// a trigger tap with the hammer down plays the double-action pull that cocks it, the firing
// sequence drops it (done at 0.25 s) and the full-auto one drops and re-cocks it (cocked at
// 0.45 s, done at 0.95 s).
inline std::string revolverData(const std::string& hammerType)
{
    return replaced(R"(StartupCluster: Main
Clusters:
  Main:
    Nodes:
      - Name: Gun
        Type: FrameRevolver
        FiringModes: [SingleShot]
        Sprite: grey
        Children:
          - {Name: Mag, Type: Magazine, NumSections: 6, NumRoundsPerSection: 1}
          - Name: Trigger
            Type: Trigger
            Sprite: green
            Children:
              - {Name: Trigger_Touch, Type: Touch, Tags: [DefaultTriggerTouch], TouchEvents: {All: TriggerTouch}, MaxFingerTravel: {X: 10, Y: 0}}
          - Name: Hammer
            Type: Hammer
            HammerType: "HAMMER_TYPE"
            Sprite: blue
            Children:
              - {Name: Hammer_Touch, Type: Touch, Tags: [DefaultHammerTouch], Actions: {TouchUp: HammerRotate}}
Actions:
  HammerRotate: {ActionType: Record, Duration: 0.2, TargetNode: "@Hammer"}
  PlayHammerSound: {ActionType: Record, Duration: 0, TargetNode: "@Hammer"}
  TriggerPullSequence:
    TargetNode: "@Trigger"
    Series:
      - {ActionType: Pause, Duration: 0.1}
      - {ActionType: Notify, Message: StartFire, Nodes: ["@Trigger"]}
  TriggerPullSequence2:
    TargetNode: "@Trigger"
    Series:
      - HammerRotate
      - {ActionType: Notify, Message: StartFire, Nodes: ["@Trigger"]}
  TriggerPullSequence3:
    TargetNode: "@Trigger"
    Series:
      - {ActionType: Pause, Duration: 0.05}
      - {ActionType: Notify, Message: StartFire, Nodes: ["@Trigger"]}
  TriggerReleaseSequence: {ActionType: Pause, Duration: 0.05, TargetNode: "@Trigger"}
  StartFire: {ActionType: Notify, Message: StartFire, Nodes: ["@Gun"]}
  EndFire: {ActionType: Notify, Message: EndFire, Nodes: ["@Gun"]}
  FiringSequence:
    Series:
      - {ActionType: Notify, Message: Cycle, Nodes: ["@Gun"]}
      - {HammerRotate: {Reverse: true}}
  FiringSequenceFullAuto:
    Series:
      - {ActionType: Notify, Message: Cycle, Nodes: ["@Gun"]}
      - {HammerRotate: {Reverse: true}}
      - HammerRotate
      - {ActionType: Pause, Duration: 0.5}
  DryFireSequence:
    Series:
      - {ActionType: Notify, Message: Cycle, Nodes: ["@Gun"]}
      - {HammerRotate: {Reverse: true}}
)",
                    "HAMMER_TYPE", hammerType);
}

// A rifle of the given frame type ("FrameClosedBolt", "FrameOpenBolt", "Frame") with a
// charging handle of the given type, a single-action internal hammer (no touch) and, unless
// rounds is negative, a magazine of that many rounds. The handle's drag sequence takes 1 s;
// with cocksHammer the handle has a second one, which cocks the hammer in its first tenth;
// "Unlock" takes 0.1 s.
inline std::string rifleData(const std::string& frameType, const std::string& handleType, int rounds,
                             bool cocksHammer, const std::string& firingModes = "[SingleShot]")
{
    std::string text = R"(StartupCluster: Main
Clusters:
  Main:
    Nodes:
      - Name: Gun
        Type: FRAME_TYPE
        FiringModes: FIRING_MODES
        Sprite: grey
        Children:
MAGAZINE          - Name: Trigger
            Type: Trigger
            Children:
              - {Name: Trigger_Touch, Type: Touch, Tags: [DefaultTriggerTouch], TouchEvents: {All: TriggerTouch}, MaxFingerTravel: {X: 10, Y: 0}}
          - {Name: Hammer, Type: Hammer, HammerType: SingleAction}
          - Name: ChargingHandle
            Type: ChargingHandle
            ChargingHandleType: "HANDLE_TYPE"
            Sprite: blue
            Children:
              - {Name: ChargingHandle_Touch, Type: Touch, Tags: [DefaultChargingHandleTouch], TouchEvents: {All: ChargingHandleTouch}, MaxFingerTravel: {X: 10, Y: 0}}
Actions:
  HammerRotate: {ActionType: Record, Duration: 0.1, TargetNode: "@Hammer"}
  PlayHammerSound: {ActionType: Record, Duration: 0, TargetNode: "@Hammer"}
  ChargingHandleDragSequence: {ActionType: Record, Duration: 1, TargetNode: "@ChargingHandle"}
SECOND_SEQUENCE  ChargingHandleUnlock: {ActionType: Record, Duration: 0.1, TargetNode: "@ChargingHandle"}
  ChargingHandleSlideBackSound: {ActionType: Record, Duration: 0, TargetNode: "@ChargingHandle"}
  ChargingHandleSlideForwardSound: {ActionType: Record, Duration: 0, TargetNode: "@ChargingHandle"}
  TriggerPullSequence:
    TargetNode: "@Trigger"
    Series:
      - {ActionType: Pause, Duration: 0.05}
      - {ActionType: Notify, Message: StartFire, Nodes: ["@Trigger"]}
  TriggerPullSequence3: {ActionType: Pause, Duration: 0.05, TargetNode: "@Trigger"}
  TriggerReleaseSequence: {ActionType: Pause, Duration: 0.05, TargetNode: "@Trigger"}
)";
    text = replaced(text, "SECOND_SEQUENCE", !cocksHammer ? "" : R"(  ChargingHandleDragSequence2:
    Series:
      - HammerRotate
      - {ActionType: Record, Duration: 0.9, TargetNode: "@ChargingHandle"}
)");
    text = replaced(text, "FRAME_TYPE", frameType);
    text = replaced(text, "FIRING_MODES", firingModes);
    text = replaced(text, "HANDLE_TYPE", handleType);
    const std::string magazine =
        rounds < 0 ? std::string()
                   : "          - {Name: Mag, Type: Magazine, NumRoundsPerSection: " + std::to_string(rounds) + "}\n";
    return replaced(text, "MAGAZINE", magazine);
}

} // namespace zptest::gunpackage
