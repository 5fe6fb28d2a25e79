// The guns' packages: the demo pistol, the catalogue's pistols (its design, shaded per gun) and
// the catalogue's long guns (one closed-bolt design, sized and shaded per gun); every one a
// package the firing screen works:
//   KaloGun+<key>+Data.yaml: the parts, touches and actions
//   KaloGun+<key>+Package.yaml for the catalogue's (the demo pistol's is bundled in Resources)
//   KaloGun+<key>+FiringSound.wav for the catalogue's (the demo pistol's is make_firing_sound's)
//   KaloGun+DemoPistol+SpriteMap@ZP<n>X.png (n = 1, 2, 4) and its frame table SpriteMap.json:
//       the pistol's parts ("Frame", "Slide", "Magazine", "Trigger", "SlideCatch"), the muzzle
//       "Flash", a spent "Shell" and a live "Round" (and the ammo indicator's smaller "AmmoRound"
//       and "Round_spent"), drawn from one design in millimetres at four pixels per millimetre times n
//   KaloGun+DemoPistol+SpriteMap-SkinInfo@ZP<n>X.png: the skin zones the player paints, the
//       zone number in blue: 1 slide, 2 frame, 3 grip, 4 magazine, 5 trigger, 6 slide catch
//   KaloGun+<key>+SpriteMap-Normal@ZP<n>X.png (every gun): the flat normal map that lights its
//       previews
//   KaloGun+<key>+<sound>.wav: "SlideBack", "SlideForward", "DryFire", "MagOut", "MagIn"
//   KaloGun+<long gun>+SpriteMap@ZP<n>X.png and SpriteMap.json: "Receiver" (barrel, body,
//       grip, stock), "Magazine", "Trigger", "ChargingHandle", "Flash", "Shell", "Round",
//       "AmmoRound", "Round_spent", drawn
//       at two pixels per millimetre times n on a 240 x 80 millimetre design; its zones: 1 body
//       and barrel, 2 grip, stock and handguard, 3 magazine, 4 trigger, 5 charging handle
// Every gun carries an ammo indicator under it: the rounds left, a row of one icon a round.
// The gun points left: its slide is pulled to the right. Colours are distinct per part (grey
// steel slide, dark frame, blue magazine, white-yellow flash) so pictures of a run can tell
// them apart.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "DemoDrawing.h"
#include "PackageFiles.h"

namespace demo_content {

namespace demo_guns_detail {

constexpr int kGunPixelsPerMM = 4;

// The clusters every gun here shares: the muzzle flash and the cases thrown out of the ejection
// port at (PORT_X, PORT_Y).
const char* const kSharedClusters = R"yaml(  # Added under the muzzle for each shot and removed a few frames later. Nodes that actions add
  # take their place from "Transformation" (a bare "Position" is not kept).
  MuzzleFlash:
    Nodes:
      - Name: Flash
        Type: Base
        Sprite: Flash
        Transformation: {Position: {X: -12, Y: 0, Z: 0}}
        IncludeInMaxBoundingRect: false

  # Thrown out of the ejection port; each removes itself once it has left the view.
  SpentShell:
    Nodes:
      - Name: SpentShell
        Type: Shell
        Sprite: Shell
        RenderEnabled: true
        LayerField: 5
        Transformation: {Position: {X: PORT_X, Y: PORT_Y, Z: 0}}
        XVelocityBase: 120
        XVelocityRandom: 100
        YVelocityBase: 260
        YVelocityRandom: 120
        Gravity: -1400
        ApplyPhysics: true
  # Under the magazine's top, behind the gun: a player never sees it.
  MagShell:
    Nodes:
      - Name: MagShell
        Type: Shell
        Tags: [FullMagShell]
        ShellType: Round
        Padding: 3.2
        Sprite: Round
        LayerField: -10
        IncludeInMaxBoundingRect: false
        Transformation: {Position: {X: 0, Y: MAG_SHELL_Y, Z: 0}}
  # One icon of the ammo indicator.
  Round:
    Nodes:
      - Name: AmmoRound
        Type: Base
        Tags: [AmmoIndicatorShell]
        Sprite: AmmoRound
        IncludeInMaxBoundingRect: false
  NotSpentShell:
    Nodes:
      - Name: NotSpentShell
        Type: Shell
        Sprite: Round
        RenderEnabled: true
        LayerField: 5
        Transformation: {Position: {X: PORT_X, Y: PORT_Y, Z: 0}}
        XVelocityBase: 100
        XVelocityRandom: 80
        YVelocityBase: 200
        YVelocityRandom: 100
        Gravity: -1400
        ApplyPhysics: true
)yaml";
// The shot's actions every gun here shares: the dry fire, the cases and the flash, which lasts
// FLASH_SECONDS, and the torch pulse, PULSE_SECONDS.
const char* const kSharedActions = R"yaml(  DryFireSequence:
    TargetNode: "@Gun"
    Series:
      - {ActionType: PlaySound, Sound: DryFire.wav, RandomPitch: false, Nodes: ["@Gun"]}
      - {ActionType: Pause, Duration: 0.05}
  EmitSpentShell:
    ActionType: AddCluster
    ClusterID: SpentShell
    Nodes: ["@Gun"]
    SpecifiedActions: ["*", {ActionType: RemoveNodes, Duration: 1.2}]
  EmitNotSpentShell:
    ActionType: AddCluster
    ClusterID: NotSpentShell
    Nodes: ["@Gun"]
    SpecifiedActions: ["*", {ActionType: RemoveNodes, Duration: 1.2}]
  MuzzleMuzzleEmit:
    ActionType: AddCluster
    ClusterID: MuzzleFlash
    Nodes: ["@Muzzle"]
    SpecifiedActions: ["*", {ActionType: RemoveNodes, Duration: FLASH_SECONDS}]
  # The magazine's full-magazine round, hidden inside the gun: it tells the ammo indicator the
  # kind and spacing of its icons.
  EmitFullMagShell: {ActionType: AddCluster, ClusterID: MagShell, Nodes: [Self]}
  # The ammo indicator's icons: one live round per round left, shown spent once fired and
  # dropped when its case leaves.
  EmitShell: {ActionType: AddCluster, ClusterID: Round, Nodes: [Self]}
  OffsetShell: {ActionType: AnimateProperty, Property: Position, Offset: {X: 0}, Duration: 0, Nodes: [Self]}
  SetSpentShell: {ActionType: SetSprite, Sprite: Round_spent, Nodes: [Self]}
  DropShell: {ActionType: AnimateProperty, Property: Position, Offset: {Y: -8}, Duration: 0.12, Nodes: [Self]}
  RemoveShell: {ActionType: RemoveNodes, Nodes: [Self]}
  Disappear: {ActionType: Pause, Duration: 0}
  # Its duration is the length of the torch pulse that goes with a shot.
  FadeLight: {ActionType: Pause, Duration: PULSE_SECONDS})yaml";

const char* const kPistolData = R"yaml(# NAME, drawn at build time (tools/make_demo_content): a semi-automatic pistol pointing left,
# its slide pulled to the right. A frame with its slide, slide catch, trigger, a ROUNDS-round
# magazine and a muzzle; sizes and positions in millimetres, each part a sprite of the package's
# sheet at scale 1.
#
# Touches (sized in millimetres): the slide (drag right to rack), the slide catch (tap to
# release a locked slide), the trigger (tap or drag right) and the magazine (drag down to
# reload). The frame picks the default touch that takes taps anywhere. The slide and the
# magazine follow a drag after 8 pixels (a tap on the trigger may wander 40).
StartupCluster: Main
# The touches that may take a touch that lands on no touch area; the frame puts its choice first.
DefaultTouchObjects: [Slide_Touch, Trigger_Touch, SlideCatch_Touch]
PreLoadSounds: [FiringSound.wav, SlideBack.wav, SlideForward.wav, DryFire.wav, MagOut.wav, MagIn.wav]
# The zones the skin sheet draws (blue 1 to 6); a saved skin keeps only these.
SkinZones: {"1": {}, "2": {}, "3": {}, "4": {}, "5": {}, "6": {}}

# Where attachments go: a rail on top of the slide, a point at the muzzle, a lanyard point for
# charms under the grip, and the magazine well, which the gun cannot work without: its magazine
# is an attachment of the pistol's own package that the player may take off.
Nodes:
  TopRail: {Type: Mount, Width: 60, Orientation: Up, RealType: [Rail_Up, Scope_Up], Position: {X: -6, Y: 47, Z: 0}}
  MuzzleMount: {Type: Mount, Width: 1, Orientation: Left, RealType: [Muzzle_Left], Position: {X: -56, Y: 40, Z: 0}}
  CharmMount: {Type: Mount, Width: 1, Orientation: Up, RealType: [Charm_Up], Position: {X: 42, Y: -38, Z: 0}}
  MagWell: {Type: Mount, Width: 1, Orientation: Down, RealType: [Magazine_Down], AttachmentRequiredToOperate: true, Position: {X: MAG_X, Y: MAG_Y, Z: 0}}
  MagAttach: {Type: Attach, BaseWidth: 1, AttachType: Magazine_Down, DisplayName: Magazine, DisplayOrientation: Down}

Clusters:
  Main:
    Nodes:
      - Name: Gun
        Type: FramePistol
        FiringModes: [SingleShot]
        RateOfFire: 600
        ViewMargin: 0.2
        Sprite: Frame
        Children:
          - Node: MagWell
            Children:
              - Node: MagAttach
                Children:
                  - Name: Mag
                    Type: Magazine
                    NumSections: 1
                    NumRoundsPerSection: ROUNDS
                    Sprite: Magazine
                    Tags: [FireRecoil]
                    PokeReactors: {"#FireRecoil": MagRecoil}
                    Children:
                      - Name: Mag_Touch
                        Type: Touch
                        Width: 18
                        Height: 52
                        TouchEvents: {TouchMove: MagazineTouch}
                        MaxFingerTravel: {X: 0, Y: -20}
                        Sensitivity: 8
                        LayerField: -200
          - Name: Trigger
            Type: Trigger
            Sprite: Trigger
            Position: {X: TRIGGER_X, Y: TRIGGER_Y, Z: 0}
            Children:
              - Name: Trigger_Touch
                Type: Touch
                Width: 14
                Height: 16
                Tags: [DefaultTriggerTouch]
                TouchEvents: {All: TriggerTouch}
                MaxFingerTravel: {X: 4, Y: 0}
          - Name: Slide
            Type: Slide
            UsesSlideShell: false
            Sprite: Slide
            Position: {X: SLIDE_X, Y: SLIDE_Y, Z: 0}
            Children:
              - Name: Slide_Touch
                Type: Touch
                Width: 96
                Height: 16
                Tags: [DefaultSlideTouch]
                TouchEvents: {All: SlideTouch}
                MaxFingerTravel: {X: 26, Y: 0}
                Sensitivity: 8
          - Name: SlideCatch
            Type: SlideCatch
            Sprite: SlideCatch
            Position: {X: CATCH_X, Y: CATCH_Y, Z: 0}
            Children:
              - Name: SlideCatch_Touch
                Type: Touch
                Width: 14
                Height: 10
                TouchEvents: {All: SlideCatchTouch}
          - Name: Muzzle
            Type: Muzzle
            Position: {X: -54, Y: 40, Z: 0}
          - Node: TopRail
          - Node: MuzzleMount
          - Node: CharmMount
AMMO_INDICATOR
SHARED_CLUSTERS
Actions:
  # ---- the trigger: a pull that breaks at its end, and the spring back ----
  TriggerPullSequence:
    TargetNode: "@Trigger"
    Series:
      - {ActionType: AnimateProperty, Property: Position, Start: {X: TRIGGER_X}, End: {X: TRIGGER_PULLED_X}, Duration: 0.06, Nodes: ["@Trigger"]}
      - {ActionType: Notify, Message: StartFire, Nodes: ["@Trigger"]}
  TriggerReleaseSequence:
    ActionType: AnimateProperty
    TargetNode: "@Trigger"
    Nodes: ["@Trigger"]
    Property: Position
    Start: {X: TRIGGER_PULLED_X}
    End: {X: TRIGGER_X}
    Duration: 0.08
  # The trigger aims StartFire at the frame itself; EndFire is aimed at the frame here.
  StartFire: {ActionType: Notify, Message: StartFire, Nodes: ["@Gun"]}
  EndFire: {ActionType: Notify, Message: EndFire, Nodes: ["@Gun"]}

  # ---- the slide: the drag from forward (0) to fully back (1), and its sounds ----
  SlideDragSequence:
    ActionType: AnimateProperty
    TargetNode: "@Slide"
    Nodes: ["@Slide"]
    Property: Position
    Start: {X: SLIDE_X}
    End: {X: SLIDE_BACK_X}
    Duration: 0.1
  SlideSlideBackSound: {ActionType: PlaySound, Sound: SlideBack.wav, RandomPitch: false, TargetNode: "@Slide", Nodes: ["@Slide"]}
  SlideSlideForwardSound: {ActionType: PlaySound, Sound: SlideForward.wav, RandomPitch: false, TargetNode: "@Slide", Nodes: ["@Slide"]}
  # The catch swings up to hold an empty gun's slide back; reversed, it lets the slide go.
  SlideCatchRotate:
    ActionType: AnimateProperty
    TargetNode: "@SlideCatch"
    Nodes: ["@SlideCatch"]
    Property: Rotation
    Start: {Z: 0}
    End: {Z: 14}
    Duration: 0.08

  # ---- a shot: flash, sound and kick, the slide cycles, the case flies, the next round ----
  FiringSequence:
    TargetNode: "@Gun"
    Series:
      - {ActionType: Notify, Message: FireMuzzleFX, Nodes: ["@Gun"]}
      - {ActionType: Notify, Message: FireSoundFX, Nodes: ["@Gun"]}
      - {ActionType: Notify, Message: FireRecoilFX, Nodes: ["@Gun"]}
      - {ActionType: AnimateProperty, Property: Position, Start: {X: SLIDE_X}, End: {X: SLIDE_BACK_X}, Duration: 0.035, Nodes: ["@Slide"]}
      - {ActionType: Notify, Message: EmitShell, Nodes: ["@Gun"]}
      - {ActionType: Notify, Message: ChamberRound, Nodes: ["@Gun"]}
      - {ActionType: AnimateProperty, Property: Position, Start: {X: SLIDE_BACK_X}, End: {X: SLIDE_X}, Duration: 0.05, Nodes: ["@Slide"]}
  # The last round: the slide stays back and the catch holds it.
  FiringSequenceFinalShot:
    TargetNode: "@Gun"
    Series:
      - {ActionType: Notify, Message: FireMuzzleFX, Nodes: ["@Gun"]}
      - {ActionType: Notify, Message: FireSoundFX, Nodes: ["@Gun"]}
      - {ActionType: Notify, Message: FireRecoilFX, Nodes: ["@Gun"]}
      - {ActionType: AnimateProperty, Property: Position, Start: {X: SLIDE_X}, End: {X: SLIDE_BACK_X}, Duration: 0.035, Nodes: ["@Slide"]}
      - {ActionType: Notify, Message: EmitShell, Nodes: ["@Gun"]}
      - {ActionType: Notify, Message: ChamberRound, Nodes: ["@Gun"]}
      - SlideCatchRotate
SHARED_ACTIONS
  # The magazine's kick on every shot (it is tagged FireRecoil).
  MagRecoil:
    Series:
      - {ActionType: AnimateProperty, Property: Offset, Start: {Y: 0}, End: {Y: -0.8}, Duration: 0.03, Nodes: ["@Mag"]}
      - {ActionType: AnimateProperty, Property: Offset, Start: {Y: -0.8}, End: {Y: 0}, Duration: 0.06, Nodes: ["@Mag"]}

  # ---- the reload: the magazine drops out of its well, a fresh one goes in ----
  ReloadWeapon:
    TargetNode: "@Mag"
    Series:
      - {ActionType: Notify, Message: MagazineOutSoundFX, Nodes: ["@Mag"]}
      - {ActionType: AnimateProperty, Property: Position, Start: {Y: 0}, End: {Y: -40}, Duration: 0.2, Nodes: ["@Mag"]}
      - {ActionType: Pause, Duration: 0.35}
      - {ActionType: AnimateProperty, Property: Position, Start: {Y: -40}, End: {Y: 0}, Duration: 0.2, Nodes: ["@Mag"]}
      - {ActionType: Notify, Message: MagazineInSoundFX, Nodes: ["@Mag"]}
      - {ActionType: Notify, Message: ReloadCompleted, Nodes: ["@Mag", "@Gun"]}
  MagSoundRemove: {ActionType: PlaySound, Sound: MagOut.wav, RandomPitch: false, Nodes: ["@Mag"]}
  MagSoundInsert: {ActionType: PlaySound, Sound: MagIn.wav, RandomPitch: false, Nodes: ["@Mag"]}
)yaml";

std::string replacedAll(std::string text, const std::string& from, const std::string& to)
{
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Where a gun's ammo indicator goes: the left end of its row, millimetres of the gun's world.
struct AmmoPlace {
    std::string x, y;
};

const char* const kAmmoIndicator = R"yaml(      # The rounds left, a row of them under the gun: one icon a round, shown spent when fired
      # and dropped when its case leaves. The row (half the view) holds every round of
      # the magazine, so the indicator never falls back to its count text: a font sized in this
      # world's millimetres would ask for a page no font has, so its size is left tiny.
      - Name: Ammo
        Type: AmmoIndicator
        Tags: [MagazinePresent, ShellPresent, SpentShell, DropShell, AdvanceSection, RecedeSection,
               MagazineReloading, MagazineReloaded]
        AmmoBoxScreenWidthPercentage: 0.5
        FontSize: 0.01
        LayerField: 20
        Position: {X: AMMO_X, Y: AMMO_Y, Z: 0}
)yaml";

// A gun's data with the shared clusters and actions in their places.
std::string withSharedParts(const std::string& data, const std::string& portX, const std::string& portY,
                            const std::string& flashSeconds, const std::string& pulseSeconds, const AmmoPlace& ammo,
                            const std::string& magShellY)
{
    const std::string indicator = replacedAll(replacedAll(kAmmoIndicator, "AMMO_X", ammo.x), "AMMO_Y", ammo.y);
    const std::string clusters = replacedAll(
        replacedAll(replacedAll(kSharedClusters, "PORT_X", portX), "PORT_Y", portY), "MAG_SHELL_Y", magShellY);
    const std::string actions =
        replacedAll(replacedAll(kSharedActions, "FLASH_SECONDS", flashSeconds), "PULSE_SECONDS", pulseSeconds);
    return replacedAll(replacedAll(replacedAll(data, "AMMO_INDICATOR", indicator), "SHARED_CLUSTERS", clusters),
                       "SHARED_ACTIONS", actions);
}

std::string millimetres(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// A part's sprite where it rests, millimetres from the frame's (or receiver's) centre.
struct Placed {
    const char* sprite;
    double x, y;
};

// The data's place names of the parts with their values; a part's travel is added to its rest.
using PlaceNames = std::vector<std::pair<std::string, double>>;

std::string withPlaces(std::string text, const PlaceNames& places)
{
    for (const auto& [name, value] : places)
        text = replacedAll(text, name, millimetres(value));
    return text;
}

// The pistol's parts as the frame holds them, in the order they are drawn.
const Placed kPistolMagazine{"Magazine", 31, -9}, kPistolTrigger{"Trigger", 3, 12}, kPistolSlide{"Slide", -4, 38},
    kPistolCatch{"SlideCatch", 10, 27};
const std::vector<Placed> kPistolParts = {{"Frame", 0, 0}, kPistolMagazine, kPistolTrigger, kPistolSlide, kPistolCatch};

std::string pistolData(const std::string& name, int rounds)
{
    const std::string data = withSharedParts(kPistolData, "2", "42", "0.07", "0.12", {"-45", "-46"}, "20");
    const PlaceNames places = {{"MAG_X", kPistolMagazine.x},        {"MAG_Y", kPistolMagazine.y},
                               {"TRIGGER_PULLED_X", kPistolTrigger.x + 4}, {"TRIGGER_X", kPistolTrigger.x},
                               {"TRIGGER_Y", kPistolTrigger.y},     {"SLIDE_BACK_X", kPistolSlide.x + 26},
                               {"SLIDE_X", kPistolSlide.x},         {"SLIDE_Y", kPistolSlide.y},
                               {"CATCH_X", kPistolCatch.x},         {"CATCH_Y", kPistolCatch.y}};
    return withPlaces(replacedAll(replacedAll(data, "NAME", name), "ROUNDS", std::to_string(rounds)), places);
}

// ---- the pistol's parts ----

// The frame: the rail under the slide, the grip slanting back to the right, the trigger guard.
RGBA frameShape(double x, double y)
{
    const RGBA polymer{58, 60, 66, 255};
    const RGBA edge{34, 35, 38, 255};
    // Grip: top edge y = 20 from x 16 to 42, bottom edge y = -32 from x 22 to 44.
    const double gripLeft = 16.0 + (20.0 - y) * 6.0 / 52.0;
    const double gripRight = 42.0 + (20.0 - y) * 2.0 / 52.0;
    const bool grip = y >= -32.0 && y <= 20.5 && x >= gripLeft && x <= gripRight;
    const bool rail = inRect(x, y, -42.0, 20.0, 40.0, 30.0);
    // The guard: a ring open at the top, rounded at its front bottom corner.
    const bool guardOuter = inRect(x, y, -8.0, 2.0, 17.0, 20.5) && std::hypot(std::max(0.0, -4.0 - x), std::max(0.0, 6.0 - y)) <= 4.0;
    const bool guardInner = inRect(x, y, -5.0, 5.0, 17.0, 21.0) && std::hypot(std::max(0.0, -2.0 - x), std::max(0.0, 8.0 - y)) <= 3.0;
    const bool guard = guardOuter && !guardInner;
    if (!grip && !rail && !guard)
        return kClear;
    if (grip) {
        // A stippled panel inside a border.
        const bool border = x - gripLeft < 1.5 || gripRight - x < 1.5 || y < -30.5;
        if (border)
            return edge;
        const bool dot = (static_cast<int>(std::floor(x * 1.5)) + static_cast<int>(std::floor(y * 1.5))) % 2 == 0;
        return dot ? shade(polymer, 0.82) : shade(polymer, 0.95);
    }
    if (rail && (y > 29.0 || y < 21.0 || x < -41.0))
        return edge;
    return polymer;
}

// The slide: steel with a darker outline, rear serrations and the ejection port.
RGBA slideShape(double x, double y)
{
    const RGBA steel{150, 152, 160, 255};
    if (x < -48.0 || x > 48.0 || y < -8.0 || y > 8.0)
        return kClear;
    // The front top corner is chamfered.
    if (x < -44.0 && y > 4.0 + (x + 48.0))
        return kClear;
    if (x < -47.3 || x > 47.3 || y < -7.3 || y > 7.3)
        return shade(steel, 0.6);
    if (inRect(x, y, 30.0, -6.0, 44.0, 6.0) && static_cast<int>(std::floor(x / 1.2)) % 2 == 0)
        return shade(steel, 0.7);
    if (inRect(x, y, -2.0, 0.0, 12.0, 6.0))
        return {30, 30, 34, 255};
    // A highlight along the top.
    if (y > 5.5)
        return shade(steel, 1.18);
    return steel;
}

// Every magazine's blue body and dark base plate: the part a player drags to reload reads apart
// from the steel and the frame on every gun.
const RGBA kMagazineBlue{72, 96, 150, 255};
const RGBA kMagazineBase{40, 50, 82, 255};

// The magazine: a blue body, a dark base plate and witness holes along its back.
RGBA magazineShape(double x, double y)
{
    const RGBA body = kMagazineBlue;
    if (x < -9.0 || x > 9.0 || y < -26.0 || y > 26.0)
        return kClear;
    if (y < -22.0)
        return kMagazineBase;
    if (x < -8.2 || x > 8.2 || y > 25.2)
        return shade(body, 0.7);
    for (int hole = 0; hole < 7; ++hole)
        if (std::hypot(x - 5.0, y - (18.0 - hole * 5.5)) < 1.1)
            return {20, 22, 30, 255};
    return body;
}

// The trigger: a curved blade, thicker at its top.
RGBA triggerShape(double x, double y)
{
    if (x < -3.0 || x > 3.0 || y < -6.0 || y > 6.0)
        return kClear;
    const double t = (6.0 - y) / 12.0;  // 0 at the top, 1 at the bottom
    const double centre = 0.5 - 2.0 * t * t;
    const double halfWidth = 1.5 - 0.6 * t;
    return std::abs(x - centre) <= halfWidth ? RGBA{36, 36, 40, 255} : kClear;
}

// The slide catch: a lever with a grip notch at its rear.
RGBA slideCatchShape(double x, double y)
{
    if (x < -6.0 || x > 6.0 || y < -2.0 || y > 2.0)
        return kClear;
    if (x > 3.0 && static_cast<int>(std::floor(x * 2.0)) % 2 == 0)
        return {60, 60, 66, 255};
    return {96, 96, 104, 255};
}

// The muzzle flash: a white-yellow core in an orange glow with four spikes.
RGBA flashShape(double x, double y)
{
    const double r = std::hypot(x / 14.0, y / 10.0);
    const double spike = std::min(std::abs(x) / 14.0, std::abs(y) / 10.0);
    if (r < 0.35)
        return {255, 252, 230, 255};
    if (r < 0.7)
        return {255, 230, 150, 255};
    if (r < 1.0 && spike < 0.08)
        return {255, 190, 90, 230};
    if (r < 0.85)
        return {255, 170, 60, 200};
    return kClear;
}

RGBA shellShape(double x, double y)
{
    if (std::abs(x) > 2.0 || std::abs(y) > 5.0)
        return kClear;
    if (y < -4.2)
        return {150, 112, 48, 255};
    return std::abs(x) > 1.5 ? RGBA{170, 130, 56, 255} : RGBA{210, 166, 74, 255};
}

RGBA roundShape(double x, double y)
{
    if (std::abs(x) > 2.0 || std::abs(y) > 6.0)
        return kClear;
    if (y > 1.0) {
        // The bullet: copper, rounded to a point.
        const double halfWidth = 2.0 * std::sqrt(std::max(0.0, 1.0 - std::pow((y - 1.0) / 5.0, 2.0)));
        return std::abs(x) <= halfWidth ? RGBA{184, 104, 62, 255} : kClear;
    }
    if (y < -5.2)
        return {150, 112, 48, 255};
    return {210, 166, 74, 255};
}

// The ammo indicator's icons: a live round and a spent case at seven tenths of their size.
RGBA ammoRoundShape(double x, double y) { return roundShape(x / 0.7, y / 0.7); }
RGBA ammoCaseShape(double x, double y) { return shellShape(x / 0.7, y / 0.7); }

// The paintable zones of the pistol's parts (0: none).
int pistolZone(const std::string& sprite, double x, double y)
{
    if (sprite == "Slide")
        return 1;
    if (sprite == "Frame") {
        // The grip is its own zone; the rail and the guard are the frame's.
        const double gripLeft = 16.0 + (20.0 - y) * 6.0 / 52.0;
        return y <= 20.0 && x >= gripLeft ? 3 : 2;
    }
    if (sprite == "Magazine")
        return 4;
    if (sprite == "Trigger")
        return 5;
    if (sprite == "SlideCatch")
        return 6;
    return 0;
}

// The catalogue's pistols: the demo pistol's design, its steel and polymer mixed with the gun's
// own shade.
struct CataloguePistol {
    const char* key;
    const char* name;
    int rounds;
    double shotBoomHz;
};
const CataloguePistol kCataloguePistols[] = {{"M1911", "The M1911", 7, 95.0}, {"Glock17", "The Glock 17", 17, 120.0}};

Shape mixedWith(Shape shape, RGBA tint)
{
    return [shape, tint](double x, double y) {
        RGBA c = shape(x, y);
        for (std::size_t k = 0; k < 3; ++k)
            c[k] = static_cast<unsigned char>((c[k] + tint[k]) / 2);
        return c;
    };
}

// A catalogue gun's metadata; the row's sizes say the same as the package's, since a served row
// lands on the bundled one and its signature covers them.
std::string catalogueMetadata(const std::string& key, const std::string& kind, int pixelsPerMM, int widthMM,
                              int heightMM)
{
    return "# A catalogue " + kind + " of the demo content, drawn at build time (tools/make_demo_content).\n" +
           "Version: 1\nPixelsPerMillimeter: " + std::to_string(pixelsPerMM) + "\nResolutions: [1, 2, 4]\nRow:\n  name: \"" +
           key + "\"\n  isActive: yes\n  productTarget: 128\n  widthInMM: " + std::to_string(widthMM) +
           "\n  heightInMM: " + std::to_string(heightMM) + "\n";
}

// The pistol's sprites; the parts a player paints are mixed with tint unless it is clear.
std::vector<Sprite> pistolSprites(RGBA tint)
{
    auto part = [tint](Shape shape) { return tint[3] == 0 ? shape : mixedWith(shape, tint); };
    // Sizes in millimetres; places in 1X pixels (4 per millimetre), two pixels apart at least.
    return {
        {"Slide", 96, 16, 0, 0, part(slideShape)},
        {"Flash", 28, 20, 392, 0, flashShape},
        {"Frame", 88, 64, 0, 88, part(frameShape)},
        {"Magazine", 18, 52, 360, 88, part(magazineShape)},
        {"Trigger", 6, 12, 440, 88, part(triggerShape)},
        {"SlideCatch", 12, 4, 440, 144, part(slideCatchShape)},
        {"Shell", 4, 10, 472, 88, shellShape},
        {"Round", 4, 12, 492, 88, roundShape},
        {"AmmoRound", 2.8, 8.4, 440, 170, ammoRoundShape},
        {"Round_spent", 2.8, 7, 492, 144, ammoCaseShape},
    };
}

bool drawPistol(const std::filesystem::path& outDir, const std::string& key, const std::string& name, int rounds,
                RGBA tint)
{
    const std::vector<Sprite> gun = pistolSprites(tint);
    const std::string pistol = "KaloGun+" + key;
    return zptool::writeFile(outDir / (pistol + "+Data.yaml"), pistolData(name, rounds)) &&
           writeSheets(outDir, pistol, gun, 512, 512, kGunPixelsPerMM, {1, 2, 4}) &&
           writeZoneSheets(outDir, pistol, gun, pistolZone, 512, 512, kGunPixelsPerMM, {1, 2, 4}) &&
           writeNormalSheets(outDir, pistol, gun, 512, 512, kGunPixelsPerMM, {1, 2, 4}) &&
           writeClick(outDir / (pistol + "+SlideBack.wav"), 0.12, 1400.0, 60.0, 0.0) &&
           writeClick(outDir / (pistol + "+SlideForward.wav"), 0.18, 1100.0, 50.0, 0.07) &&
           writeClick(outDir / (pistol + "+DryFire.wav"), 0.08, 2200.0, 90.0, 0.0) &&
           writeClick(outDir / (pistol + "+MagOut.wav"), 0.15, 700.0, 35.0, 0.0) &&
           writeClick(outDir / (pistol + "+MagIn.wav"), 0.15, 900.0, 45.0, 0.05);
}

bool drawCataloguePistol(const std::filesystem::path& outDir, const CataloguePistol& gun)
{
    const std::string package = std::string("KaloGun+") + gun.key;
    return zptool::writeFile(outDir / (package + "+Package.yaml"), catalogueMetadata(gun.key, "pistol", 4, 110, 90)) &&
           drawPistol(outDir, gun.key, gun.name, gun.rounds, shadeForKey(gun.key)) &&
           writeShot(outDir / (package + "+FiringSound.wav"), 0.4, gun.shotBoomHz, 16.0);
}

// ---- the long guns ----

constexpr int kLongGunPixelsPerMM = 2;

struct LongGun {
    const char* key;
    const char* name;
    int rounds;
    const char* firingModes;
    int rateOfFire;
    double barrelMM;  // ahead of the receiver
    bool stock;
    bool curvedMagazine;
    double shotBoomHz;
};

// Bolt-action and pump guns are worked by the same charging handle here: the demo content has
// one long-gun design.
const LongGun kLongGuns[] = {
    {"AK-47", "The AK-47", 30, "[FullAuto]", 600, 80, true, true, 80.0},
    {"M4", "The M4 carbine", 30, "[FullAuto]", 800, 70, true, false, 95.0},
    {"MP5", "The MP5", 30, "[FullAuto]", 800, 40, true, true, 110.0},
    {"Thompson", "The Thompson", 20, "[FullAuto]", 700, 55, true, false, 85.0},
    {"Kar98k", "The Kar98k", 5, "[SingleShot]", 600, 90, true, false, 70.0},
    {"M1Garand", "The M1 Garand", 8, "[SingleShot]", 600, 60, true, false, 75.0},
    {"Uzi", "The Uzi", 32, "[FullAuto]", 600, 25, false, false, 115.0},
    {"FAL", "The FN FAL", 20, "[SingleShot]", 600, 85, true, false, 75.0},
    {"SPAS12", "The SPAS-12", 8, "[SingleShot]", 600, 75, true, false, 60.0},
};

// The receiver's front; the barrel runs left of it.
constexpr double kReceiverFront = -30.0;

struct LongGunLook {
    RGBA steel, furniture;
};

LongGunLook lookOf(const LongGun& gun)
{
    const RGBA own = shadeForKey(gun.key);
    const RGBA steel{static_cast<unsigned char>((70 + own[0]) / 2), static_cast<unsigned char>((72 + own[1]) / 2),
                     static_cast<unsigned char>((80 + own[2]) / 2), 255};
    return {steel, shade(own, 0.9)};
}

bool inLongGunGrip(double x, double y)
{
    // Top edge y = 0 from x 18 to 32, bottom edge y = -30 from x 26 to 40.
    const double t = -y / 30.0;
    return y <= 0.5 && y >= -30.0 && x >= 18.0 + 8.0 * t && x <= 32.0 + 8.0 * t;
}

bool inStock(const LongGun& gun, double x, double y)
{
    if (!gun.stock || x < 50.0 || x > 120.0)
        return false;
    const double t = (x - 50.0) / 70.0;
    return y <= 20.0 - 6.0 * t && y >= -22.0 * t;
}

bool inHandguard(const LongGun& gun, double x, double y)
{
    return gun.barrelMM > 40.0 && inRect(x, y, kReceiverFront - gun.barrelMM * 0.6, 4.0, kReceiverFront, 18.0);
}

// The barrel, body, grip, stock and trigger guard as one sprite.
Shape receiverShape(const LongGun& gun)
{
    const LongGunLook look = lookOf(gun);
    return [gun, look](double x, double y) -> RGBA {
        const double muzzle = kReceiverFront - gun.barrelMM;
        if (inRect(x, y, kReceiverFront, 0.0, 50.0, 24.0)) {
            if (inRect(x, y, 0.0, 12.0, 20.0, 20.0))
                return {28, 28, 32, 255};  // the ejection port
            if (y > 22.5 || y < 1.0 || x < kReceiverFront + 1.0 || x > 49.0)
                return shade(look.steel, 0.7);
            return y > 20.0 ? shade(look.steel, 1.15) : look.steel;
        }
        if (inHandguard(gun, x, y))
            return static_cast<int>(std::floor(x / 6.0)) % 2 == 0 ? look.furniture : shade(look.furniture, 0.85);
        if (inRect(x, y, muzzle, 8.0, kReceiverFront, 14.0))
            return shade(look.steel, 0.8);
        if (inRect(x, y, muzzle + 4.0, 14.0, muzzle + 8.0, 20.0))
            return shade(look.steel, 0.6);  // the front sight
        if (inLongGunGrip(x, y))
            return std::abs(std::fmod(y, 4.0)) < 0.8 ? shade(look.furniture, 0.8) : look.furniture;
        if (inStock(gun, x, y))
            return x > 116.0 ? shade(look.furniture, 0.6) : look.furniture;
        // The trigger guard: a bar below the trigger and one in front of it.
        if (inRect(x, y, -2.0, -14.0, 20.0, -12.0) || inRect(x, y, -2.0, -14.0, 0.0, 0.0))
            return shade(look.steel, 0.7);
        return kClear;
    };
}

Shape longMagazineShape(const LongGun& gun)
{
    return [gun](double x, double y) -> RGBA {
        // A curved magazine leans forwards (left) towards its bottom.
        const double centre = gun.curvedMagazine ? -0.0035 * (24.0 - y) * (24.0 - y) + 3.0 : 0.0;
        const double half = 6.5;
        // As long as its rounds need: a five-round magazine barely shows under the receiver.
        const double bottom = 24.0 - std::clamp(12.0 + gun.rounds * 1.2, 16.0, 48.0);
        if (y < bottom || y > 24.0 || std::abs(x - centre) > half)
            return kClear;
        if (y < bottom + 3.0)
            return kMagazineBase;
        if (std::abs(x - centre) > half - 1.0)
            return shade(kMagazineBlue, 0.7);
        return kMagazineBlue;
    };
}

RGBA chargingHandleShape(double x, double y)
{
    if (std::abs(x) > 8.0 || std::abs(y) > 3.0)
        return kClear;
    return x > 4.0 ? RGBA{44, 44, 50, 255} : RGBA{112, 112, 120, 255};
}

int longGunZone(const LongGun& gun, const std::string& sprite, double x, double y)
{
    if (sprite == "Receiver")
        return inLongGunGrip(x, y) || inStock(gun, x, y) || inHandguard(gun, x, y) ? 2 : 1;
    if (sprite == "Magazine")
        return 3;
    if (sprite == "Trigger")
        return 4;
    if (sprite == "ChargingHandle")
        return 5;
    return 0;
}

const char* const kLongGunData = R"yaml(# NAME, drawn at build time (tools/make_demo_content): a closed-bolt long gun pointing left.
# A receiver with its barrel, grip and stock, a charging handle on top, a trigger, a ROUNDS-round
# magazine and a muzzle; sizes and positions in millimetres, each part a sprite of the package's
# sheet at scale 1.
#
# Touches: the charging handle (drag right to chamber a round), the trigger (tap, or hold for
# automatic fire) and the magazine (drag down to reload). Until a round is chambered a touch
# anywhere works the handle, then the trigger.
StartupCluster: Main
DefaultTouchObjects: [ChargingHandle_Touch, Trigger_Touch]
PreLoadSounds: [FiringSound.wav, SlideBack.wav, SlideForward.wav, DryFire.wav, MagOut.wav, MagIn.wav]
# The zones the skin sheet draws (blue 1 to 5); a saved skin keeps only these.
SkinZones: {"1": {}, "2": {}, "3": {}, "4": {}, "5": {}}

# A rail on the receiver and a point at the muzzle.
Nodes:
  TopRail: {Type: Mount, Width: 60, Orientation: Up, RealType: [Rail_Up, Scope_Up], Position: {X: 10, Y: 26, Z: 0}}
  MuzzleMount: {Type: Mount, Width: 1, Orientation: Left, RealType: [Muzzle_Left], Position: {X: MUZZLE_X, Y: 11, Z: 0}}

Clusters:
  Main:
    Nodes:
      - Name: Gun
        Type: FrameClosedBolt
        FiringModes: FIRING_MODES
        RateOfFire: RATE
        ViewMargin: 0.15
        Sprite: Receiver
        Children:
          - Name: Mag
            Type: Magazine
            NumSections: 1
            NumRoundsPerSection: ROUNDS
            Sprite: Magazine
            Position: {X: MAG_X, Y: MAG_Y, Z: 0}
            LayerField: -1
            Tags: [FireRecoil]
            PokeReactors: {"#FireRecoil": MagRecoil}
            Children:
              - Name: Mag_Touch
                Type: Touch
                Width: 20
                Height: 48
                TouchEvents: {TouchMove: MagazineTouch}
                MaxFingerTravel: {X: 0, Y: -20}
                Sensitivity: 8
                LayerField: -200
          - Name: Trigger
            Type: Trigger
            Sprite: Trigger
            Position: {X: TRIGGER_X, Y: TRIGGER_Y, Z: 0}
            Children:
              - Name: Trigger_Touch
                Type: Touch
                Width: 16
                Height: 18
                Tags: [DefaultTriggerTouch]
                TouchEvents: {All: TriggerTouch}
                MaxFingerTravel: {X: 4, Y: 0}
          - Name: ChargingHandle
            Type: ChargingHandle
            ChargingHandleType: Standard
            Sprite: ChargingHandle
            Position: {X: HANDLE_X, Y: HANDLE_Y, Z: 0}
            Children:
              - Name: ChargingHandle_Touch
                Type: Touch
                Width: 60
                Height: 24
                Tags: [DefaultChargingHandleTouch]
                TouchEvents: {All: ChargingHandleTouch}
                MaxFingerTravel: {X: 24, Y: 0}
                Sensitivity: 8
          - Name: Muzzle
            Type: Muzzle
            Position: {X: MUZZLE_X, Y: 11, Z: 0}
          - Node: TopRail
          - Node: MuzzleMount
AMMO_INDICATOR
SHARED_CLUSTERS
Actions:
  TriggerPullSequence:
    TargetNode: "@Trigger"
    Series:
      - {ActionType: AnimateProperty, Property: Position, Start: {X: TRIGGER_X}, End: {X: TRIGGER_PULLED_X}, Duration: 0.05, Nodes: ["@Trigger"]}
      - {ActionType: Notify, Message: StartFire, Nodes: ["@Trigger"]}
  # Letting go ends an automatic burst.
  TriggerReleaseSequence:
    TargetNode: "@Trigger"
    Series:
      - {ActionType: Notify, Message: EndFire, Nodes: ["@Gun"]}
      - {ActionType: AnimateProperty, Property: Position, Start: {X: TRIGGER_PULLED_X}, End: {X: TRIGGER_X}, Duration: 0.06, Nodes: ["@Trigger"]}
  StartFire: {ActionType: Notify, Message: StartFire, Nodes: ["@Gun"]}
  EndFire: {ActionType: Notify, Message: EndFire, Nodes: ["@Gun"]}

  # The handle's drag from forward (0) to fully back (1), and its sounds.
  ChargingHandleDragSequence:
    ActionType: AnimateProperty
    TargetNode: "@ChargingHandle"
    Nodes: ["@ChargingHandle"]
    Property: Position
    Start: {X: HANDLE_X}
    End: {X: HANDLE_BACK_X}
    Duration: 0.1
  ChargingHandleSlideBackSound: {ActionType: PlaySound, Sound: SlideBack.wav, RandomPitch: false, Nodes: ["@ChargingHandle"]}
  ChargingHandleSlideForwardSound: {ActionType: PlaySound, Sound: SlideForward.wav, RandomPitch: false, Nodes: ["@ChargingHandle"]}

  # A shot: flash, sound and kick, the bolt cycles (the handle rides on it), the case flies, the
  # next round; short enough for the automatic guns' rate.
  FiringSequence:
    TargetNode: "@Gun"
    Series:
      - {ActionType: Notify, Message: FireMuzzleFX, Nodes: ["@Gun"]}
      - {ActionType: Notify, Message: FireSoundFX, Nodes: ["@Gun"]}
      - {ActionType: Notify, Message: FireRecoilFX, Nodes: ["@Gun"]}
      - {ActionType: AnimateProperty, Property: Position, Start: {X: HANDLE_X}, End: {X: HANDLE_BACK_X}, Duration: 0.025, Nodes: ["@ChargingHandle"]}
      - {ActionType: Notify, Message: EmitShell, Nodes: ["@Gun"]}
      - {ActionType: Notify, Message: ChamberRound, Nodes: ["@Gun"]}
      - {ActionType: AnimateProperty, Property: Position, Start: {X: HANDLE_BACK_X}, End: {X: HANDLE_X}, Duration: 0.035, Nodes: ["@ChargingHandle"]}
SHARED_ACTIONS
  MagRecoil:
    Series:
      - {ActionType: AnimateProperty, Property: Offset, Start: {Y: 0}, End: {Y: -0.8}, Duration: 0.02, Nodes: ["@Mag"]}
      - {ActionType: AnimateProperty, Property: Offset, Start: {Y: -0.8}, End: {Y: 0}, Duration: 0.04, Nodes: ["@Mag"]}

  # The reload: the magazine drops out of the receiver, a fresh one goes in.
  ReloadWeapon:
    TargetNode: "@Mag"
    Series:
      - {ActionType: Notify, Message: MagazineOutSoundFX, Nodes: ["@Mag"]}
      - {ActionType: AnimateProperty, Property: Position, Start: {Y: MAG_Y}, End: {Y: MAG_OUT_Y}, Duration: 0.2, Nodes: ["@Mag"]}
      - {ActionType: Pause, Duration: 0.35}
      - {ActionType: AnimateProperty, Property: Position, Start: {Y: MAG_OUT_Y}, End: {Y: MAG_Y}, Duration: 0.2, Nodes: ["@Mag"]}
      - {ActionType: Notify, Message: MagazineInSoundFX, Nodes: ["@Mag"]}
      - {ActionType: Notify, Message: ReloadCompleted, Nodes: ["@Mag", "@Gun"]}
  MagSoundRemove: {ActionType: PlaySound, Sound: MagOut.wav, RandomPitch: false, Nodes: ["@Mag"]}
  MagSoundInsert: {ActionType: PlaySound, Sound: MagIn.wav, RandomPitch: false, Nodes: ["@Mag"]}
)yaml";

// The long gun's parts as the receiver holds them, in the order they are drawn (the magazine
// behind the receiver).
const Placed kLongMagazine{"Magazine", -12, -22}, kLongTrigger{"Trigger", 8, -6}, kLongHandle{"ChargingHandle", 30, 27};
const std::vector<Placed> kLongGunParts = {kLongMagazine, {"Receiver", 0, 0}, kLongTrigger, kLongHandle};

// Positions in millimetres from the receiver sprite's centre.
std::string longGunData(const LongGun& gun)
{
    std::string text = withSharedParts(kLongGunData, "10", "16", "0.05", "0.08", {"-45", "-58"}, "18");
    text = replacedAll(text, "NAME", gun.name);
    text = replacedAll(text, "ROUNDS", std::to_string(gun.rounds));
    text = replacedAll(text, "FIRING_MODES", gun.firingModes);
    text = replacedAll(text, "RATE", std::to_string(gun.rateOfFire));
    text = withPlaces(text, {{"MAG_OUT_Y", kLongMagazine.y - 40}, {"MAG_X", kLongMagazine.x}, {"MAG_Y", kLongMagazine.y},
                             {"TRIGGER_PULLED_X", kLongTrigger.x + 3}, {"TRIGGER_X", kLongTrigger.x},
                             {"TRIGGER_Y", kLongTrigger.y}, {"HANDLE_BACK_X", kLongHandle.x + 24},
                             {"HANDLE_X", kLongHandle.x}, {"HANDLE_Y", kLongHandle.y}});
    return replacedAll(text, "MUZZLE_X", millimetres(kReceiverFront - gun.barrelMM - 2.0));
}

// Sizes in millimetres; places in 1X pixels (2 per millimetre), eight pixels apart.
std::vector<Sprite> longGunSprites(const LongGun& gun)
{
    return {
        {"Receiver", 240, 80, 0, 0, receiverShape(gun)},
        {"Magazine", 20, 48, 0, 168, longMagazineShape(gun)},
        {"Trigger", 6, 12, 48, 168, triggerShape},
        {"ChargingHandle", 16, 6, 68, 168, chargingHandleShape},
        {"Flash", 28, 20, 108, 168, flashShape},
        {"Shell", 4, 10, 172, 168, shellShape},
        {"Round", 4, 12, 188, 168, roundShape},
        {"AmmoRound", 2.8, 8.4, 216, 168, ammoRoundShape},
        {"Round_spent", 2.8, 7, 204, 168, ammoCaseShape},
    };
}

bool drawLongGun(const std::filesystem::path& outDir, const LongGun& gun)
{
    const std::vector<Sprite> sprites = longGunSprites(gun);
    const std::string package = std::string("KaloGun+") + gun.key;
    auto zoneOf = [&gun](const std::string& sprite, double x, double y) { return longGunZone(gun, sprite, x, y); };
    return zptool::writeFile(outDir / (package + "+Package.yaml"), catalogueMetadata(gun.key, "long gun", 2, 240, 80)) &&
           zptool::writeFile(outDir / (package + "+Data.yaml"), longGunData(gun)) &&
           writeSheets(outDir, package, sprites, 512, 272, kLongGunPixelsPerMM, {1, 2, 4}) &&
           writeZoneSheets(outDir, package, sprites, zoneOf, 512, 272, kLongGunPixelsPerMM, {1, 2, 4}) &&
           writeNormalSheets(outDir, package, sprites, 512, 272, kLongGunPixelsPerMM, {1, 2, 4}) &&
           writeClick(outDir / (package + "+SlideBack.wav"), 0.14, 900.0, 45.0, 0.0) &&
           writeClick(outDir / (package + "+SlideForward.wav"), 0.2, 760.0, 40.0, 0.08) &&
           writeClick(outDir / (package + "+DryFire.wav"), 0.08, 1900.0, 90.0, 0.0) &&
           writeClick(outDir / (package + "+MagOut.wav"), 0.15, 600.0, 35.0, 0.0) &&
           writeClick(outDir / (package + "+MagIn.wav"), 0.15, 800.0, 45.0, 0.05) &&
           writeShot(outDir / (package + "+FiringSound.wav"), 0.5, gun.shotBoomHz, 11.0);
}

// The gun as its parts rest in it: the last part drawn over a point that colours it. The picture
// is centred on what is drawn (not on the sprites' rectangles, which a short gun leaves mostly
// clear).
GunPicture assembled(const std::vector<Sprite>& sprites, const std::vector<Placed>& parts)
{
    struct Part {
        Sprite sprite;
        double x, y;
    };
    std::vector<Part> placed;
    for (const Placed& part : parts)
        for (const Sprite& sprite : sprites)
            if (sprite.name == part.sprite)
                placed.push_back({sprite, part.x, part.y});
    const auto colourAt = [placed](double x, double y) {
        RGBA colour = kClear;
        for (const Part& part : placed) {
            const double px = x - part.x, py = y - part.y;
            if (std::abs(px) > part.sprite.widthMM / 2 || std::abs(py) > part.sprite.heightMM / 2)
                continue;
            const RGBA c = part.sprite.shape(px, py);
            if (c[3] >= 128)
                colour = c;
        }
        return colour;
    };
    double minX = 1e9, minY = 1e9, maxX = -1e9, maxY = -1e9;
    for (const Part& part : placed)
        for (double x = part.x - part.sprite.widthMM / 2; x <= part.x + part.sprite.widthMM / 2; x += 0.5)
            for (double y = part.y - part.sprite.heightMM / 2; y <= part.y + part.sprite.heightMM / 2; y += 0.5)
                if (colourAt(x, y)[3] != 0) {
                    minX = std::min(minX, x);
                    maxX = std::max(maxX, x);
                    minY = std::min(minY, y);
                    maxY = std::max(maxY, y);
                }
    GunPicture picture;
    if (maxX < minX)
        return picture;
    picture.widthMM = maxX - minX;
    picture.heightMM = maxY - minY;
    const double centreX = (minX + maxX) / 2, centreY = (minY + maxY) / 2;
    picture.shape = [colourAt, centreX, centreY](double x, double y) { return colourAt(x + centreX, y + centreY); };
    return picture;
}

}  // namespace demo_guns_detail

bool catalogueGunPicture(const std::string& key, GunPicture& picture)
{
    using namespace demo_guns_detail;
    if (key == "DemoPistol") {
        picture = assembled(pistolSprites(kClear), kPistolParts);
        return true;
    }
    for (const CataloguePistol& gun : kCataloguePistols)
        if (key == gun.key) {
            picture = assembled(pistolSprites(shadeForKey(gun.key)), kPistolParts);
            return true;
        }
    for (const LongGun& gun : kLongGuns)
        if (key == gun.key) {
            picture = assembled(longGunSprites(gun), kLongGunParts);
            return true;
        }
    return false;
}

void addGunPackages(PackageDrawers& drawers)
{
    using namespace demo_guns_detail;
    drawers["KaloGun+DemoPistol"] = [](const std::filesystem::path& outDir) {
        return drawPistol(outDir, "DemoPistol", "The demo pistol", 7, kClear);
    };
    for (const CataloguePistol& gun : kCataloguePistols)
        drawers[std::string("KaloGun+") + gun.key] = [&gun](const std::filesystem::path& outDir) {
            return drawCataloguePistol(outDir, gun);
        };
    for (const LongGun& gun : kLongGuns)
        drawers[std::string("KaloGun+") + gun.key] = [&gun](const std::filesystem::path& outDir) {
            return drawLongGun(outDir, gun);
        };
}

}  // namespace demo_content
