#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Host/HostServices.h"

namespace zhost {

// Starts a program with exactly these arguments (argv[0] looked up on PATH), with no shell
// in between, and does not wait for it; true when it started.
using ProgramLauncher = std::function<bool(const std::vector<std::string>& argv)>;
bool spawnProgram(const std::vector<std::string>& argv);

// Writes the bytes to path through a new temporary file beside it: write, fsync, rename,
// then fsync of the folder, so readers see the old file or the new one, never a part. The file gets `mode`.
// On failure the old file is untouched and error (when given) says why.
bool writeFileAtomically(const std::string& path, const std::string& bytes, unsigned mode = 0600,
                         std::string* error = nullptr);

// How the shell treats a link.
enum class UrlRoute {
    Refused,   // not a scheme we hand on, or not a well-formed link
    External,  // http, https or mailto: the browser or the mail program
    App,       // the app's own scheme, handled in this process
};

// The shell's side of the platform: links, the mail composer and the share sheet.
//
// Links: only http, https and mailto leave the process, and only when the app runs
// interactively; they go to `xdg-open` as one argument, never through a shell. Links of
// the app's own scheme ("kalovex") are handed to the app on the main loop. Anything else is
// refused. A mailto link goes on with its recipients, subject and body only. Every link is
// journalled {"event": "openURL", "url", "route"}, the url without its query and fragment
// (a refused link without the url).
//
// Mail: sent only when the outbox is on (--mail=outbox); each message becomes one RFC 5322
// file (CRLF line ends, base64 bodies) in HOME/Outbox and a journal record
// {"event": "mail", ...}. A recipient with control characters is refused, so no text of the
// message can add header lines; an attachment that cannot be read is left out. A mail not
// sent is journalled as {"event": "mail.refused", "reason": "cannot send mail" | "recipient"
// | "not written"}.
//
// Share: a journal record {"event": "share", "text", "image", "url"} (null for the items
// left out); interactively the text and link also go to the clipboard.
class HostShell final : public IUrlOpener, public IMailComposer, public IShareSheet {
public:
    static constexpr const char* kAppScheme = "kalovex";

    struct Config {
        // Whether links may start a program; unset: only while the application runs
        // interactively (not --headless).
        std::optional<bool> interactive;
        // Whether mail goes to the outbox; unset: the --mail=outbox option.
        std::optional<bool> mailOutbox;
        // Where outgoing mail is written; "" = HOME/Outbox.
        std::string outboxFolder;
        // Starts programs; unset: spawnProgram.
        ProgramLauncher launcher;
    };

    // Receives links of the app's own scheme, on the main loop.
    using AppUrlHandler = std::function<void(const std::string& url)>;

    HostShell();
    explicit HostShell(Config config);

    // Where a link would go; also checks that it is well formed and free of characters a
    // link never needs and a shell would act on.
    static UrlRoute route(const std::string& url);

    // Replaces the receiver of app-scheme links; without one they go to the application
    // delegate's openURL.
    void setAppUrlHandler(AppUrlHandler handler);

    bool openURL(const std::string& url) override;
    bool canOpenURL(const std::string& url) override;

    bool canSendMail() override;
    bool compose(const MailMessage& message) override;

    void share(const ShareRequest& request) override;

private:
    bool isInteractive() const;
    bool isOutboxOn() const;

    Config config_;
    mutable std::mutex mutex_;
    AppUrlHandler appUrlHandler_;
};

}  // namespace zhost
