#pragma once

// The phone's platform interfaces as the neutral engine code sees them, and the process-wide
// registry that hands out their Linux implementations. Tests replace any of them with
// recording fakes through installForTest().

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace zhost {

// ---------------------------------------------------------------------------------------
// Alerts

// A modal alert with an optional title, an optional message and the single button "OK".
// show() returns at once; it never waits for the user.
struct IMessageBox {
    virtual ~IMessageBox() = default;
    virtual void show(const std::optional<std::string>& title, const std::optional<std::string>& message) = 0;
};

// ---------------------------------------------------------------------------------------
// Device facts

enum InterfaceIdiom : int {
    kIdiomPhone = 0,
    kIdiomTablet = 1,
};

enum InterfaceOrientation : int {
    kOrientationUnknown = 0,
    kOrientationPortrait = 1,
    kOrientationPortraitUpsideDown = 2,
    kOrientationLandscapeRight = 3,
    kOrientationLandscapeLeft = 4,
};

// The device, its main screen and the idle timer.
struct IDeviceInfo {
    virtual ~IDeviceInfo() = default;
    // The main screen's scale; empty when the screen does not answer.
    virtual std::optional<double> screenScale() const = 0;
    // The interface idiom (InterfaceIdiom, or another value); empty when not available.
    virtual std::optional<int> interfaceIdiom() const = 0;
    // The device model text: "iPhone", "iPad", ...
    virtual std::string model() const = 0;
    // The interface orientation (InterfaceOrientation).
    virtual int interfaceOrientation() const = 0;
    // Keeps the screen from dimming while set (the idle timer is disabled).
    virtual void setKeepScreenOn(bool on) = 0;
    virtual bool keepScreenOn() const = 0;
};

// ---------------------------------------------------------------------------------------
// Vibration and system sounds

struct IVibrator {
    virtual ~IVibrator() = default;
    // Plays a system sound by its id.
    virtual void playSystemSound(std::uint32_t soundId) = 0;
    // Plays a system sound as an alert, which vibrates where the device can.
    virtual void playAlertSound(std::uint32_t soundId) = 0;
};

// Sound ids the engine uses.
constexpr std::uint32_t kSystemSoundVibrate = 4095;
constexpr std::uint32_t kSystemSoundPhoneVibrate = 1352;

// ---------------------------------------------------------------------------------------
// Motion

// One accelerometer sample: acceleration in units of gravity, time stamp in seconds.
struct MotionSample {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double timestamp = 0.0;
};

// The accelerometer. Samples arrive on the main thread.
struct IMotion {
    using Handler = std::function<void(const MotionSample&)>;
    virtual ~IMotion() = default;
    // Starts delivering samples every `interval` seconds; replaces an earlier handler.
    virtual void start(double interval, Handler handler) = 0;
    virtual void stop() = 0;
    virtual void setInterval(double interval) = 0;
};

// ---------------------------------------------------------------------------------------
// Journal

// A record of every observable platform side effect, as JSON objects {"event": ..., ...}.
struct IJournal {
    virtual ~IJournal() = default;
    virtual void append(const nlohmann::json& record) = 0;
    // The records kept so far, oldest first.
    virtual std::vector<nlohmann::json> records() const = 0;
    // How many records were ever appended, also those no longer kept. The first record
    // appended is number 0, so this is the number the next one takes.
    virtual std::uint64_t written() const = 0;
    // The kept records numbered `from` on, oldest first (those dropped before it are gone);
    // `next` gets the number the next record will take. A reader that keeps `next` looks at
    // each record once instead of copying the whole journal again.
    virtual std::vector<nlohmann::json> recordsSince(std::uint64_t from, std::uint64_t& next) const = 0;
};

// ---------------------------------------------------------------------------------------
// Keychain

// Small secret items by key under one service. Values are bytes and are never logged.
// Every write reports whether it reached durable storage.
struct IKeychain {
    virtual ~IKeychain() = default;
    // The item's value; empty when there is no such item or the store cannot be read.
    virtual std::optional<std::string> get(const std::string& key) = 0;
    // Stores the value under the key, replacing an earlier one; false when it was not stored.
    virtual bool set(const std::string& key, const std::string& bytes) = 0;
    // Removes the item; true when the store holds no such item afterwards.
    virtual bool erase(const std::string& key) = 0;
};

// ---------------------------------------------------------------------------------------
// Links

// Hands links to the system: the web browser, the mail program, or the app itself for its
// own scheme.
struct IUrlOpener {
    virtual ~IUrlOpener() = default;
    // True when the link was handed on (opened, or routed to the app).
    virtual bool openURL(const std::string& url) = 0;
    // Whether openURL would take the link.
    virtual bool canOpenURL(const std::string& url) = 0;
};

// ---------------------------------------------------------------------------------------
// Mail composer

struct MailMessage {
    std::string recipient;
    std::string subject;
    std::string body;            // plain text
    std::string attachmentPath;  // "" = no attachment
};

struct IMailComposer {
    virtual ~IMailComposer() = default;
    // Whether a mail account is set up to send with.
    virtual bool canSendMail() = 0;
    // Opens the composer with the message; false when nothing was shown.
    virtual bool compose(const MailMessage& message) = 0;
};

// ---------------------------------------------------------------------------------------
// Share sheet

struct ShareRequest {
    std::string text;
    std::string imagePath;  // "" = no image
    std::string url;        // "" = no link
};

struct IShareSheet {
    virtual ~IShareSheet() = default;
    // Offers the items to the user; the outcome is not reported.
    virtual void share(const ShareRequest& request) = 0;
};

// ---------------------------------------------------------------------------------------
// Local notifications

struct LocalNotification {
    std::string identifier;
    std::string title;
    std::string body;
    std::string imagePath;  // "" = no image
    double fireTime = 0.0;  // seconds since 1970-01-01 UTC
};

struct ScheduleResult {
    enum class Status {
        Scheduled,
        Passed,  // the time has already come; dropped, not scheduled
        Failed,  // not added; error says why
    };
    Status status = Status::Failed;
    std::string error;
};

// The notification centre: pending requests by identifier, and those already delivered.
struct ILocalNotifications {
    virtual ~ILocalNotifications() = default;
    // Adds the request, replacing a pending one with the same identifier.
    virtual ScheduleResult schedule(const LocalNotification& notification) = 0;
    virtual void removeAllDelivered() = 0;
    virtual void removeAllPending() = 0;
    // Pending requests, soonest first; delivered ones, oldest first.
    virtual std::vector<LocalNotification> pending() const = 0;
    virtual std::vector<LocalNotification> delivered() const = 0;
    // Moves every pending request whose time is at or before wallNow (seconds since the
    // epoch) to the delivered list and returns them, soonest first.
    virtual std::vector<LocalNotification> deliverDue(double wallNow) = 0;
};

// ---------------------------------------------------------------------------------------
// Store

// One product as the store describes it.
struct StoreProduct {
    std::string identifier;    // the full store identifier ("com.kalovex.game.coins100")
    std::string price;         // a non-negative decimal text ("0.99")
    std::string currencyCode;  // "USD"; "" = the user's own currency
    std::string title;
    std::string description;
};

// The answer to one product request.
struct ProductsResponse {
    std::vector<StoreProduct> products;
    std::vector<std::string> invalidIdentifiers;
    // Set when the request failed; products and invalid identifiers are then empty.
    std::optional<std::string> error;
};

// A payment's state as the store reports it.
enum StoreTransactionState : int {
    kTransactionPurchasing = 0,
    kTransactionPurchased = 1,
    kTransactionFailed = 2,
    kTransactionCancelled = 3,
    kTransactionRestored = 4,  // an earlier purchase given back by a restore; no payment of this run
};

using PaymentId = std::uint64_t;  // 0 = no payment

struct TransactionUpdate {
    PaymentId payment = 0;
    std::string productIdentifier;
    int state = kTransactionPurchasing;  // a StoreTransactionState, or another number the store sends
    std::string error;                   // for kTransactionFailed
    // For kTransactionPurchased: the store's signed receipt of the purchase, which the game's
    // server checks before it grants anything ("" when the store signs none).
    std::string receipt;
};

// The app store: product details, payments with their outcome, and the restore of earlier
// purchases. Every answer arrives on the main queue (HostRunLoop::main()), never inside the call.
struct IStore {
    virtual ~IStore() = default;
    // Whether the device may pay at this moment.
    virtual bool canMakePayments() = 0;
    // Asks for the details of the products with these identifiers; done runs once.
    virtual void requestProducts(const std::set<std::string>& identifiers,
                                 std::function<void(const ProductsResponse&)> done) = 0;
    // Submits a payment for the product; its states go to the transaction observer.
    // 0 when no payment could be made.
    virtual PaymentId addPayment(const std::string& productIdentifier) = 0;
    // Hears every transaction update; an empty function stops listening.
    virtual void setTransactionObserver(std::function<void(const TransactionUpdate&)> observer) = 0;
    // Reports the earlier purchases to the observer as kTransactionRestored.
    virtual void restoreCompletedTransactions() = 0;
};

// ---------------------------------------------------------------------------------------
// Torch

// The camera torch and the capture pipeline it needs while it is used.
struct ITorch {
    virtual ~ITorch() = default;
    // Whether the camera has a torch and a flash, and the torch switches both on and off.
    virtual bool supportsTorch() const = 0;
    // Starts the capture pipeline; false when it cannot run.
    virtual bool start() = 0;
    // On at a level from 0 (exclusive) to 1, or off.
    virtual void setTorch(bool on, float level) = 0;
    // Lets the pipeline go.
    virtual void stop() = 0;
};

// ---------------------------------------------------------------------------------------
// Registry

// Every member may be left out: installForTest({.torch = fake}) replaces only the torch.
struct Services {
    std::shared_ptr<IJournal> journal{};
    std::shared_ptr<IMessageBox> messageBox{};
    std::shared_ptr<IDeviceInfo> deviceInfo{};
    std::shared_ptr<IVibrator> vibrator{};
    std::shared_ptr<IMotion> motion{};
    std::shared_ptr<IKeychain> keychain{};
    std::shared_ptr<IUrlOpener> urlOpener{};
    std::shared_ptr<IMailComposer> mailComposer{};
    std::shared_ptr<IShareSheet> shareSheet{};
    std::shared_ptr<ILocalNotifications> localNotifications{};
    std::shared_ptr<IStore> store{};
    std::shared_ptr<ITorch> torch{};
};

// The process-wide services; the Linux implementations are created on first use.
Services& services();

// Replaces every service that `replacements` sets; the others stay as they are. Meant to
// run before any engine singleton has taken a service; holders of an earlier one keep it.
void install(Services&& replacements);
// The same, named for what tests do with it.
void installForTest(Services&& replacements);

// ---------------------------------------------------------------------------------------
// Linux implementations

// What the Linux device reports; there is no real screen scale, idiom or sensor to ask.
struct DeviceFacts {
    double screenScale = 1.0;
    int interfaceIdiom = kIdiomPhone;
    std::string model = "Linux";
    int interfaceOrientation = kOrientationPortrait;
};

// Keeps records in memory (the newest `kJournalMemoryLimit`) and, when a file path is
// given, appends each as one JSON line to that file.
constexpr std::size_t kJournalMemoryLimit = 10000;
std::shared_ptr<IJournal> makeLinuxJournal(const std::string& filePath = {});
// Logs "ALERT <title>: <message>" and journals {"event": "alert", ...}; with showDialogs it
// also shows the alert in a desktop dialog, one at a time on a helper thread (the dialog
// blocks until answered; the call returns at once).
std::shared_ptr<IMessageBox> makeLinuxMessageBox(bool showDialogs = false);
std::shared_ptr<IDeviceInfo> makeLinuxDeviceInfo(DeviceFacts facts = {});
// Journals {"event": "vibrate", ...}; the machine has nothing to vibrate.
std::shared_ptr<IVibrator> makeLinuxVibrator();
// No sensor: while started it delivers the reading set below every interval, on the main
// loop; before any reading is set it delivers nothing.
std::shared_ptr<IMotion> makeLinuxMotion();
// What the Linux accelerometer reads from now on (in g; a script's "tilt" line).
void setAccelerometerReading(double x, double y, double z);
// Back to no reading (the start of a run).
void clearAccelerometerReading();
// The 0600 file HOME/Keychain/items.json (HostKeychain.h); the folder is resolved at first use.
std::shared_ptr<IKeychain> makeLinuxKeychain();
// Items in memory only, for tests.
std::shared_ptr<IKeychain> makeMemoryKeychain();
// HostShell.h: allow-listed links through xdg-open (journal only when headless), the app's
// own scheme routed in-process, the .eml outbox with --mail=outbox, the share journal.
class HostShell;
std::shared_ptr<HostShell> makeLinuxShell();
// HostLocalNotifications.h: the file HOME/Library/notifications.json, on the host clock.
std::shared_ptr<ILocalNotifications> makeLinuxLocalNotifications();
// HostStore.h: the store of a device that cannot make purchases; HostStore::configure
// installs the store file's store where a run may use one.
std::shared_ptr<IStore> makeUnavailableStore();
// HostDevice.cpp: the torch recorder, journalling {"event": "torch", "on", "level"} and
// {"event": "torch.session", "running"}. Without a torch (the default; --torch gives one)
// it reports that there is none, will not start and records nothing.
std::shared_ptr<ITorch> makeLinuxTorch(bool present);

}  // namespace zhost
