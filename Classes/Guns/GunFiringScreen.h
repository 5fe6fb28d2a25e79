#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Foundation/ZPNotificationManager.h"
#include "Screens/ZPScreen.h"

class NodeMount;
class ZPItem;
class ZPNodeController;
class ZPOpenGLTransformation;
struct CrossNodeControllerMessage;

// Which hint the firing screen shows a player who has not chambered a round (see hintText).
using StaleUserMessage = int32_t;

// The game screens and managers of other areas that the firing screen reaches. Each area's
// setup fills its slot at launch; in a process that installs none an empty slot logs one line
// when it is reached and does nothing.
struct GunFiringLinks {
    // The gun options screen, shown for the gun with the LayDown transition.
    std::function<void(const std::string& gunKey)> showGunOptions;
    // The debug test-case runner, handed the test's data.
    std::function<void(const nlohmann::json& testCase)> runTestCase;
    // The special-offer trigger.
    std::function<void(const std::string& trigger)> triggerOffer;
    // The customisation hub for a test item: save(item) or cancel ends it.
    std::function<void(std::shared_ptr<ZPItem> item, const std::string& saveText, const nlohmann::json& options,
                       std::function<void(std::shared_ptr<ZPItem>)> onSave, std::function<void()> onCancel)>
        startCustomize;
    std::function<void()> hideCustomize;
};

// The screen on which the player handles and fires one of their guns: the design of the gun
// card's active loadout built as a live node tree in a node controller and camera of its own,
// under the screen's layout of buttons. It dims the music, offers the device flash, hints and
// glows for new players, relays the parts' cross-controller messages, applies slow motion,
// frames the gun when its shape changes and, on leaving, saves the part states the player set
// into the design. Registered as "GunFiringScreen" and kept for the life of the process.
class GunFiringScreen : public ZPScreen, public ZPNotificationConsumer {
public:
    GunFiringScreen();
    ~GunFiringScreen() override;

    static GunFiringScreen* screen();
    static void showScreenForItem(const std::string& gunKey);
    static GunFiringLinks& links();
    // The hint of a StaleUserMessage; "" for a value outside 0..9.
    static std::string hintText(StaleUserMessage message);

    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;
    void start() override;
    void stop() override;
    void loadAll() override;
    void didLoadAll() override;
    void unloadAll() override;
    void advanceByTime(float seconds) override;
    void render() override;
    void receiveNotification(std::string name, void* payload) override;

    void setSlowMotion(float amount);
    void loadGun();
    void gunDidLoad();
    void frameGun(float duration);
    void updateStaleUserMessage();
    void displayStaleUserMessage();
    void glowTouchableNodes();
    void showDeviceFlashWarning();
    void backButtonTapped();
    void optionsButtonTapped();
    void debugCustomizeTapped();
    void relayCrossNodeControllerNotify(const CrossNodeControllerMessage& record, const std::shared_ptr<NodeBase>& node);

    // The current load; an installer callback of an earlier one is ignored.
    uint64_t getLoadGeneration() const { return loadGeneration; }
    // The dependency installer's success for the load of generation: builds the gun tree,
    // unless the screen unloaded since (then it logs and does nothing).
    void gunLoaded(uint64_t generation);

    bool hintDone = false;
    bool hideGunUI = false;
    bool reloadRequested = false;
    float hintTimer = 0.0f;
    StaleUserMessage staleUserMessage = 0;
    std::string gunKey;
    std::string testAttachmentKey;
    std::string testMountName;
    nlohmann::json testCaseData;
    std::shared_ptr<ZPOpenGLTransformation> gunTransform;
    std::shared_ptr<ZPNodeController> gunController;
    std::weak_ptr<NodeMount> testMount;
    std::vector<std::weak_ptr<NodeMount>> segmentMounts;
    std::shared_ptr<ZPItem> gunItem;
    std::shared_ptr<ZPItem> testItem;

private:
    void keepOnlyAttachmentUnderTest();
    void installDependenciesOf(const std::shared_ptr<ZPItem>& item, std::function<void()> onInstalled);

    // Bumped by every unload: the installer may answer after the tree it was meant for is gone.
    uint64_t loadGeneration = 0;
};
