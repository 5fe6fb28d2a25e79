/*
 * Turns a JSON object of debug data into one opened screen. runTestCase picks a case from a table
 * by "CurrentType", and the case discards the package through discardInstalledPackage before it
 * opens anything. Most cases then hand the "CurrentItem" key to a slot in links(), so the slots
 * have to be filled before a case runs. The gun and attachment cases instead write their settings
 * onto the shared GunFiringScreen and show it after a dependency install. The crate case builds a
 * reward from a file or from built-in JSON. The sticker sheet case leaves its answer in
 * showWithStickers, which the delegate methods read later.
 */
#include "Home/KaloTestCaseManager.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

#include "Common/KaloConstants.h"
#include "Crates/CurrencyReceivedScreen.h"
#include "Crates/KaloReward.h"
#include "Crates/RewardsReceivedScreen.h"
#include "Foundation/ZPJSON.h"
#include "Foundation/ZPMessages.h"
#include "Foundation/ZPString.h"
#include "Guns/GunCardLookup.h"
#include "Guns/GunFiringScreen.h"
#include "Items/ZPItem.h"
#include "Items/ZPModification.h"
#include "ObjectStore/ZPFileManager.h"
#include "ObjectStore/ZPPackageDependency.h"
#include "ObjectStore/ZPPackageDependencyInstaller.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Platform/Host/HostPaths.h"
#include "Platform/ZPProduct.h"
#include "Rendering/ZPOpenGLManager.h"
#include "Screens/ZPEasyPopupScreen.h"

using nlohmann::json;

namespace test_case_manager_detail {
const std::string kPrefix = "KaloTestCaseManager ";
// A content author's reward file, not a store copy: anything larger is a mistake.
constexpr std::uintmax_t kMaxDebugRewardBytes = 1u << 20;

// Alerts are silent on this host; the log keeps what the author needs to see.
void report(const std::string& text)
{
    ZPLogMessage(text);
    ZPAlertMessage(text);
}

// Shared by discardInstalledPackage and the attachment case, both of which call it before anything
// has been removed.
void missingInformation(const std::string& caseName)
{
    report(kPrefix + caseName + ": Debug data has missing information.");
}

// Goes to the log only, without the alert that report raises. When a test case ends here its
// package is already discarded, and nothing puts it back.
void linkMissing(const std::string& what)
{
    ZPLogMessage("KaloTestCaseManager: no link is installed for " + what + "; nothing happens.");
}

// The member as text when present and text.
bool textMember(const json& data, const std::string& key, std::string& out)
{
    if (!data.is_object())
        return false;
    auto found = data.find(key);
    if (found == data.end() || !found->is_string())
        return false;
    // Written only on success, so after a false result the caller's string keeps its old value.
    // textOf relies on this to return an empty string.
    out = found->get<std::string>();
    return true;
}

// Missing, non-text and empty members all look the same here. The cases can use it unchecked for
// "CurrentType" and "CurrentItem" because discardInstalledPackage has already required both.
std::string textOf(const json& data, const std::string& key)
{
    std::string text;
    textMember(data, key, text);
    return text;
}

// Tests presence only: {"ZPItem": null} counts as having the member, so it gets as far as
// debugItemOf's alert, while an absent member does not.
bool hasMember(const json& data, const std::string& key) { return data.is_object() && data.contains(key); }

using Case = void (KaloTestCaseManager::*)(const json&);
// One row ties a "CurrentType" text to the method that runs it. A new row does two things:
// runTestCase can dispatch to it, and isCaseType lets discardInstalledPackage remove packages of
// that type.
struct CaseEntry {
    const char* type;
    Case run;
};
// Matched in this order, exactly.
const CaseEntry kCases[] = {
    {"KaloMenu", &KaloTestCaseManager::testCaseTestMenu},
    {"KaloPopupAd", &KaloTestCaseManager::testCaseTestPopupAd},
    {"KaloStickerSheet", &KaloTestCaseManager::testCaseTestStickerSheet},
    {"KaloSeasons", &KaloTestCaseManager::testCaseSeasonPassPopup},
    {"KaloMergeGroup", &KaloTestCaseManager::testCaseTestMergeGroup},
    {"KaloEvent", &KaloTestCaseManager::testCaseTestEvent},
    {"KaloGun", &KaloTestCaseManager::testCaseTestGun},
    {"KaloAttachment", &KaloTestCaseManager::testCaseTestAttachmentWithGun},
    {"KaloRange", &KaloTestCaseManager::testCaseTestRange},
    {"KaloCrate", &KaloTestCaseManager::testCaseTestCrate},
};

// Reads the same table as the dispatch, so a type can be discarded exactly when it has a case.
bool isCaseType(const std::string& type)
{
    for (const CaseEntry& entry : kCases)
        if (type == entry.type)
            return true;
    return false;
}

// The key names one package and nothing else: it goes into file names and store rows.
bool isPlainPackageKey(const std::string& key)
{
    // ".." is refused anywhere in the key, not just as a path step: "AK-47" and "A.B" pass, "A..B"
    // and "A/B" do not.
    return !key.empty() && key.find('/') == std::string::npos && key.find("..") == std::string::npos &&
           key.find('\0') == std::string::npos;
}

// Null, {} and [] count as empty. Plain values such as 0 or false do not, so runTestCase reports
// those as missing "CurrentType" instead.
bool isEmptyValue(const json& value)
{
    return value.is_null() || ((value.is_object() || value.is_array()) && value.empty());
}

// The stand-alone gun that the gun and attachment cases fall back on when the debug data has no
// usable "ZPItem".
std::shared_ptr<ZPItem> factoryItem(const std::string& gunKey) { return std::make_shared<ZPItem>("KaloGun", gunKey); }
} // namespace test_case_manager_detail

namespace tcm = test_case_manager_detail;

KaloTestCaseManager* KaloTestCaseManager::sharedManager()
{
    // Built on the first call and kept until the process ends, so callers must not delete the
    // pointer.
    static KaloTestCaseManager manager;
    return &manager;
}

KaloTestCaseLinks& KaloTestCaseManager::links()
{
    // A function-local static exists as soon as anyone asks for it, so set-ups can fill their
    // slots in any order, even during start-up.
    static KaloTestCaseLinks slots;
    return slots;
}

void KaloTestCaseManager::install()
{
    // Captures nothing and fetches the manager when it runs, so install does not need the manager
    // to exist yet.
    GunFiringScreen::links().runTestCase = [](const json& debugData) { sharedManager()->runTestCase(debugData); };
    links().showRewardsReceived = [](std::shared_ptr<KaloReward> reward, const json& debugData) {
        RewardsReceivedScreen::showScreenForReward(std::move(reward), debugData);
    };
}

void KaloTestCaseManager::runTestCase(const json& debugData)
{
    // Tested apart from the missing member below so that the author is told which of the two went
    // wrong.
    if (tcm::isEmptyValue(debugData)) {
        tcm::report("KaloTestCaseManager runTestCase: No debug data found.");
        return;
    }
    if (!tcm::hasMember(debugData, KaloKeys::CurrentType)) {
        tcm::report("KaloTestCaseManager runTestCase: Debug data is missing CurrentType.");
        return;
    }
    // Reading a missing key from a const json is undefined, so the hasMember check above has to
    // come first.
    const json& typeValue = debugData[KaloKeys::CurrentType];
    // A value that is not text is dumped just for the report: the number 7 is shown as 7. The
    // table search is skipped for it, so it cannot match a case.
    const std::string type = typeValue.is_string() ? typeValue.get<std::string>() : typeValue.dump();
    if (typeValue.is_string()) {
        for (const tcm::CaseEntry& entry : tcm::kCases) {
            // An exact, case-sensitive match on the contents; "kalogun" does not find "KaloGun".
            if (type == entry.type) {
                (this->*entry.run)(debugData);
                return;
            }
        }
    }
    tcm::report("KaloTestCaseManager runTestCase: Debug data has an unrecognized CurrentType " + type + ".");
}

// The gate that the cases pass before opening a screen. A true result also promises that
// "CurrentType" is a type from the table and that "CurrentItem" is a non-empty plain key. With
// "KaloGun" and "AK-47" the files of that gun go; with the key "../AK-47" the result is false and
// the caller has to stop.
bool KaloTestCaseManager::discardInstalledPackage(const json& debugData, const std::string& caseName,
                                                  bool removePackage)
{
    std::string type;
    std::string key;
    // Outside text steers file and row removal: only a case's type and a plain key pass.
    if (!tcm::textMember(debugData, KaloKeys::CurrentType, type) || !tcm::isCaseType(type) ||
        !tcm::textMember(debugData, KaloKeys::CurrentItem, key) || !tcm::isPlainPackageKey(key)) {
        tcm::missingInformation(caseName);
        return false;
    }
    // The key comes first here, while removePackageForType takes the type first. Both are strings,
    // so a swap would still compile.
    ZPFileManager::removeAllFilesForPackageKey(key, type, nullptr);
    ZPZephrinObjectManager* store = ZPZephrinObjectManager::sharedManager();
    if (removePackage)
        store->removePackageForType(type, key);
    // Runs whether or not the package was removed from the store, and last, so that it works on
    // the store as the removal left it.
    store->addDebugPackages();
    return true;
}

// ---- the cases that open a screen ----

void KaloTestCaseManager::testCaseTestMenu(const json& debugData)
{
    // False throws away the files but leaves the store's entry for the package, as in the popup
    // ad, gun and attachment cases. The other cases pass true.
    if (!discardInstalledPackage(debugData, "testCaseTestMenu", false))
        return;
    // Joins type and key into a resource ID: "KaloMenu" and "Lobby" give "KaloMenu+Lobby".
    const std::string id = tcm::textOf(debugData, KaloKeys::CurrentType) + "+" + tcm::textOf(debugData, KaloKeys::CurrentItem);
    if (links().showMenuLayout)
        links().showMenuLayout(id);
    else
        tcm::linkMissing("the debug screen");
}

void KaloTestCaseManager::testCaseTestPopupAd(const json& debugData)
{
    if (!discardInstalledPackage(debugData, "testCaseTestPopupAd", false))
        return;
    // This slot takes the bare key, not the "type+key" form that the menu slot gets.
    if (links().showPopupAd)
        links().showPopupAd(tcm::textOf(debugData, KaloKeys::CurrentItem));
    else
        tcm::linkMissing("the popup ad screen");
}

void KaloTestCaseManager::testCaseTestStickerSheet(const json& debugData)
{
    if (!discardInstalledPackage(debugData, "testCaseTestStickerSheet", true))
        return;
    // The package is already discarded when the question appears. The picker waits for the answer,
    // because the sheet's counts depend on it.
    ZPEasyPopupScreen::screen()->showPopupScreenWithTitle(
        "Sticker Sheet Test", "Show With Stickers?", {"With Stickers", "Without Stickers"}, [](int button) {
            KaloTestCaseManager* manager = sharedManager();
            // Buttons are numbered in the order of the list above: 0 is "With Stickers", and any
            // other number means without. It is stored before the picker opens, since
            // getOwnedStickerCount reads it.
            manager->showWithStickers = button == 0;
            if (links().showStickerSheetPicker)
                links().showStickerSheetPicker();
            else
                tcm::linkMissing("the sticker sheet picker");
        });
}

void KaloTestCaseManager::testCaseSeasonPassPopup(const json& debugData)
{
    if (!discardInstalledPackage(debugData, "testCaseSeasonPassPopup", true))
        return;
    // The month is the text after "Season" in the key: "KaloSeason12" splits into "Kalo" and "12",
    // which gives month 12.
    const std::vector<std::string> parts = ZPString::splitString(tcm::textOf(debugData, KaloKeys::CurrentItem),
                                                                 std::string("Season"));
    int month = 0;
    bool parsed = false;
    // Exactly two parts are accepted, so a key without "Season", or with it twice, is left
    // unparsed.
    if (parts.size() == 2 && !parts[1].empty()) {
        const char* first = parts[1].data();
        const char* last = first + parts[1].size();
        const auto [end, error] = std::from_chars(first, last, month);
        // Both tests are needed. A number too large for an int sets the error, while "12b" parses
        // as 12 without one but stops before the end of the text.
        parsed = error == std::errc() && end == last;
    }
    if (!parsed) {
        // Goes to the log without an alert. The package has already been discarded by now, and the
        // popup stays closed.
        ZPLogMessage("KaloTestCaseManager testCaseSeasonPassPopup: Error parsing base resource ID.");
        return;
    }
    if (links().showSeasonPassForMonth)
        links().showSeasonPassForMonth(month);
    else
        tcm::linkMissing("the season pass popup");
}

void KaloTestCaseManager::testCaseTestMergeGroup(const json& debugData)
{
    if (!discardInstalledPackage(debugData, "testCaseTestMergeGroup", true))
        return;
    // The true is the slot's showNow argument.
    if (links().downloadAndShowMergeGroup)
        links().downloadAndShowMergeGroup(tcm::textOf(debugData, KaloKeys::CurrentItem), true);
    else
        tcm::linkMissing("the merge group screen");
}

void KaloTestCaseManager::testCaseTestEvent(const json& debugData)
{
    if (!discardInstalledPackage(debugData, "testCaseTestEvent", true))
        return;
    if (links().showDebugEvent)
        links().showDebugEvent(tcm::textOf(debugData, KaloKeys::CurrentItem));
    else
        tcm::linkMissing("the event manager and event screen");
}

void KaloTestCaseManager::testCaseTestRange(const json& debugData)
{
    if (!discardInstalledPackage(debugData, "testCaseTestRange", true))
        return;
    if (links().startPracticeForRange)
        links().startPracticeForRange(tcm::textOf(debugData, KaloKeys::CurrentItem));
    else
        tcm::linkMissing("the practice range");
}

// ---- the sticker sheet's delegate ----

std::weak_ptr<StickerSheetScreenDelegate> KaloTestCaseManager::stickerSheetDelegate()
{
    // The manager is a static object, so the deleter does nothing. The handle is static as well:
    // with a local one the count would drop to zero on return and the caller's weak pointer would
    // already have expired.
    static const std::shared_ptr<StickerSheetScreenDelegate> handle(sharedManager(), [](StickerSheetScreenDelegate*) {});
    return handle;
}

int KaloTestCaseManager::getOwnedStickerCount(const std::string&)
{
    // The same count for any sticker, whatever its key. It is 0 until the question has been
    // answered once, and an answer holds until the next one.
    return showWithStickers ? 2 : 0;
}

void KaloTestCaseManager::stickerWasTapped(const std::string&)
{
    // A tap on any sticker closes the sheet; the key is not looked at.
    if (links().hideStickerSheet)
        links().hideStickerSheet();
    else
        tcm::linkMissing("the sticker sheet screen");
}

// ---- guns and attachments ----

void KaloTestCaseManager::applyDebugDisplaySettings(const json& debugData)
{
    GunFiringScreen* firing = GunFiringScreen::screen();
    // Reset first, because the firing screen is shared and would otherwise keep the clear colour
    // of the case before.
    firing->clearColor = zcore::Vec4(0.0f, 0.0f, 0.0f, 0.0f);
    // Indexing a json array, number or text by name throws, so such a value is replaced by an
    // object. An existing object keeps its other members.
    if (!firing->screenData.is_object())
        firing->screenData = json::object();
    std::string background;
    if (tcm::textMember(debugData, "BackgroundColor", background)) {
        // The text is stored even when it is none of the names below. "red", or "White" with a
        // capital, is kept here while the clear colour stays at zeros.
        firing->screenData["BackgroundColor"] = background;
        if (background == "white")
            firing->clearColor = zcore::Vec4(1.0f, 1.0f, 1.0f, 0.0f);
        else if (background == "gray" || background == "grey")
            firing->clearColor = zcore::Vec4(0.5f, 0.5f, 0.5f, 0.0f);
        else if (background == "lime")
            firing->clearColor = zcore::Vec4(0.0f, 1.0f, 0.0f, 0.0f);
    }
    // Only a real JSON boolean counts; 1 or "true" gives the fallback.
    auto flag = [&debugData](const char* key, bool fallback) {
        auto found = debugData.is_object() ? debugData.find(key) : debugData.end();
        return debugData.is_object() && found != debugData.end() && found->is_boolean() ? found->get<bool>() : fallback;
    };
    // Both options are written on each call, so a value left by an earlier case does not carry
    // over when the debug data omits it.
    firing->screenData["UseMaxBounds"] = flag("UseMaxBounds", true);
    firing->screenData["RenderMaxBoundingRect"] = flag("RenderMaxBoundingRect", false);
}

std::shared_ptr<ZPItem> KaloTestCaseManager::debugItemOf(const json& debugData, const std::string& caseName)
{
    // An absent member is normal and returns null quietly. Only a member that is present but
    // unusable reaches the alert at the end.
    if (!tcm::hasMember(debugData, "ZPItem"))
        return nullptr;
    const json& value = debugData["ZPItem"];
    std::shared_ptr<ZPItem> item = value.is_object() ? std::make_shared<ZPItem>(value, nullptr) : nullptr;
    std::string type;
    std::string key;
    // Being a JSON object is not enough: the item's resource ID must also yield both a type and a
    // key.
    if (item && ZPZephrinObjectManager::getPackageKeyAndTypeForBaseResourceID(item->getBaseResourceID(), type, key) &&
        !type.empty() && !key.empty())
        return item;
    tcm::report(tcm::kPrefix + caseName + ": ZPItem is not an item; the factory item is shown.");
    return nullptr;
}

void KaloTestCaseManager::showItemOnFiringScreen(const std::shared_ptr<ZPItem>& item)
{
    // Set before the install starts, so the item is in place when the callback shows the screen.
    // The screen shares ownership, which keeps the item after this call returns. The item must not
    // be null.
    GunFiringScreen::screen()->testItem = item;
    // The resolution follows from the current screen size, and the dependencies are then asked for
    // at that same resolution.
    const float ppm = item->getPPMWithViewportSize(ZPOpenGLManager::sharedManager()->getScreenSize());
    std::vector<ZPPackageDependency> dependencies = item->getDependenciesAtPPM(ppm);
    ZPPackageDependencyInstaller::verifyOrInstallDependencyList(
        dependencies, true, false,
        [](const json&) { GunFiringScreen::screen()->showWithTransition(ZPTransitionType::None); },
        [](const json&, const std::string&) {});
}

void KaloTestCaseManager::testCaseTestGun(const json& debugData)
{
    if (!discardInstalledPackage(debugData, "testCaseTestGun", false))
        return;
    applyDebugDisplaySettings(debugData);
    const std::string gunKey = tcm::textOf(debugData, KaloKeys::CurrentItem);
    // Ends without a message when the lookup finds nothing. The files are already discarded and
    // the display settings already applied.
    if (!GunCardLookup::forOwnedCard(gunKey))
        return;
    GunFiringScreen* firing = GunFiringScreen::screen();
    firing->gunKey = gunKey;
    firing->testCaseData = debugData;
    // An item in the debug data wins over the plain factory gun, but gunKey stays "CurrentItem"
    // either way.
    std::shared_ptr<ZPItem> item = debugItemOf(debugData, "testCaseTestGun");
    if (!item)
        item = tcm::factoryItem(gunKey);
    showItemOnFiringScreen(item);
}

void KaloTestCaseManager::testCaseTestAttachmentWithGun(const json& debugData)
{
    const std::string caseName = "testCaseTestAttachmentWithGun";
    std::string gunKey;
    std::string attachmentID;
    std::string mountName;
    // Checked before the discard, so incomplete debug data removes nothing.
    if (!tcm::textMember(debugData, "AttachmentBaseItem", gunKey) ||
        !tcm::textMember(debugData, "CurrentGUID", attachmentID) ||
        !tcm::textMember(debugData, "AttachmentMountName", mountName)) {
        tcm::missingInformation(caseName);
        return;
    }
    if (!discardInstalledPackage(debugData, caseName, false))
        return;
    applyDebugDisplaySettings(debugData);
    // The lookup is for the gun from "AttachmentBaseItem". The package discarded above is the one
    // named by "CurrentItem".
    if (!GunCardLookup::forOwnedCard(gunKey))
        return;
    GunFiringScreen* firing = GunFiringScreen::screen();
    firing->gunKey = gunKey;
    std::string type;
    std::string key;
    // The attachment's key is taken from its resource ID in "CurrentGUID", not from "CurrentItem".
    ZPZephrinObjectManager::getPackageKeyAndTypeForBaseResourceID(attachmentID, type, key);
    firing->testMountName = mountName;
    firing->testCaseData = debugData;
    firing->testAttachmentKey = key;
    std::shared_ptr<ZPItem> item = debugItemOf(debugData, caseName);
    // Only the fallback gun gets the attachment hung on it here. An item from the debug data is
    // shown just as it came.
    if (!item)
        item = createGunWithAttachment(attachmentID, mountName, tcm::factoryItem(gunKey), 0.5f);
    if (item)
        showItemOnFiringScreen(item);
}

std::shared_ptr<ZPItem> KaloTestCaseManager::createGunWithAttachment(const std::string& attachmentID,
                                                                     const std::string& mountName,
                                                                     const std::shared_ptr<ZPItem>& gunItem,
                                                                     float percent)
{
    if (!gunItem)
        return nullptr;
    // Works on a new item made from the flattened gun, so the attachment is not added to the
    // caller's gunItem.
    auto gun = std::make_shared<ZPItem>(gunItem->flatten(true), nullptr);
    std::string type;
    std::string key;
    ZPZephrinObjectManager::getPackageKeyAndTypeForBaseResourceID(attachmentID, type, key);
    auto attachment = std::make_shared<ZPItem>(type, key);
    auto move = std::make_shared<ZPModification>(json());
    // The attachment's place is described by a Move modification on its "Attach" node, which names
    // the mount on the gun and the position along it.
    move->modType = ZPItemModificationType::Move;
    move->nodeName = "Attach";
    move->baseResourceID = attachmentID;
    move->mountNodeName = mountName;
    move->positionPercent = percent;
    // Added before the attachment is hung, so the gun receives an attachment that already knows
    // its mount.
    attachment->addMod(move);
    gun->addExternalAttachment(attachment);
    return gun;
}

// ---- crates ----

std::string KaloTestCaseManager::debugRewardPath()
{
    return zhost::HostPaths::home() + "/" + ZPProduct::DebugFolder + "/BundleOverride/debug_reward.json";
}

json KaloTestCaseManager::defaultDebugReward(const std::string& crate)
{
    // json::parse throws on bad syntax, so a slip while editing this text shows up as an exception
    // when the built-in reward is first needed.
    json reward = json::parse(R"({
        "goldCoins": 10, "totalGoldCoins": 100, "totalRubies": 50, "message": "This is a debug crate.",
        "KaloGun": {"93R": 0, "AK-47": 40}, "KaloAttachment": {"ATPIAL": 0, "Bipod": 30},
        "KaloPattern": {"Ants": 0, "Beard": 20}, "KaloCollectableAvatars": {"C4": 0, "Hydra": 20},
        "newStickers": {"Mascot1-Five": 1, "Hazard-Bio": 1},
        "KaloSticker": ["Bandages-BigBoy", "GunShow1-G18", "Hazard-Bio", "Mascot1-Five"],
        "KaloCollectableCards": ["Base2021_Awards_LCR", "Base2021_Tier1_22A", "Base2021_Tier2_Ameli",
                                 "Base2021_Tier3_93R", "Base2021_Tier4_ACR", "Base2021_Tier5_AK-47"]})");
    reward["crate"] = crate;
    return reward;
}

json KaloTestCaseManager::debugRewardFor(const json& debugData)
{
    const std::string crate = tcm::textOf(debugData, KaloKeys::CurrentItem);
    const std::string path = debugRewardPath();
    // A broken or missing file is the author's to fix; the crate still shows the built-in reward.
    auto fallback = [&crate, &path](const std::string& why) {
        // The reason is a phrase that follows the path, as in "debug_reward.json is not JSON; the
        // built-in debug reward is used."
        ZPLogMessage("KaloTestCaseManager testCaseTestCrate: " + path + " " + why + "; the built-in debug reward is used.");
        return defaultDebugReward(crate);
    };
    std::error_code sizeError;
    // With the error code a missing file does not throw; it falls through to the open below, which
    // reports it.
    const std::uintmax_t size = std::filesystem::file_size(path, sizeError);
    // A failed call returns the largest possible number, so without the error test a missing file
    // would be reported as too large. A file of exactly 1048576 bytes is still read; one byte more
    // is not.
    if (!sizeError && size > tcm::kMaxDebugRewardBytes)
        return fallback("is larger than " + std::to_string(tcm::kMaxDebugRewardBytes) + " bytes");
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return fallback("is missing or cannot be read");
    std::stringstream text;
    text << in.rdbuf();
    if (in.bad())
        return fallback("is missing or cannot be read");
    json value = ZPJSON::parseOutside(text.str());
    // Tested first, because a discarded value is neither empty nor an object and would otherwise
    // be logged with the wrong reason.
    if (value.is_discarded())
        return fallback("is not JSON");
    // A file holding {}, [] or null selects the built-in reward without a log line.
    if (tcm::isEmptyValue(value))
        return defaultDebugReward(crate);
    // Also protects the write below: setting a named member on an array or a number would throw.
    if (!value.is_object())
        return fallback("does not hold an object");
    // Replaces any "crate" in the file, so one file serves whichever crate is being tested.
    value["crate"] = crate;
    return value;
}

void KaloTestCaseManager::testCaseTestCrate(const json& debugData)
{
    if (!discardInstalledPackage(debugData, "testCaseTestCrate", true))
        return;
    auto reward = std::make_shared<KaloReward>(debugRewardFor(debugData));
    // A reward of currency alone has its own screen, opened directly without a slot. The pointer
    // is given away there, so the method has to return at once.
    if (reward->isCurrencyOnly()) {
        CurrencyReceivedScreen::showScreenForReward(std::move(reward));
        return;
    }
    // Rewards with items go through the slot, which also passes the debug data on.
    if (links().showRewardsReceived)
        links().showRewardsReceived(reward, debugData);
    else
        tcm::linkMissing("the rewards screen");
}
