/*
 * Shows the rounds of a magazine as a row of icons, or as one icon with a number when the row
 * would not fit the ammo box. Messages supply the magazine and then the shell, upon which a
 * template icon is requested; its arrival in onChildLoaded measures the box and starts the layout.
 * layoutShells picks the display mode and requests the real icons, which are sorted into sections
 * as they arrive. Spent and drop notices that come during loading are counted and replayed after
 * the last icon. A reload clears the icons, except possibly the chambered one, and the next layout
 * starts afresh.
 */
#include "GunParts/NodeAmmoIndicator.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "Actions/ZPActionController.h"
#include "Foundation/ZPMessages.h"
#include "Foundation/ZPString.h"
#include "GunParts/NodeMagazine.h"
#include "GunParts/NodeShell.h"
#include "Guns/NodeFrame.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "Rendering/ZPFont.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "Rendering/ZPSpriteManager.h"
#include "SceneGraph/ZPNodeController.h"

namespace node_ammo_indicator_detail {
// Children without this tag are ignored by the loading logic and do not count towards the slots.
const std::string kIconTag = "AmmoIndicatorShell";
const std::string kSetSection = "SetSection";

// Null when the node's controller is gone or has no action controller, so callers have to test the
// result.
std::shared_ptr<ZPActionController> actionsOfNode(const NodeBase& node)
{
    std::shared_ptr<ZPNodeController> controller = node.getController().lock();
    return controller ? controller->getActionController() : nullptr;
}
} // namespace node_ammo_indicator_detail

NodeAmmoIndicator::NodeAmmoIndicator(const nlohmann::json& description, std::string name,
                                     const std::shared_ptr<ZPBaseResourceInfo>& baseResource,
                                     std::string spriteMapResourceID, std::string clusterID)
    : NodeBase(description, std::move(name), baseResource, std::move(spriteMapResourceID), std::move(clusterID))
{
}

NodeAmmoIndicator::~NodeAmmoIndicator() = default;

// ---- layout values ----

nlohmann::json NodeAmmoIndicator::getJSONValueForKey(const std::string& key) const
{
    if (key == "Font") return Font;
    if (key == "FontSize") return static_cast<double>(FontSize);
    if (key == "FontXOffset") return static_cast<double>(FontXOffset);
    if (key == "FontYOffset") return static_cast<double>(FontYOffset);
    if (key == "BetweenSectionPad") return static_cast<double>(BetweenSectionPad);
    if (key == "AmmoBoxScreenWidthPercentage") return static_cast<double>(AmmoBoxScreenWidthPercentage);
    return NodeBase::getJSONValueForKey(key);
}

bool NodeAmmoIndicator::setNodeValue(const nlohmann::json& value, const std::string& key)
{
    // Returns true although nothing was stored: the key belongs to this class, so a bad value is
    // reported and the old one kept without passing the key on to the base class.
    const auto refuse = [&key]() {
        report("NodeAmmoIndicator setNodeValue: Invalid value for key " + key + "; skipped.");
        return true;
    };
    if (key == "Font") {
        if (!value.is_string())
            return refuse();
        Font = value.get<std::string>();
        return true;
    }
    // A null pointer here means the key is not one of this class's numbers and goes to the base
    // class.
    float* number = key == "FontSize"                       ? &FontSize
                    : key == "FontXOffset"                  ? &FontXOffset
                    : key == "FontYOffset"                  ? &FontYOffset
                    : key == "BetweenSectionPad"            ? &BetweenSectionPad
                    : key == "AmmoBoxScreenWidthPercentage" ? &AmmoBoxScreenWidthPercentage
                                                            : nullptr;
    if (!number)
        return NodeBase::setNodeValue(value, key);
    const nlohmann::json resolved = getValueFromInput(value, zcore::Size(0.0f, 0.0f), zcore::Size(0.0f, 0.0f));
    // Checked after resolving, since the input may be something other than a plain number.
    // Infinity and NaN are refused because they would spread into every slot position.
    if (!resolved.is_number() || !std::isfinite(resolved.get<double>()))
        return refuse();
    *number = resolved.get<float>();
    return true;
}

void NodeAmmoIndicator::overrideDefaults()
{
    NodeBase::overrideDefaults();
    setIncludeInMaxBoundingRect(false);
}

void NodeAmmoIndicator::setupWithParent(const nlohmann::json& description, std::weak_ptr<NodeBase>& parent)
{
    NodeBase::setupWithParent(description, parent);
    // The font is built here from the values of this moment. Setting Font or FontSize later
    // changes the fields but does not rebuild it.
    counterFont = std::make_unique<ZPFont>(Font, FontSize, getController());
}

// ---- running the layout's actions ----

std::string NodeAmmoIndicator::ownResourceID() const
{
    std::shared_ptr<ZPBaseResourceInfo> info = getBaseResourceSpecification();
    return info ? info->getBaseResourceID() : std::string();
}

bool NodeAmmoIndicator::hasActionController() const
{
    return node_ammo_indicator_detail::actionsOfNode(*this) != nullptr;
}

// The action runs on the target's own controller, which for an icon need not be the indicator's. A
// missing target or action controller makes this a silent no-op.
void NodeAmmoIndicator::runOn(const std::shared_ptr<NodeBase>& target, const nlohmann::json& action,
                              const std::string& resourceID)
{
    if (!target)
        return;
    if (std::shared_ptr<ZPActionController> actions = node_ammo_indicator_detail::actionsOfNode(*target))
        actions->runAction(action, target, resourceID, 0.0f, false);
}

void NodeAmmoIndicator::offsetIcon(const std::shared_ptr<NodeBase>& icon, float x, const std::string& resourceID)
{
    nlohmann::json action = nlohmann::json::object();
    action["OffsetShell"] = {{"Offset", {{"X", static_cast<double>(x)}}}};
    runOn(icon, action, resourceID);
}

// Both action names travel in one array, so a single run covers the drop and the removal of the
// icon.
void NodeAmmoIndicator::dropAndRemove(const std::shared_ptr<NodeBase>& icon)
{
    runOn(icon, nlohmann::json::array({"DropShell", "RemoveShell"}), ownResourceID());
}

// Takes the caller's pointer by reference and clears it even if the controller is already gone, so
// the caller never keeps a removed icon.
void NodeAmmoIndicator::removeIcon(std::shared_ptr<NodeBase>& icon)
{
    if (!icon)
        return;
    if (std::shared_ptr<ZPNodeController> controller = icon->getController().lock())
        controller->removeNode(icon);
    icon.reset();
}

// A magazine that is gone and a value that is not an integer both read as 0, so loops over
// sections or rounds simply do not run.
int NodeAmmoIndicator::magazineValue(const std::string& key) const
{
    std::shared_ptr<NodeMagazine> live = magazine.lock();
    if (!live)
        return 0;
    const nlohmann::json value = live->getJSONValueForKey(key);
    return value.is_number_integer() ? value.get<int>() : 0;
}

std::string NodeAmmoIndicator::shellType() const
{
    std::shared_ptr<NodeShell> live = shell.lock();
    return live ? live->getShellType() : std::string();
}

// Only requests the icon. It comes back through onChildLoaded, possibly before this call returns,
// so displayMode and the counters must be set beforehand. The cluster name joins the two parts
// with a plus sign: resource A and shell type B give A+B.
void NodeAmmoIndicator::emitTemplateIcon()
{
    nlohmann::json action = nlohmann::json::object();
    action["EmitShell"] = {{"ClusterID", ownResourceID() + "+" + shellType()}};
    runOn(std::static_pointer_cast<NodeBase>(shared_from_this()), action, std::string());
}

// ---- layout ----

float NodeAmmoIndicator::computeSlotPositions()
{
    if (!magazine.lock())
        return 0.0f;
    // With 2 sections of 3 rounds, spacing 10 and pad 5, the slots are 0, 10, 20, 35, 45 and 55,
    // and a kept chamber icon gets one more at 70. The result is the position of the last slot,
    // here 55 or 70, not the width of the row.
    slotPositions.clear();
    float x = 0.0f;
    const int sectionCount = magazineValue("NumSections");
    const int roundsPerSection = magazineValue("NumRoundsPerSection");
    for (int s = 0; s < sectionCount; ++s) {
        for (int r = 0; r < roundsPerSection; ++r) {
            slotPositions.push_back(x);
            x += shellSpacing;
        }
        x += BetweenSectionPad;
    }
    if (keptChamberShell)
        slotPositions.push_back(x);
    return slotPositions.empty() ? 0.0f : slotPositions.back();
}

// Uses up the template icon: its sprite gives the box height, then the icon is removed. It must
// run before layoutShells, which depends on the spacing and box width set here.
void NodeAmmoIndicator::setupAmmoBox(NodeBase* icon)
{
    if (!icon) {
        report("NodeAmmoIndicator setupAmmoBox: Failed to setup the ammo box. A valid shell was not provided.");
        return;
    }
    if (std::shared_ptr<NodeShell> live = shell.lock())
        shellSpacing = live->getShellPadding();
    // Hidden first so that the template is not shown as a round.
    icon->setRenderEnabled(false);
    const zcore::Size spriteSize = lookUpSpriteSize(icon->getSprite(), icon->getSpriteMapResourceID());
    if (std::shared_ptr<ZPNodeController> iconController = icon->getController().lock())
        iconController->removeNode(icon->shared_from_this());
    std::shared_ptr<ZPNodeController> controller = getController().lock();
    std::shared_ptr<ZPOpenGLTransformation> transform = controller ? controller->getTransform() : nullptr;
    if (!transform)
        return;
    const float width = transform->getWidth() * AmmoBoxScreenWidthPercentage;
    const zcore::Vec3& position = transformation.position;
    boxMatrix = zcore::Mat4::IDENTITY;
    // The box is moved right by half its width, so the node's position marks its left edge:
    // position 50 and width 200 put the centre at 150.
    boxMatrix.translate(position.x + width / 2.0f, position.y, position.z);
    boxMatrix.scale(width, spriteSize.height, 0.0f);
    boxWidth = width;
}

void NodeAmmoIndicator::layoutShells()
{
    std::shared_ptr<NodeMagazine> live = magazine.lock();
    // A zero width means no template has been measured yet. A MagazineReloaded that comes too
    // early therefore does nothing, and the layout follows when the template arrives.
    if (!live || boxWidth == 0.0f)
        return;
    sections.clear();
    currentSection = 0;
    missingRoundCount = 0;
    // Already includes the slot of a kept chamber icon, so that icon can tip the layout into
    // counter mode. In a box 60 wide, a last slot at 55 fits and one at 70 does not.
    const float last = computeSlotPositions();
    displayedRoundCount = live->getCapacity() + (keptChamberShell ? 1 : 0);
    if (last > boxWidth) {
        // The mode is set before the icon is requested, because onChildLoaded chooses by mode what
        // to do with an icon that may arrive at once.
        displayMode = Counter;
        if (shell.lock())
            emitTemplateIcon();
    } else {
        displayMode = PerRound;
        emitShells();
    }
}

void NodeAmmoIndicator::emitShells()
{
    std::shared_ptr<NodeMagazine> live = magazine.lock();
    if (!live || !shell.lock())
        return;
    // A kept chamber icon is not part of this count, as it already exists. After a layout nothing
    // is missing and the full capacity is requested; after a switch from counter mode only the
    // remaining rounds are.
    const int count = live->getCapacity() - missingRoundCount;
    // All four counters are cleared before the loop, since icons arriving inside it already change
    // them.
    loadedSlotCount = 0;
    pendingShellLoads = 0;
    pendingSpentShells = 0;
    pendingDroppedShells = 0;
    for (int i = 0; i < count; ++i) {
        // Counted before the run: an icon whose cluster loads at once arrives inside it.
        ++pendingShellLoads;
        emitTemplateIcon();
    }
}

void NodeAmmoIndicator::onChildLoaded(NodeBase& child)
{
    NodeBase::onChildLoaded(child);
    if (!child.hasTag(node_ammo_indicator_detail::kIconTag))
        return;
    // The first tagged icon after setup is the template. It is measured and thrown away, and the
    // layout it triggers requests the icons that stay.
    if (displayMode == NotLaidOut) {
        setupAmmoBox(&child);
        layoutShells();
    } else if (displayMode == Counter) {
        counterShell = child.shared_from_this();
        if (keptChamberShell) {
            removeIcon(keptChamberShell);
            // The chambered round now counts among the numbered ones, so the missing count may
            // start at -1. With capacity 30 and a chambered round, 5 drops bring it to 4, and a
            // switch to single icons then requests 26, which is 31 - 5.
            --missingRoundCount;
        }
    } else {
        placeArrivingIcon(child);
    }
}

void NodeAmmoIndicator::placeArrivingIcon(NodeBase& icon)
{
    const int slots = static_cast<int>(slotPositions.size());
    // The icon's slot follows from arrival order alone: the first to load takes slot 0, whichever
    // request it answers.
    if (loadedSlotCount < slots && magazine.lock()) {
        const int roundsPerSection = magazineValue("NumRoundsPerSection");
        if (sections.empty())
            sections.emplace_back();
        // With 3 rounds per section, the fourth icon opens the second section. currentSection
        // moves along with it, so after loading it points at the last filled section, where
        // spending and dropping begin.
        if (static_cast<int>(sections.back().size()) >= roundsPerSection) {
            advanceSection();
            sections.emplace_back();
        }
        std::shared_ptr<NodeBase> arriving = icon.shared_from_this();
        sections.back().push_back(arriving);
        std::shared_ptr<ZPBaseResourceInfo> info = icon.getBaseResourceSpecification();
        offsetIcon(arriving, slotPositions[static_cast<size_t>(loadedSlotCount)],
                   info ? info->getBaseResourceID() : std::string());
        // The count reaches zero before the replay starts, so markShellSpent and dropIcon act on
        // the icons now instead of queuing the notices again.
        if (--pendingShellLoads == 0) {
            // Notices that came while icons were loading, spent ones first.
            for (; pendingSpentShells > 0; --pendingSpentShells)
                markShellSpent();
            // The count of shown rounds already fell when the notice came.
            for (; pendingDroppedShells > 0; --pendingDroppedShells)
                dropIcon();
        }
    } else if (loadedSlotCount >= slots) {
        ZPLogMessage("NodeAmmoIndicator onChildLoaded: " + std::to_string(loadedSlotCount - slots + 1) +
                     " extra child nodes loaded.");
    }
    ++loadedSlotCount;
    // Once every slot but the last is filled, the kept chamber icon moves to that last slot. With
    // 2 sections of 3 rounds this happens after the sixth icon, and it goes to slot 6.
    if (keptChamberShell && loadedSlotCount == slots - 1)
        offsetIcon(keptChamberShell, slotPositions[static_cast<size_t>(loadedSlotCount)], ownResourceID());
}

// ---- rounds ----

void NodeAmmoIndicator::markShellSpent()
{
    if (displayMode != PerRound || !shell.lock())
        return;
    // The icon to mark may not have arrived yet, so the notice is kept for placeArrivingIcon.
    if (pendingShellLoads != 0) {
        ++pendingSpentShells;
        return;
    }
    nlohmann::json action = nlohmann::json::object();
    action["SetSpentShell"] = {{"Sprite", shellType() + "_spent"}};
    // The chambered round stands at the end of the row and is used up before any round in the
    // sections.
    if (keptChamberShell) {
        runOn(keptChamberShell, action, ownResourceID());
        return;
    }
    // setSection can leave -1 or an index beyond the sections built so far, so the range is tested
    // before use.
    if (currentSection < 0 || currentSection >= static_cast<int>(sections.size()))
        return;
    auto& section = sections[static_cast<size_t>(currentSection)];
    if (section.empty())
        recedeSection();
    else
        runOn(section.back(), action, ownResourceID());
}

// The shown number falls at once, even while icons are loading. Keeping it apart from dropIcon
// stops a replayed notice from being counted twice.
void NodeAmmoIndicator::dropShell()
{
    --displayedRoundCount;
    dropIcon();
}

void NodeAmmoIndicator::dropIcon()
{
    if (displayMode == Counter) {
        ++missingRoundCount;
        if (!magazine.lock())
            return;
        // Measures the row again at full capacity, and the part for missing rounds is then taken
        // off to see whether single icons fit by now.
        const float last = computeSlotPositions();
        const int roundsPerSection = magazineValue("NumRoundsPerSection");
        const float wholeSections = roundsPerSection == 0 ? 0.0f : static_cast<float>(missingRoundCount / roundsPerSection);
        if (last - (static_cast<float>(missingRoundCount) * shellSpacing + wholeSections) <= boxWidth) {
            // From here on arriving icons must be placed in slots and not taken as the counter
            // icon, so the mode changes before they are requested.
            displayMode = PerRound;
            emitShells();
            removeIcon(counterShell);
        }
        return;
    }
    if (displayMode != PerRound)
        return;
    if (pendingShellLoads != 0) {
        ++pendingDroppedShells;
        return;
    }
    if (keptChamberShell) {
        dropAndRemove(keptChamberShell);
        // dropAndRemove only starts the actions and leaves the pointer set. Clearing it makes the
        // next drop go to the sections.
        keptChamberShell.reset();
        return;
    }
    if (currentSection < 0 || currentSection >= static_cast<int>(sections.size()))
        return;
    auto& section = sections[static_cast<size_t>(currentSection)];
    if (!section.empty()) {
        dropAndRemove(section.back());
        section.pop_back();
    }
    // Steps back as soon as the section is used up, so the next notice finds a filled one. From
    // two sections of 3, the third drop empties section 1 and moves to section 0.
    if (section.empty())
        recedeSection();
}

// ---- sections ----

void NodeAmmoIndicator::advanceSection()
{
    if (!magazine.lock())
        return;
    // Wraps at the end: with 3 sections the order is 0, 1, 2, 0.
    currentSection = currentSection < magazineValue("NumSections") - 1 ? currentSection + 1 : 0;
}

void NodeAmmoIndicator::recedeSection()
{
    if (!magazine.lock())
        return;
    // Wraps the other way: with 3 sections, 0 is replaced by 3 before the subtraction and becomes
    // 2.
    currentSection = (currentSection < 1 ? magazineValue("NumSections") : currentSection) - 1;
}

void NodeAmmoIndicator::setSection(int section)
{
    // The message counts sections from the opposite end: of 3 sections, 0 selects index 2 and 2
    // selects index 0. Without a magazine the index is -1, which the range checks turn away.
    currentSection = magazine.lock() ? magazineValue("NumSections") - 1 - section : -1;
}

// Looks for the icon of the chambered round first and drops the others after that. The order
// matters because the search reads the sections, the mode and the current section, all of which
// are reset at the end.
void NodeAmmoIndicator::clearShells(bool dropAll)
{
    std::shared_ptr<NodeBase> keep;
    std::shared_ptr<NodeFrame> liveFrame = frame.lock();
    // Without a live frame or with a chamber state of 0 there is no round to keep, and all icons
    // go.
    if (liveFrame && liveFrame->chamberState != 0) {
        if (keptChamberShell)
            keep = keptChamberShell;
        else if (displayMode == Counter)
            keep = counterShell;
        else if (displayMode == PerRound && currentSection >= 0 &&
                 currentSection < static_cast<int>(sections.size()) &&
                 !sections[static_cast<size_t>(currentSection)].empty())
            keep = sections[static_cast<size_t>(currentSection)].back();
    }
    std::shared_ptr<NodeBase> previouslyKept = keptChamberShell;
    // With dropAll even the chambered round's icon is given up, and the loop below drops it with
    // its section.
    keptChamberShell = keep && !dropAll ? keep : nullptr;
    // A chamber icon kept from an earlier reload is in no section: it goes with the others.
    if (previouslyKept && previouslyKept != keptChamberShell)
        dropAndRemove(previouslyKept);
    for (auto& section : sections) {
        for (const std::shared_ptr<NodeBase>& icon : section)
            if (icon != keptChamberShell)
                dropAndRemove(icon);
        section.clear();
    }
    if (displayMode == Counter) {
        if (!keptChamberShell && counterShell)
            dropAndRemove(counterShell);
    } else if (displayMode == PerRound && keptChamberShell) {
        // The kept icon is the last one shown, so its slot is the shown count less one. Offsets
        // are relative: with 4 rounds shown and slot 3 at 35, moving it by -35 brings it back to
        // the start, from where placeArrivingIcon can later send it to its new slot.
        const int index = displayedRoundCount - 1;
        const float x = index >= 0 && index < static_cast<int>(slotPositions.size())
                            ? slotPositions[static_cast<size_t>(index)]
                            : 0.0f;
        offsetIcon(keptChamberShell, -x, ownResourceID());
    }
    sections.clear();
    counterShell.reset();
    // boxWidth and shellSpacing survive the reset, so the following MagazineReloaded can lay out
    // again without a new template.
    displayMode = NotLaidOut;
    currentSection = 0;
}

// ---- messages ----

void NodeAmmoIndicator::notify(const std::string& message, NodeBase& sender)
{
    if (message == "MagazinePresent") {
        auto sent = std::dynamic_pointer_cast<NodeMagazine>(sender.shared_from_this());
        magazine = sent;
        // The frame is looked up among the magazine's ancestors, and clearShells reads its chamber
        // state.
        frame = std::dynamic_pointer_cast<NodeFrame>(sender.getFirstAncestorMatching("NodeFrame", "", "", "", "", ""));
    } else if (message == "ShellPresent") {
        // The magazine announces its shell itself; a shell may also announce itself.
        std::shared_ptr<NodeShell> sent = std::dynamic_pointer_cast<NodeShell>(sender.shared_from_this());
        if (!sent)
            if (auto owner = std::dynamic_pointer_cast<NodeMagazine>(sender.shared_from_this()))
                sent = owner->getFullMagShell();
        shell = sent;
        // The template is requested only when the magazine is already known, so MagazinePresent
        // has to arrive before ShellPresent; MagazinePresent by itself requests nothing.
        if (magazine.lock() && !shellType().empty())
            emitTemplateIcon();
    } else if (message == "MagazineReloaded") {
        layoutShells();
    } else if (message == "MagazineReloading" || message == "DropAll") {
        // Without an action controller the icons could not be dropped, so the layout state is left
        // alone too.
        if (!hasActionController())
            return;
        runOn(std::static_pointer_cast<NodeBase>(shared_from_this()), nlohmann::json("Disappear"), std::string());
        clearShells(message == "DropAll");
    } else if (message == "SpentShell") {
        markShellSpent();
    } else if (message == "DropShell") {
        dropShell();
    } else if (message == "AdvanceSection") {
        advanceSection();
    } else if (message == "RecedeSection") {
        recedeSection();
    } else if (ZPString::hasPrefix(node_ammo_indicator_detail::kSetSection, message)) {
        // Takes what follows the prefix, so SetSection2 gives the text 2.
        const std::string number = ZPString::splitString(message, node_ammo_indicator_detail::kSetSection).back();
        char* end = nullptr;
        const double value = std::strtod(number.c_str(), &end);
        // The whole rest must be a number: an empty rest or trailing characters are refused. The
        // size limit keeps the conversion to int in range, and a fraction is cut off there.
        if (number.empty() || end != number.c_str() + number.size() || !std::isfinite(value) ||
            std::fabs(value) > 1e9) {
            report("NodeAmmoIndicator notify: Unreadable section in " + message + "; ignored.");
            return;
        }
        setSection(static_cast<int>(value));
    }
}

// ---- drawing ----

std::string NodeAmmoIndicator::counterText() const
{
    return "x" + std::to_string(displayedRoundCount);
}

void NodeAmmoIndicator::renderBackgroundBox()
{
    ZPSpriteManager::sharedManager()->drawSpriteNamed(ZPSpriteManager::BlankSpriteKey, "", "", 0, 0.0f, boxMatrix,
                                                      backgroundColor, &zcore::Mat4::IDENTITY, zcore::Rect::ZERO);
}

void NodeAmmoIndicator::render()
{
    NodeBase::render();
    // Single icons are nodes of their own, so only counter mode has text to draw.
    if (displayMode != Counter || Font.empty() || !counterFont)
        return;
    counterFont->bind();
    const zcore::Vec3& position = transformation.position;
    // The text starts one shell spacing to the right of the node's position, which leaves room for
    // the counter icon.
    counterFont->drawText(counterText(), zcore::Vec3(position.x + shellSpacing + FontXOffset,
                                                     position.y + FontYOffset, position.z));
}

zcore::Rect NodeAmmoIndicator::getRenderBoundingRect() const
{
    std::shared_ptr<ZPNodeController> controller = getController().lock();
    std::shared_ptr<ZPOpenGLTransformation> transform = controller ? controller->getTransform() : nullptr;
    const float w = transform ? transform->getWidth() * AmmoBoxScreenWidthPercentage : 1.0f;
    float h = 1.0f;
    // The height comes from the live shell's sprite; without a shell or sprite it stays at 1, as
    // the width does without a transform.
    if (std::shared_ptr<NodeShell> live = shell.lock(); live && !live->getSprite().empty())
        h = lookUpSpriteSize(live->getSprite(), live->getSpriteMapResourceID()).height;
    float minX = 10000000.0f, minY = 10000000.0f, maxX = -10000000.0f, maxY = -10000000.0f;
    // All four corners are transformed, because under rotation any of them can become the
    // outermost one. The start values are extreme enough for the first corner to replace them.
    for (const auto& [cx, cy] : {std::pair{-w / 2, -h / 2}, {w / 2, -h / 2}, {w / 2, h / 2}, {-w / 2, h / 2}}) {
        zcore::Vec3 corner;
        transformation.worldMatrix.transformVector(cx, cy, 0.0f, 0.0f, &corner);
        minX = std::min(minX, corner.x);
        maxX = std::max(maxX, corner.x);
        minY = std::min(minY, corner.y);
        maxY = std::max(maxY, corner.y);
    }
    return zcore::Rect(minX, minY, maxX - minX, maxY - minY);
}
