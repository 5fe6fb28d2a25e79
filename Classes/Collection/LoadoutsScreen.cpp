/*
 * Shows one row per loadout number of a gun and turns taps on those rows into selecting, renaming
 * or saving a design. The two show methods store the mode and gun key first, because the title and
 * the list are built from them once the layout has loaded. Row controls carry their loadout number
 * inside the activity text, which is parsed again when the tap arrives. Selecting defers its
 * preview refresh until the screen stops, while saving refreshes at once and answers through a
 * callback. Renaming goes through an input popup and a server request whose reply may come after
 * the screen has gone.
 */
#include "Collection/LoadoutsScreen.h"

#include <algorithm>
#include <charconv>

#include "Product/KaloServerCommand.h"
#include "Collection/KaloCard.h"
#include "Collection/KaloCardManager.h"
#include "Collection/QuickSpinnerHold.h"
#include "Common/KaloConstants.h"
#include "Common/KaloNameRule.h"
#include "Common/KaloRowNumbers.h"
#include "Foundation/ZPJSON.h"
#include "Foundation/ZPMessages.h"
#include "Items/NodePreview.h"
#include "Items/ZPItem.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "ObjectStore/ZPZephrinObjectConfig.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Platform/ZPEnvironmentManager.h"
#include "Rendering/ZPDynamicTextureDrawer.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "SceneGraph/NodeBase.h"
#include "SceneGraph/NodeTouch.h"
#include "SceneGraph/ZPNodeFactory.h"
#include "Screens/ZPInputScreen.h"
#include "Skinning/ZPPreviewManager.h"
#include "Widgets/NodeButton.h"
#include "Widgets/NodeNineSprite.h"
#include "Widgets/NodeScrollContainer.h"
#include "Widgets/NodeTextLabel.h"
#include "Widgets/NodeWebImage.h"

using nlohmann::json;

namespace loadouts_screen_detail {

const char* const kScreenName = "LoadoutsScreen";
// Both prefixes are used twice: addLoadoutRow writes them into the touch handlers and
// handleNodeActivity matches and strips them, so the two sides must keep sharing these constants.
const char* const kSelectPrefix = "SelectTouchAt";
const char* const kNamePrefix = "NameTouch";

ZPZephrinObjectManager* loadoutStore()
{
    return ZPZephrinObjectManager::sharedManager();
}

// Every occurrence of the prefix taken out, the rest read as a decimal number.
bool numberAfter(std::string activity, const std::string& prefix, int& n)
{
    // With "SelectTouchAt2" the prefix is erased and "2" remains. The search restarts at the
    // beginning after each erase, so the prefix must not be empty or the loop would not end.
    for (std::size_t at = activity.find(prefix); at != std::string::npos; at = activity.find(prefix))
        activity.erase(at, prefix.size());
    int32_t value = 0;
    // On failure n is left as the caller set it.
    if (!readLeadingInt(activity, value))
        return false;
    n = value;
    return true;
}

// "!", "%" and "_" in a LIKE pattern stand for themselves once escaped with "!".
std::string likePrefix(const std::string& key)
{
    std::string pattern;
    for (char c : key) {
        // The gun key "ak_47" becomes "ak!_47--%". Unescaped, its underscore would match any
        // character and the query would also return rows of a key such as "akx47".
        if (c == '!' || c == '%' || c == '_')
            pattern += '!';
        pattern += c;
    }
    return pattern + "--%";
}

// The loadout number of a row key that is exactly prefix + digits.
bool loadoutNumberOf(const std::string& rowKey, const std::string& prefix, int& n)
{
    // The size test refuses a key that ends right after the prefix, so at least one digit is
    // present below.
    if (rowKey.size() <= prefix.size() || rowKey.compare(0, prefix.size(), prefix) != 0)
        return false;
    const char* first = rowKey.data() + prefix.size();
    const char* last = rowKey.data() + rowKey.size();
    // from_chars would accept a leading minus sign and stop quietly at a trailing letter, so
    // everything after the prefix must be a digit first: "ak--2" passes, "ak---1" and "ak--2x" do
    // not.
    if (!std::all_of(first, last, [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    const auto [end, error] = std::from_chars(first, last, n);
    // A run of digits too large for int passes the digit test but is reported here as an error,
    // and the row is then ignored.
    return error == std::errc() && end == last;
}

json position(json x, json y)
{
    // An axis given as null is left out of the object instead of being written as null, so
    // position(nullptr, 145) yields only a "Y" entry.
    json where = json::object();
    if (!x.is_null())
        where["X"] = std::move(x);
    if (!y.is_null())
        where["Y"] = std::move(y);
    return json{{"Position", std::move(where)}};
}

void sendPreviewChanged(const std::string& gunKey)
{
    json data = {{"gun", gunKey}};
    ZPScreen::sendScreenNotification(LoadoutsScreen::kPreviewChanged, data);
}

}  // namespace loadouts_screen_detail

LoadoutsScreen::LoadoutsScreen()
{
    cameraTransform = std::make_shared<ZPOpenGLTransformation>(zcore::Rect(0, 0, 0, 1500), 0.0f, 0.0f, false, false);
    baseResourceInfo = new ZPBaseResourceInfo(kLayout);
    screenLayer = 29.0f;
    passesTouchesThrough = false;
    coversScreensBelow = true;
    // As the screen unloads when stopped, didLoadAll runs again for a later show and rebuilds the
    // title and rows for the mode and gun then set.
    unloadOnStop = true;
}

LoadoutsScreen::~LoadoutsScreen() = default;

LoadoutsScreen* LoadoutsScreen::screen()
{
    return sharedScreen<LoadoutsScreen>(loadouts_screen_detail::kScreenName);
}

// Mode and key must be in place before the transition starts, since loading the layout reads both.
// The save fields are left alone; they are used only in save mode.
void LoadoutsScreen::showToSelectLoadout(std::string gunKey)
{
    mode = Select;
    cardKey = std::move(gunKey);
    showWithTransition(ZPTransitionType::LayDown);
}

void LoadoutsScreen::showToSaveItem(std::string gunKey, std::shared_ptr<ZPItem> item, bool onlySave,
                                    std::function<void(json)> callback)
{
    mode = Save;
    saveCallback = std::move(callback);
    cardKey = std::move(gunKey);
    itemToSave = std::move(item);
    saveOnly = onlySave;
    // The alert only reports the misuse; the screen is still shown, and saveToLoadoutWithIndex
    // tests the callback before each call.
    if (saveOnly && !saveCallback)
        ZPAlertMessage("LoadoutsScreen: a save-only show needs a callback");
    showWithTransition(ZPTransitionType::LayDown);
    // A design handed to save mode leaves the screen only by being saved.
    if (isScreenLoaded())
        if (std::shared_ptr<NodeBase> back = nodeNamed("BackButton", false, nullptr))
            back->setParent(std::weak_ptr<NodeBase>());
}

bool LoadoutsScreen::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase>, const NodeActivityData&)
{
    using namespace loadouts_screen_detail;
    if (activity == "closeButtonTapped") {
        // In save mode the tap is consumed without effect, which keeps the screen open even if the
        // back button is still attached.
        if (mode != Save) {
            hideWithTransition(ZPTransitionType::PickUp);
            loadoutIndex = -1;
        }
        return true;
    }
    int n = 0;
    // rfind with position 0 is a starts-with test. Text with the right prefix but no readable
    // number matches neither branch and nothing happens.
    if (activity.rfind(kSelectPrefix, 0) == 0 && numberAfter(activity, kSelectPrefix, n)) {
        if (mode == Save)
            saveToLoadoutWithIndex(n);
        else
            selectLoadoutWithIndex(n);
    } else if (activity.rfind(kNamePrefix, 0) == 0 && numberAfter(activity, kNamePrefix, n)) {
        showNameInputForLoadout(n);
    }
    // Row taps are acted on yet still return false; only closeButtonTapped returns true.
    return false;
}

void LoadoutsScreen::stop()
{
    ZPScreen::stop();
    // The flag is set by selectLoadoutWithIndex, so closing without a choice neither flushes
    // textures nor notifies other screens. The save path sends its own notification and does not
    // use the flag.
    if (!loadoutSelected)
        return;
    ZPDynamicTextureDrawer::sharedManager()->flushAll();
    loadouts_screen_detail::sendPreviewChanged(cardKey);
}

void LoadoutsScreen::didLoadAll()
{
    ZPScreen::didLoadAll();
    scrollBox = nodeNamed("VerticalScrollBox", true, nullptr);
    titleLabel = nodeNamed("TitleText", true, nullptr);
    backButton = nodeNamed("BackButton", true, nullptr);
    const ZPRow gun = loadouts_screen_detail::loadoutStore()->getPackageForType(KaloTables::KaloGun, cardKey);
    // A missing gun row and an empty name both lead to the generic title; a gun named "M4" gives
    // "SELECT M4 LOADOUT" or "SAVE M4 LOADOUT".
    const std::string name = gun.exists ? gun["name"] : std::string();
    std::string title;
    if (mode == Save)
        title = name.empty() ? "SAVE LOADOUT" : "SAVE " + name + " LOADOUT";
    else
        title = name.empty() ? "SELECT YOUR LOADOUT" : "SELECT " + name + " LOADOUT";
    if (auto label = std::dynamic_pointer_cast<NodeTextLabel>(titleLabel))
        label->setText(title);
    if (!cardKey.empty())
        buildLoadoutList();
}

void LoadoutsScreen::unloadAll()
{
    ZPScreen::unloadAll();
    // These members share ownership of their nodes, so keeping them would hold parts of the
    // unloaded layout in memory. The list methods test scrollBox for null.
    scrollBox.reset();
    titleLabel.reset();
    backButton.reset();
}

std::map<int, ZPRow> LoadoutsScreen::readLoadoutRows(const std::string& gunKey)
{
    using namespace loadouts_screen_detail;
    std::map<int, ZPRow> rows;
    // The exact comparison needs the raw key; the escaped form from likePrefix is only for the
    // query.
    const std::string prefix = gunKey + "--";
    for (ZPRow& row : loadoutStore()->getPackagesForTypeWhere(KaloTables::KaloLoadouts,
                                                              "cardAndLoadout LIKE ? ESCAPE '!'",
                                                              {likePrefix(gunKey)})) {
        int n = 0;
        // LIKE ignores letter case; only this key's own rows count.
        if (loadoutNumberOf(row["cardAndLoadout"], prefix, n))
            rows[n] = std::move(row);
    }
    return rows;
}

float LoadoutsScreen::getLoadoutRowHeight()
{
    const std::shared_ptr<NodeBase> box = nodeNamed("BackgroundBox", true, nullptr);
    // Four rows fill the background box when padding is left aside: a box 600 high gives rows of
    // 150. Without the box the height is 0.
    return box ? box->getRenderBoundingRect().size.height / 4.0f : 0.0f;
}

void LoadoutsScreen::buildLoadoutList()
{
    const std::shared_ptr<KaloCard> card = KaloCardManager::sharedManager()->getCardForKey(cardKey);
    if (!card || !scrollBox) {
        ZPLogMessage("LoadoutsScreen: " + cardKey + " has no gun card; no loadouts are shown");
        return;
    }
    // The larger count wins: with 3 free slots a card with 5 slots shows 5 rows, and a card with 1
    // still shows 3. Stored rows numbered at or above this count are not shown.
    const int rowCount = std::max(KaloCardManager::freeLoadoutSlots(), card->loadoutSlots);
    const std::map<int, ZPRow> rows = readLoadoutRows(cardKey);
    const float h = getLoadoutRowHeight();
    const float boxHeight = scrollBox->getSpriteSize().height;
    float padding = 0.0f;
    if (auto container = std::dynamic_pointer_cast<NodeScrollContainer>(scrollBox))
        padding = container->boxPadding.height;
    // Stands in for numbers that have no stored row, so those still get a preview, a default name
    // and a control.
    static const ZPRow noRow;
    for (int n = 0; n < rowCount; ++n) {
        // Rows are placed by their centres, downwards from the top edge at boxHeight / 2. With a
        // box of 400, rows of 90 and padding of 10, row 0 sits at 200 - 45 - 10 = 145 and row 1 at
        // 45, one row plus one padding lower.
        const float y = boxHeight / 2.0f - h / 2.0f - padding - static_cast<float>(n) * (h + padding);
        const auto found = rows.find(n);
        addLoadoutRow(n, found != rows.end() ? found->second : noRow, y, h);
    }
}

// Builds one row from two sources: the preview comes from the card's item for the number, the
// displayed name from the stored row. Everything is a child of the row's box, so without a box
// nothing else is made.
void LoadoutsScreen::addLoadoutRow(int n, const ZPRow& row, float y, float h)
{
    using namespace loadouts_screen_detail;
    const std::shared_ptr<KaloCard> card = KaloCardManager::sharedManager()->getCardForKey(cardKey);
    if (!card || !scrollBox)
        return;
    const int active = card->getActiveLoadout();
    json boxData = {{"Transformation", position(nullptr, y)},
                    {"NineSpriteWidth", "98.5%PSW"},
                    {"NineSpriteHeight", h},
                    {"NineSpriteName", "BGwhiteBox"},
                    {"SpriteMapBaseResourceID", kLayout}};
    const std::shared_ptr<NodeNineSprite> box = ZPNodeFactory::createAndLoad<NodeNineSprite>("Box", scrollBox, boxData);
    if (!box)
        return;
    // A named variable is needed because generatePreviewWithLoadout takes the node data by
    // non-const reference.
    json previewData = {{"Transformation", position("15%PL", nullptr)}};
    generatePreviewWithLoadout(card->getItemForLoadout(n), KaloCard::getLoadoutKey(n), box, previewData);

    std::string name;
    bool named = false;
    if (row.exists) {
        const json design = ZPJSON::parseOutside(row["loadout"]);
        // Text that cannot be parsed ends this row early: the box and preview stay, but there is
        // no name and no control to tap. The remaining rows are still built.
        if (design.is_discarded()) {
            ZPShowMessage("Invalid Gun Data Found", "Error");
            return;
        }
        if (design.is_object() && design.contains("N")) {
            const json& given = design["N"];
            // A name stored as something other than a string is shown as its JSON text, so the
            // number 7 becomes "7".
            name = given.is_string() ? given.get<std::string>() : given.dump();
            named = true;
        }
    }
    // named records that the design has an "N" entry, whatever its content, so an empty stored
    // name is not replaced by the default text.
    const bool placeholder = !named && mode == Select;
    if (!named)
        name = mode == Select ? "CLICK HERE TO EDIT NAME" : "unnamed";
    json nameData = {{"Text", name},
                     {"FontSize", 45},
                     {"MaxLength", "35%PSW"},
                     {"TextAlignment", 1},
                     {"Transformation", position("55%PL", "50%PT")}};
    if (placeholder)
        nameData["Color"] = json::array({1, 1, 1, 0.4});
    // The loadout number in the node name lets the rename reply find this label again, so both
    // places must build it the same way.
    ZPNodeFactory::createAndLoad<NodeTextLabel>("Name" + std::to_string(n), box, nameData);

    // In save mode the active row keeps its button like the others, because it may be overwritten;
    // the extra text is what marks it.
    if (mode == Save && n == active) {
        const json activeData = {{"Text", "current.active(loadout)"},
                                 {"FontSize", 22.5},
                                 {"MaxLength", "20%PSW"},
                                 {"TextAlignment", 1},
                                 {"Transformation", position("55%PL", "62.5%PT")}};
        ZPNodeFactory::createAndLoad<NodeTextLabel>("TextLabel", box, activeData);
    }
    if (mode == Select) {
        // The touch area sits at the label's position and exists only in select mode, so names
        // cannot be edited while saving. For row 2 it sends "NameTouch2".
        const json touchData = {{"TouchHandler", "Delegate('" + std::string(kNamePrefix) + std::to_string(n) + "')"},
                                {"Height", "35%PSH"},
                                {"Width", "35%PSW"},
                                {"TouchEnabled", true},
                                {"Transformation", position("55%PL", "50%PT")},
                                {"LayerField", 5}};
        ZPNodeFactory::createAndLoad<NodeTouch>("Touch", box, touchData);
    }
    const json controlPlace = position("10.0%PR", "50%PB");
    // The active loadout gets a checkmark in the place of the button, and the return keeps the
    // button from being added too.
    if (mode == Select && n == active) {
        const json checkData = {{"Sprite", "checkmark"}, {"SpriteMapBaseResourceID", kLayout},
                                {"Transformation", controlPlace}};
        ZPNodeFactory::createAndLoad<NodeBase>("SelectCheck", box, checkData);
        return;
    }
    const json buttonData = {{"Text", mode == Save ? "SAVE HERE" : "SELECT"},
                             {"TouchHandler", "Delegate('" + std::string(kSelectPrefix) + std::to_string(n) + "')"},
                             {"FontSize", 45},
                             {"TextAlignment", 1},
                             {"TouchExpand", 1.35},
                             {"NineSpriteWidth", "18.5%PSW"},
                             {"NineSpriteHeight", "6.5%PSW"},
                             {"LayerField", 5},
                             {"NineSpriteName", "button"},
                             {"Transformation", controlPlace}};
    ZPNodeFactory::createAndLoad<NodeButton>(mode == Save ? "SaveSelect" : "LoadoutSelect", box, buttonData);
}

void LoadoutsScreen::selectLoadoutWithIndex(int n)
{
    if (const std::shared_ptr<KaloCard> card = KaloCardManager::sharedManager()->getCardForKey(cardKey))
        card->setActiveLoadout(n);
    // Only the card is changed here; the texture flush and the PreviewChanged notification follow
    // from stop once loadoutSelected is set.
    hideWithTransition(ZPTransitionType::PickUp);
    loadoutSelected = true;
}

void LoadoutsScreen::saveToLoadoutWithIndex(int n)
{
    const std::shared_ptr<KaloCard> card = KaloCardManager::sharedManager()->getCardForKey(cardKey);
    // A refused number stores nothing, so nothing may be reported as saved.
    if (!card || !card->saveItemToLoadout(n, itemToSave)) {
        // After a refusal the screen stays open and another row can be tapped. The callback is
        // kept, so a caller may hear an error first and a success later.
        loadoutIndex = -1;
        const std::string error = "Loadout " + std::to_string(n) + " of " + cardKey + " cannot hold a design";
        ZPShowMessage(error, "Error");
        if (saveCallback)
            saveCallback(json{{"error", error}});
        return;
    }
    // Set before the callback runs, so the caller can read the chosen number from inside it.
    loadoutIndex = n;
    // Pictures made for the previous design under this number are now outdated. The key must match
    // the tag addLoadoutRow passes for the preview, or the old picture would remain; both take it
    // from getLoadoutKey.
    ZPPreviewManager::sharedManager()->deletePreviewsForItem(card->getItemForLoadout(n), KaloCard::getLoadoutKey(n));
    // A save-only show stores the design but leaves the active loadout unchanged and sends no
    // notification. The callback runs as soon as the hide has been started.
    if (saveOnly) {
        hideWithTransition(ZPTransitionType::PickUp);
        if (saveCallback)
            saveCallback(json(""));
        return;
    }
    ZPDynamicTextureDrawer::sharedManager()->flushAll();
    // The card is switched before the notification goes out, so a listener that asks it for the
    // active loadout gets the new one.
    card->setActiveLoadout(n);
    loadouts_screen_detail::sendPreviewChanged(cardKey);
    // Hiding and the callback wait for the fade, whereas the save, the switch and the notification
    // above are already done by then.
    runBlockAfterFade([this] {
        ZPEnvironmentManager* environment = ZPEnvironmentManager::sharedManager();
        const json seen = environment->getDataForKey(kFirstSaveKey);
        if (seen.is_string() && seen.get<std::string>().empty()) {
            // Storing "ran" makes the test above fail on later saves, so the explanation is not
            // repeated. The value is set before saveEnvironment so that it is part of what gets
            // saved.
            environment->setData<std::string>("ran", kFirstSaveKey, ZPEnvironmentManagerDataLevel::Persistent);
            environment->saveEnvironment();
            hide();
            ZPShowMessage("Design was saved and loadout was selected. You can now fire or edit this design.",
                          "Loadout Saved");
        } else {
            hide();
        }
        if (saveCallback)
            saveCallback(json(""));
    });
}

void LoadoutsScreen::showNameInputForLoadout(int n)
{
    // The popup answers later, when cardKey may already belong to another gun, so the key and the
    // number are captured by value.
    const std::string gunKey = cardKey;
    ZPInputScreen::showPopup(
        "Enter Gun Name", {"Name"}, {"CANCEL", "SAVE"}, false,
        [gunKey, n](int button, std::vector<std::string> values) {
            if (values.empty()) {
                ZPAlertMessage("Invalid use of ZPInput");
                return false;
            }
            // Buttons are numbered in the order given above: 0 is CANCEL and 1 is SAVE. Cancelling
            // returns before the name is checked, so an invalid entry does not block it.
            if (button != 1)
                return true;
            const std::string name = values.front();
            // An empty result means the name is acceptable; otherwise the text is the message to
            // show.
            const std::string problem = validateName(name);
            if (!problem.empty()) {
                ZPShowMessage(problem, "Invalid Loadout Name");
                return false;
            }
            const std::shared_ptr<KaloCard> card = KaloCardManager::sharedManager()->getCardForKey(gunKey);
            if (!card) {
                ZPShowMessage("This gun has no card to name a loadout of.", "Error");
                return true;
            }
            std::shared_ptr<ZPItem> item = card->getItemForLoadout(n);
            item->itemName = name;
            // The request carries the whole design and not just its name, so the new name has to
            // be on the item before it is flattened.
            const std::string loadout = item->flattenAndCompress(true, nullptr).dump();
            std::string collectable;
            // Without a registered hook the collectable argument is sent as an empty string.
            if (const auto cards = KaloCollectableCardsForGun::registeredHook())
                collectable = cards->getCardsWithOwnedRowForGun(item->itemKey);
            const std::shared_ptr<QuickSpinnerHold> spinner = QuickSpinnerHold::add();
            KaloServerCommand::setCardLoadout2(
                item->itemKey, n, loadout, collectable,
                [spinner, name, n](const json&) {
                    spinner->release();
                    // The screen is looked up again when the reply arrives, as it may have been
                    // closed meanwhile. An unloaded screen needs no update, because its next load
                    // reads the rows from the store.
                    LoadoutsScreen* shown = LoadoutsScreen::screen();
                    if (!shown->isScreenLoaded())
                        return;
                    const std::shared_ptr<NodeBase> found = shown->nodeNamed("Name" + std::to_string(n), false, nullptr);
                    if (auto label = std::dynamic_pointer_cast<NodeTextLabel>(found)) {
                        label->setText(name);
                        // Full opacity replaces the faded colour that addLoadoutRow gives the
                        // placeholder text.
                        label->setColor(zcore::Vec4(1.0f, 1.0f, 1.0f, 1.0f));
                    }
                },
                [spinner](const json&, const std::string& error) {
                    // On failure the label is not touched, since its text changes only in the
                    // success callback.
                    spinner->release();
                    ZPShowMessage(error, "Error");
                });
            return true;
        },
        -1);
}

// Picks the picture's source: an unchanged factory design uses the server's ready image, a changed
// one is drawn on the device. Drawing is also the fallback when the gun's row or its version
// number cannot be read, so a row with an item and a parent still gets a preview.
void LoadoutsScreen::generatePreviewWithLoadout(std::shared_ptr<ZPItem> item, std::string tag,
                                                std::shared_ptr<NodeBase> parent, json& nodeData)
{
    if (!item || !parent)
        return;
    // Capturing by reference is fine here because the lambda is only called within this function
    // and never stored.
    auto generated = [&] {
        // The preview node finds the manager through its hook, which the manager sets when made.
        ZPPreviewManager::sharedManager();
        NodePreview::createPreviewWithName("preview", parent, item, tag, "StoreCard", ZPPreviewDeliveryFile, nodeData,
                                           nullptr, nullptr);
    };
    if (!item->isFactoryLoadout()) {
        generated();
        return;
    }
    const ZPRow gun = loadouts_screen_detail::loadoutStore()->getPackageForType(KaloTables::KaloGun, item->itemKey);
    if (!gun.exists) {
        ZPAlertMessage("Card package not found?");
        generated();
        return;
    }
    int32_t version = 0;
    if (!readLeadingInt(gun["versionAvailable"], version)) {
        // A damaged row must not throw out of the list; the device draws the gun instead.
        ZPAlertMessage("LoadoutsScreen: " + item->itemKey + " has no number in versionAvailable (\"" +
                       gun["versionAvailable"] + "\"); generating its preview");
        generated();
        return;
    }
    addFactoryPreviewImage(item->itemKey, version, parent, nodeData);
}

std::shared_ptr<NodeWebImage> LoadoutsScreen::addFactoryPreviewImage(std::string gunKey, int version,
                                                                     std::shared_ptr<NodeBase> parent,
                                                                     const json& nodeData)
{
    // A null result means there was no parent to attach the image to.
    if (!parent)
        return nullptr;
    const double parentWidth = parent->getRenderBoundingRect().size.width;
    // The image takes 7.84 percent of the parent's width and is half as high as wide: a parent
    // 1000 wide gives 78.4 by 39.2.
    const float width = static_cast<float>(parentWidth * 0.0784);
    // Works on a copy, so the caller's node data stays as it was; the keys set below replace
    // entries of the same name.
    json data = nodeData;
    // The version is part of the file name, so a gun whose versionAvailable goes from 2 to 3 asks
    // for a different image instead of the earlier one.
    data["URL"] = ZPZephrinObjectConfig::getWebImageResourcePath() + "KaloGun+" + gunKey + "+FactoryPreviewV" +
                  std::to_string(version) + ".png";
    data["Shader"] = "Standard";
    // PPM falls as the width grows: a width of 78.4 gives about 0.408, and twice that width gives
    // half the value.
    data["PPM"] = 333.33334f / width * 0.096f;
    data["Dimensions"] = json::array({width, width * 0.5f});
    return ZPNodeFactory::createAndLoad<NodeWebImage>("PreviewImage", parent, data);
}
