/*
 * Keeps a round count per section in sectionRounds and a current section that shots are taken
 * from. setupWithParent fills the sections; onClusterLoaded then finds the frame and the touch
 * area and runs the actions that ask for a full-magazine shell or a belt, which onChildLoaded
 * picks up when they arrive. A reload starts from a drag or reloadWeapon and ends with the
 * ReloadCompleted message, which refills all sections. With unlimitedAmmo set, shots leave the
 * counts alone and the magazine never reports itself empty.
 */
#include "GunParts/NodeMagazine.h"

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "Actions/ZPAction.h"
#include "Actions/ZPActionController.h"
#include "Common/KaloConstants.h"
#include "Foundation/ZPMessages.h"
#include "Foundation/ZPString.h"
#include "GunParts/NodeAmmoBelt.h"
#include "GunParts/NodeShell.h"
#include "Guns/CrossNodeControllerMessage.h"
#include "Guns/NodeFrame.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "Platform/ZPEnvironmentManager.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "SceneGraph/NodeActivityData.h"
#include "SceneGraph/ZPNodeController.h"
#include "SceneGraph/ZPNodeFactory.h"
#include "SceneGraph/ZPTouchController.h"
#include "Widgets/NodeTouch.h"

namespace node_magazine_detail {
bool unlimitedAmmoSetting()
{
    return ZPEnvironmentManager::sharedManager()->getValueForKey<bool>(KaloKeys::UnlimitedAmmo, false);
}

// An integer layout value; false for anything else (fractions are truncated).
bool integerValue(const nlohmann::json& value, int& out)
{
    if (!value.is_number())
        return false;
    const double number = value.get<double>();
    // The bound keeps the cast within int, since casting a double outside that range is undefined.
    // 7.9 becomes 7 and -0.5 becomes 0, so callers check their own lower limit on the truncated
    // number.
    if (!std::isfinite(number) || std::fabs(number) > 1e9)
        return false;
    out = static_cast<int>(number);
    return true;
}
} // namespace node_magazine_detail

nlohmann::json NodeMagazine::getJSONValueForKey(const std::string& key) const
{
    if (key == "NumSections") return numSections;
    if (key == "NumRoundsPerSection") return numRoundsPerSection;
    if (key == "MagShellLayerField") return magShellLayerField;
    if (key == "FullMagShellAlwaysVisible") return fullMagShellAlwaysVisible;
    return NodeBase::getJSONValueForKey(key);
}

bool NodeMagazine::setNodeValue(const nlohmann::json& value, const std::string& key)
{
    // Returns true like an accepted value does: the key belongs to this class and is not offered
    // to NodeBase, and the old value stays.
    const auto refuse = [&key]() {
        report("NodeMagazine setNodeValue: Invalid value for key " + key + ".");
        return true;
    };
    if (key == "NumSections") {
        int number = 0;
        // A magazine needs at least one section to have a current one.
        if (!node_magazine_detail::integerValue(value, number) || number < 1)
            return refuse();
        // Changes the count only; sectionRounds is brought up to it by the next fillAllSections.
        // Until then sectionEntry answers 0 for a section that has no entry yet.
        numSections = number;
        return true;
    }
    if (key == "NumRoundsPerSection") {
        int number = 0;
        if (!node_magazine_detail::integerValue(value, number) || number < 0)
            return refuse();
        numRoundsPerSection = number;
        return true;
    }
    if (key == "MagazineType") {
        if (!value.is_string())
            return refuse();
        setMagazineType(value.get<std::string>());
        return true;
    }
    if (key == "MagShellLayerField") {
        // The value is resolved before the number check, so the layout may give something other
        // than a plain number. Negative results are accepted, unlike for the two counts above.
        const nlohmann::json resolved = getValueFromInput(value, zcore::Size(0.0f, 0.0f), zcore::Size(0.0f, 0.0f));
        int number = 0;
        if (!node_magazine_detail::integerValue(resolved, number))
            return refuse();
        magShellLayerField = number;
        return true;
    }
    if (key == "FullMagShellAlwaysVisible") {
        if (!value.is_boolean())
            return refuse();
        fullMagShellAlwaysVisible = value.get<bool>();
        return true;
    }
    return NodeBase::setNodeValue(value, key);
}

void NodeMagazine::setMagazineType(const std::string& text)
{
    // An unknown text is reported and leaves the former type in force.
    if (text.empty() || text == "Standard")
        magazineType = MagazineType::Standard;
    else if (text == "IndividualShell")
        magazineType = MagazineType::IndividualShell;
    else if (text == "Belt")
        magazineType = MagazineType::Belt;
    else if (text == "Rocket")
        magazineType = MagazineType::Rocket;
    else
        report("NodeMagazine setMagazineType: Unrecognized magazine type.");
}

void NodeMagazine::setupWithParent(const nlohmann::json& description, std::weak_ptr<NodeBase>& parent)
{
    // The base gets the description first; filling before that would use section and round counts
    // from before the layout was applied.
    NodeBase::setupWithParent(description, parent);
    fillAllSections();
}

void NodeMagazine::fillAllSections()
{
    // Must go upward from 0, because reloadSection grows the list by one entry at its end. Entries
    // beyond numSections, left from a larger count, stay in the list but are not read by the loops
    // here.
    for (int i = 0; i < numSections; ++i)
        reloadSection(i);
    currentSection = 0;
}

void NodeMagazine::reloadSection(int index)
{
    if (index < 0)
        return;
    // An index past the end appends a single entry, whatever the index is. This puts it in the
    // right place only when index equals the present size.
    if (index < static_cast<int>(sectionRounds.size()))
        sectionRounds[static_cast<size_t>(index)] = numRoundsPerSection;
    else
        sectionRounds.push_back(numRoundsPerSection);
}

int NodeMagazine::sectionEntry(int index) const
{
    // Gives 0 for a section outside the list, which lets the queries and useRound pass an index
    // without checking it.
    if (index < 0 || index >= static_cast<int>(sectionRounds.size()))
        return 0;
    return sectionRounds[static_cast<size_t>(index)];
}

// ---- queries ----

bool NodeMagazine::hasRoundInCurrentSection() const
{
    return unlimitedAmmo || sectionEntry(currentSection) > 0;
}

int NodeMagazine::getRoundsInSection(int index) const
{
    // The stored count, even with unlimited ammo; isSectionEmpty and hasRoundInCurrentSection are
    // the ones that take that setting into account.
    return sectionEntry(index);
}

bool NodeMagazine::isEmpty() const
{
    if (unlimitedAmmo)
        return false;
    for (int i = 0; i < numSections; ++i) {
        if (sectionEntry(i) > 0)
            return false;
    }
    return true;
}

bool NodeMagazine::isFull() const
{
    // With zero rounds per section and limited ammo, count and capacity are both 0, so isFull and
    // isEmpty are true together.
    return unlimitedAmmo || getRoundCount() == getCapacity();
}

int NodeMagazine::getRoundCount() const
{
    int count = 0;
    for (int i = 0; i < numSections; ++i)
        count += sectionEntry(i);
    return count;
}

int NodeMagazine::getCapacity() const
{
    return numSections * numRoundsPerSection;
}

bool NodeMagazine::isSectionEmpty(int index) const
{
    return !unlimitedAmmo && sectionEntry(index) == 0;
}

int NodeMagazine::getLoadedSectionCount() const
{
    int count = 0;
    for (int i = 0; i < numSections; ++i) {
        if (unlimitedAmmo || sectionEntry(i) != 0)
            ++count;
    }
    return count;
}

// ---- rounds ----

void NodeMagazine::hideFullMagShellWhenEmpty()
{
    // This only hides the shell. For a standard magazine it is shown again when the Remove action
    // completes.
    if (!fullMagShellAlwaysVisible && isEmpty() && fullMagShell)
        fullMagShell->setRenderEnabled(false);
}

bool NodeMagazine::useRound()
{
    // The belt moves before the ammo tests, so it advances with unlimited ammo and on an empty
    // shot as well.
    if (magazineType == MagazineType::Belt && ammoBelt)
        ammoBelt->advanceBelt();
    if (unlimitedAmmo)
        return true;
    // Remembered before the decrement, as the result is whether there was a round to fire. A count
    // above 0 also proves that currentSection is a valid index for the write below.
    const int rounds = sectionEntry(currentSection);
    if (rounds > 0)
        sectionRounds[static_cast<size_t>(currentSection)] = rounds - 1;
    if (currentSection != lastUsedSection)
        lastUsedSection = currentSection;
    // Six sections of one round move on after each shot, from 5 back to 0. One section of eight
    // wraps onto itself. An already empty section is passed too, with false as the result.
    if (sectionEntry(currentSection) == 0)
        advanceSection();
    // Must follow the decrement, or the last round would still count and the shell would stay
    // visible.
    hideFullMagShellWhenEmpty();
    return rounds > 0;
}

bool NodeMagazine::useRoundFromEachSection()
{
    if (unlimitedAmmo)
        return true;
    bool taken = false;
    // Bounded by the list as well as by numSections, since the two can differ after the count was
    // changed. The current section does not move, and one section with a round is enough for true.
    for (int i = 0; i < numSections && i < static_cast<int>(sectionRounds.size()); ++i) {
        if (sectionRounds[static_cast<size_t>(i)] > 0) {
            --sectionRounds[static_cast<size_t>(i)];
            taken = true;
        }
    }
    hideFullMagShellWhenEmpty();
    return taken;
}

void NodeMagazine::advanceSection()
{
    // Sends no SetSection message, unlike setMagazineChamber, so receivers of that message are not
    // told of this step.
    currentSection = currentSection < numSections - 1 ? currentSection + 1 : 0;
}

void NodeMagazine::setMagazineChamber(int section)
{
    // A section the magazine does not have would leave every later shot reading past the list.
    if (section < 0 || section >= numSections) {
        report("NodeMagazine setMagazineChamber: Section " + std::to_string(section) +
                       " is outside the magazine; ignored.");
        return;
    }
    currentSection = section;
    sendCrossMessage("SetSection" + std::to_string(section), "#SpentShell");
}

// ---- messages and actions ----

void NodeMagazine::sendCrossMessage(const std::string& message, const std::string& target)
{
    CrossNodeControllerMessage::send(*this, message, target);
}

std::shared_ptr<ZPAction> NodeMagazine::runWithFrame(const nlohmann::json& action)
{
    std::shared_ptr<ZPNodeController> controller = getController().lock();
    std::shared_ptr<ZPActionController> actions = controller ? controller->getActionController() : nullptr;
    std::shared_ptr<NodeFrame> frame = frameNode.lock();
    if (!actions || !frame)
        return nullptr;
    std::vector<std::string> ids;
    // The casts give both list elements one type, which the braced list needs. The magazine's id
    // comes before the frame's, and a node without resource info adds an empty string, so there
    // are two entries in any case.
    for (const auto& node : {static_cast<NodeBase*>(this), static_cast<NodeBase*>(frame.get())}) {
        std::shared_ptr<ZPBaseResourceInfo> info = node->getBaseResourceSpecification();
        ids.push_back(info ? info->getBaseResourceID() : std::string());
    }
    return actions->runAction(action, weak_from_this(), ids, 0.0f, false);
}

std::shared_ptr<ZPAction> NodeMagazine::runOwn(const nlohmann::json& action)
{
    std::shared_ptr<ZPNodeController> controller = getController().lock();
    std::shared_ptr<ZPActionController> actions = controller ? controller->getActionController() : nullptr;
    // Needs no frame, unlike runWithFrame, so these actions can run on a magazine that is not
    // under one.
    if (!actions)
        return nullptr;
    return actions->runAction(action, weak_from_this(), std::string(), 0.0f, false);
}

void NodeMagazine::reloadWeapon()
{
    if (!unlimitedAmmo)
        sendCrossMessage("MagazineReloading", "#MagazineReloading");
    // reloadStarted stays false when there is no frame or action controller, or when no action was
    // started.
    reloadStarted = runWithFrame("ReloadWeapon") != nullptr;
}

void NodeMagazine::onClusterLoaded()
{
    NodeBase::onClusterLoaded();
    // Searched for only now; until this has run, runWithFrame finds no frame and returns null.
    frameNode = std::dynamic_pointer_cast<NodeFrame>(getFirstAncestorMatching("NodeFrame", "", "", "", "", ""));
    touchNode = std::dynamic_pointer_cast<NodeTouch>(getFirstDescendantMatching("NodeTouch", "", "", "", "", ""));
    // A standard magazine without a touch area gets one the size of its parent. It sends
    // MagazineTouch on moves, which handleNodeActivity turns into the reload drag. Its X travel of
    // 0 leaves only the vertical drag to be completed.
    if (!touchNode && magazineType == MagazineType::Standard) {
        const nlohmann::json data = nlohmann::json::parse(
            R"({"TouchEvents": {"TouchMove": "MagazineTouch"}, "MaxFingerTravel": {"X": 0.0, "Y": -50.0},
                "LayerField": -200.0, "Width": "100%PW", "Height": "100%PH"})");
        touchNode = ZPNodeFactory::createAndLoad<NodeTouch>(getName() + "_Touch", weak_from_this(), data);
    }
    std::shared_ptr<ZPNodeController> controller = getController().lock();
    std::shared_ptr<ZPActionController> actions = controller ? controller->getActionController() : nullptr;
    std::shared_ptr<ZPBaseResourceInfo> info = getBaseResourceSpecification();
    const std::string ownID = info ? info->getBaseResourceID() : std::string();
    const bool canRun = actions && frameNode.lock();
    // A rocket leaves early: it sends no presence message and asks for no full-magazine shell. Its
    // ammo is unlimited only if the setting is on and the layout has a firing sequence for that
    // case.
    if (magazineType == MagazineType::Rocket) {
        if (canRun) {
            runWithFrame("EmitRocketInitial");
            unlimitedAmmo = node_magazine_detail::unlimitedAmmoSetting() &&
                            actions->doesStoredActionExistWithName("FiringSequenceUnlimitedAmmo", ownID);
        } else {
            unlimitedAmmo = false;
        }
        return;
    }
    if (node_magazine_detail::unlimitedAmmoSetting())
        unlimitedAmmo = true;
    else
        sendCrossMessage("MagazinePresent", "#MagazinePresent");
    if (!canRun)
        return;
    // The shell arrives through onChildLoaded. Until it does, the flag keeps a repeated call from
    // asking for a second one.
    if (!fullMagShell && !fullMagShellRequested) {
        fullMagShellRequested = true;
        runWithFrame("EmitFullMagShell");
    }
    // Looks for the highest number only: with a capacity of 6, finding EmitReloadShell5 is taken
    // to mean that the shells are numbered.
    if (magazineType == MagazineType::IndividualShell)
        hasNumberedReloadShells =
            actions->doesStoredActionExistWithName("EmitReloadShell" + std::to_string(getCapacity() - 1), ownID);
    else if (magazineType == MagazineType::Belt)
        runWithFrame("EmitAmmoBelt");
}

void NodeMagazine::onChildLoaded(NodeBase& child)
{
    NodeBase::onChildLoaded(child);
    if (child.amIOfType("NodeShell") && child.hasTag("FullMagShell")) {
        // The first tagged shell is kept and later ones are ignored. A belt is handled the other
        // way: the newest replaces the old, as reloadShells needs when it emits a fresh one.
        if (fullMagShell)
            return;
        fullMagShell = std::dynamic_pointer_cast<NodeShell>(child.shared_from_this());
        if (!fullMagShell)
            return;
        fullMagShellRequested = false;
        // Kept for other types too, but hidden, as only a standard magazine shows it.
        fullMagShell->setRenderEnabled(magazineType == MagazineType::Standard);
        if (!unlimitedAmmo)
            sendCrossMessage("ShellPresent", "#ShellPresent");
    } else if (child.amIOfType("NodeAmmoBelt")) {
        if (auto belt = std::dynamic_pointer_cast<NodeAmmoBelt>(child.shared_from_this()))
            ammoBelt = belt;
    }
}

void NodeMagazine::completedAction(const std::shared_ptr<const ZPAction>& action)
{
    if (action && action->getActionName() == getName() + "Remove" && magazineType == MagazineType::Standard &&
        fullMagShell)
        fullMagShell->setRenderEnabled(true);
}

bool NodeMagazine::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> /*node*/,
                                      const NodeActivityData& data)
{
    if (activity != "MagazineTouch")
        return false;
    const TouchInformation* touch = data.expectTouch(activity, "NodeMagazine");
    if (touch && touch->touchState == TouchInformation::TouchMove)
        handleDrag(*touch);
    return true;
}

void NodeMagazine::handleDrag(const TouchInformation& touch)
{
    std::shared_ptr<ZPNodeController> controller = getController().lock();
    // Set when a drag starts a reload and cleared by ReloadCompleted, so further dragging cannot
    // start another in between.
    if (reloading || !controller)
        return;
    std::shared_ptr<ZPOpenGLTransformation> transform = controller->getTransform();
    const float scale = transform ? transform->getScreenScaleFactor() : 1.0f;
    // Adds up the scaled movement over many moves, since a single delta is only a small part of
    // the travel.
    fingerTravel.x += touch.delta.x * scale;
    fingerTravel.y += touch.delta.y * scale;
    float px = 0.0f;
    float py = 0.0f;
    if (touchNode) {
        const zcore::Vec3 travel = touchNode->getMaxFingerTravel();
        // An axis without a travel limit counts as finished, because there is nothing to divide
        // by; the other axis then decides alone. Without a touch node both stay 0 and no reload
        // starts.
        px = travel.x == 0.0f ? 1.0f : NodeTouch::getFingerMovedDeltaPercent(fingerTravel.x, travel.x);
        py = travel.y == 0.0f ? 1.0f : NodeTouch::getFingerMovedDeltaPercent(fingerTravel.y, travel.y);
    }
    if (px >= 1.0f && py >= 1.0f) {
        std::shared_ptr<NodeFrame> frame = frameNode.lock();
        // When the frame cannot reload yet, the travel is kept, so the next move asks again
        // without a new drag.
        if (frame && frame->canReload()) {
            frame->reloadWeapon();
            fingerTravel = zcore::Vec2(0.0f, 0.0f);
            // Set before the touch is cancelled, so anything that call brings about already finds
            // the reload under way.
            reloading = true;
            if (std::shared_ptr<ZPTouchController> touches = controller->getTouchController())
                touches->touchCancelled(touch.location.x, touch.location.y);
        }
    } else if (px <= 0.0f && py <= 0.0f) {
        fingerTravel = zcore::Vec2(0.0f, 0.0f);
    }
}

void NodeMagazine::notify(const std::string& message, NodeBase& /*sender*/)
{
    if (message == "ReloadShells") {
        reloadShells();
    } else if (message == "ReloadCompleted") {
        // Filled before the message goes out, so that receivers asking for the counts see a full
        // magazine.
        fillAllSections();
        if (!unlimitedAmmo)
            sendCrossMessage("MagazineReloaded", "#MagazineReloaded");
        reloading = false;
    } else if (message == "MagazineInSoundFX") {
        runWithFrame(getName() + "SoundInsert");
    } else if (message == "MagazineOutSoundFX") {
        runWithFrame(getName() + "SoundRemove");
    } else if (message == "ResetInitialShells") {
        if (ammoBelt)
            ammoBelt->resetInitialShells();
    } else if (message == "AnimateInitialShells") {
        if (ammoBelt)
            ammoBelt->animateInitialShells();
    } else if (message == "ResetInitialLinks") {
        if (ammoBelt)
            ammoBelt->resetInitialLinks();
    } else if (message == getName() + "EmitShells") {
        emitSpentShells();
    } else if (message.rfind("SetMagazineChamber", 0) == 0) {
        // The text after the prefix is the section: SetMagazineChamber3 selects section 3. The
        // whole text must be read as a number, so an empty one or "3x" is refused, and the 1e9
        // bound keeps the cast to int defined. setMagazineChamber then checks the range.
        const std::string number = ZPString::splitString(message, std::string("SetMagazineChamber")).back();
        char* end = nullptr;
        const double value = std::strtod(number.c_str(), &end);
        if (number.empty() || end != number.c_str() + number.size() || !std::isfinite(value) ||
            std::fabs(value) > 1e9) {
            report("NodeMagazine notify: Unreadable section in " + message + "; ignored.");
            return;
        }
        setMagazineChamber(static_cast<int>(value));
    } else if (message == "ReloadSection") {
        // Refills one section and steps on, so repeating the message once per section goes round
        // the whole magazine.
        reloadSection(currentSection);
        advanceSection();
    }
}

void NodeMagazine::reloadShells()
{
    std::shared_ptr<ZPNodeController> controller = getController().lock();
    if (!controller || !controller->getActionController())
        return;
    if (magazineType == MagazineType::Belt) {
        if (!frameNode.lock())
            return;
        // The old belt is taken out first; the new one announces itself through onChildLoaded and
        // replaces the pointer.
        if (ammoBelt)
            controller->removeNode(ammoBelt);
        runWithFrame(nlohmann::json::parse(R"(["EmitAmmoBelt", "ResetInitialShells", "PostReload"])"));
        return;
    }
    if (magazineType != MagazineType::IndividualShell) {
        report("NodeMagazine notify: Unsupported magazine type for ReloadShells action.");
        return;
    }
    const int capacity = getCapacity();
    const int missing = capacity - getRoundCount();
    // One call emits one shell, and the call that finds enough emitted finishes the reload
    // instead. With a capacity of 6, 4 rounds left and counts unchanged meanwhile, the third call
    // finishes. A cylinder gets all 6 whatever was left, so its seventh call does.
    if (reloadShellsEmitted >= missing && !(amIOfType("NodeCylinder") && reloadShellsEmitted < capacity)) {
        // Reset here so that the next reload counts from 0 again.
        reloadShellsEmitted = 0;
        runOwn("ReloadCompleted");
        return;
    }
    if (hasNumberedReloadShells) {
        int k = numSections < 1 ? 0 : numSections;
        for (int i = 0; i < numSections; ++i) {
            // Finds the section that the next shell belongs to by taking off what earlier sections
            // hold. Empty, with 2 rounds per section and 3 shells emitted, section 0 gives 3,
            // which is not below 2; section 1 gives 3 - 2 = 1, so k is 1. If no section qualifies,
            // k stays at numSections.
            if (sectionEntry(i) + reloadShellsEmitted - i * numRoundsPerSection < numRoundsPerSection) {
                k = i;
                break;
            }
        }
        runOwn("EmitReloadShell" + std::to_string(k));
    } else {
        runOwn("EmitReloadShell");
    }
    ++reloadShellsEmitted;
}

void NodeMagazine::emitSpentShells()
{
    for (int i = 0; i < numSections; ++i) {
        // Runs once per missing round: 5 of 8 left in section 0 emits three casings there, and a
        // full section none.
        for (int missing = sectionEntry(i); missing < numRoundsPerSection; ++missing)
            runOwn(getName() + "EmitSpentShell" + std::to_string(i));
    }
}

std::string NodeMagazine::toString() const
{
    // Two sections of one round read "{ CurrentSection = 0, Section0 = 1, Section1 = 1 }". The
    // counts are the stored ones, even with unlimited ammo.
    std::string text = "{ CurrentSection = " + std::to_string(currentSection);
    for (int i = 0; i < numSections; ++i)
        text += ", Section" + std::to_string(i) + " = " + std::to_string(sectionEntry(i));
    return text + " }";
}
