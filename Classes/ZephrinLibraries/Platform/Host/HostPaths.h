#pragma once

#include <string>

namespace zhost {

// Where the phone's folders live on this host. Every folder is returned without a trailing
// "/". The writable ones are made on first use, each missing component with mode 0700, so
// another user of the machine never sees the app's data; a folder that cannot be made is
// still returned, and the first write into it fails.
class HostPaths {
public:
    // The app's bundle identifier (the phone's Info.plist value).
    static constexpr const char* kBundleIdentifier = "com.kalovex.game";
    // The app-group identifier shared with the sticker extension.
    static constexpr const char* kAppGroupIdentifier = "group.com.kalovex.game";
    // The lower-case bundle identifier and ".": a store product identifier is this plus a
    // base key (ZPProduct::iAPPrefix).
    static const std::string& storeProductPrefix();

    // $KALOVEX_HOME, else $XDG_DATA_HOME/kalovex, else ~/.local/share/kalovex.
    static std::string home();
    // The read-only resources: $KALOVEX_BUNDLE, else "Resources" beside the program, else
    // "Resources" of the source tree this library was built from. Never created.
    static std::string bundle();

    // HOME/Documents: backed up on the phone; the writable path.
    static std::string documents();
    // HOME/Library/<bundle id>/Assets: not backed up (packages, previews).
    static std::string assets();
    // HOME/Library/Caches.
    static std::string caches();
    // HOME/Logs: logs, crash files, the journal.
    static std::string logs();
    // HOME/Keychain: the keychain file.
    static std::string keychain();
    // HOME/Outbox: mail the host could not hand to a mail program.
    static std::string outbox();
    // $KALOVEX_APP_GROUP_DIR, else $XDG_DATA_HOME/<group id>, else
    // ~/.local/share/<group id>.
    static std::string appGroup();

    // Makes the folder and its missing parents, each new one with mode 0700; folders that
    // already exist keep their mode. True when the path is a directory afterwards.
    static bool makePrivateFolder(const std::string& path);
};

}  // namespace zhost
