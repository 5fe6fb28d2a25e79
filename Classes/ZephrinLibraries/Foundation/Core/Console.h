#pragma once

#include <sys/types.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Foundation/Core/Ref.h"

namespace zcore {

class Scheduler;

// A line-oriented TCP command server for inspecting and steering a running engine.
//
// Building one registers the command table and nothing more: no socket, no thread. It
// serves only after listenOnTCP or listenOnFileDescriptor, and listenOnTCP binds to the
// loopback address unless told otherwise, because the commands can end the app, inject
// touches and write files. Uploads land only in the "console-uploads/" folder inside the
// writable folder, at most 1 MiB each. Release builds never serve (Foundation/ZPBuild.h).
//
// Commands run on the console's own thread; whatever touches engine state is handed to
// the main thread (the scheduler's queue, or the host's main queue for what must run
// while the director is paused or stopped).
class Console : public Ref {
public:
    // The folder inside the writable folder that uploads go to.
    static constexpr const char* kUploadFolderName = "console-uploads/";
    // Where listenOnTCP binds until setBindAddress says otherwise.
    static constexpr const char* kDefaultBindAddress = "127.0.0.1";

    class Command {
    public:
        // Given the client socket and the argument text.
        using Callback = std::function<void(int fd, const std::string& args)>;

        Command() = default;
        Command(const std::string& name, const std::string& help);
        Command(const std::string& name, const std::string& help, const Callback& callback);
        Command(const Command& other) = default;
        Command& operator=(const Command& other) = default;
        Command(Command&& other) = default;
        Command& operator=(Command&& other) = default;
        ~Command() = default;

        void addCallback(const Callback& callback);
        // Inserts, or replaces the sub-command of the same name.
        void addSubCommand(const Command& subCommand);
        const Command* getSubCommand(const std::string& subCommandName) const;
        void delSubCommand(const std::string& subCommandName);

        // The help line, then the list of sub-commands.
        void commandHelp(int fd, const std::string& args);
        // "help" and "-h" give the help; a first word naming a sub-command runs it;
        // otherwise the command's own callback runs. Both get the whole argument text.
        void commandGeneric(int fd, const std::string& args);

        const std::string& getName() const { return _name; }
        const std::string& getHelp() const { return _help; }
        const std::map<std::string, Command>& getSubCommands() const { return _subCommands; }

    private:
        std::string _name;
        std::string _help;
        Callback _callback;
        std::map<std::string, Command> _subCommands;
    };

    // Text and socket helpers shared by the commands.
    class Utility {
    public:
        // In place; white space as the C library classifies it.
        static std::string& ltrim(std::string& s);
        static std::string& rtrim(std::string& s);
        static std::string& trim(std::string& s);

        // Fields between delimiters: adjacent delimiters give an empty field, a trailing
        // delimiter none, an empty text no fields at all.
        static std::vector<std::string>& split(const std::string& s, char delim, std::vector<std::string>& elems);
        static std::vector<std::string> split(const std::string& s, char delim);

        // The whole text is one float, with no leading white space and nothing left over.
        static bool isFloat(const std::string& myString);

        // Sends in pieces of at most 512 bytes and returns the sum of the send results. A
        // buffer that is exactly the prompt is refused (0, a note on standard error).
        static ssize_t sendToConsole(int fd, const void* buffer, size_t length, int flags = 0);
        // Formats at most 16,385 characters and sends them with sendToConsole.
        static ssize_t mydprintf(int sock, const char* format, ...) __attribute__((format(printf, 2, 3)));
        static void sendPrompt(int fd);

        // The prompt is process-wide and not guarded: set it before serving.
        static void setPrompt(const std::string& prompt);
        static const std::string& getPrompt();

    private:
        static std::string _prompt;
    };

    Console();
    ~Console() override;

    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    // Inserts or replaces the whole entry, sub-commands included.
    void addCommand(const Command& cmd);
    // Nothing when there is no such command.
    void addSubCommand(const std::string& cmdName, const Command& subCmd);
    void addSubCommand(Command& cmd, const Command& subCmd);
    // The entry in the table, or null. Change the table from one thread only (the service
    // thread works on copies of the entries).
    Command* getCommand(const std::string& cmdName);
    const Command* getSubCommand(const std::string& cmdName, const std::string& subCmdName);
    const Command* getSubCommand(const Command& cmd, const std::string& subCmdName);
    void delCommand(const std::string& cmdName);
    void delSubCommand(const std::string& cmdName, const std::string& subCmdName);
    void delSubCommand(Command& cmd, const std::string& subCmdName);

    // The numeric IPv4 or IPv6 address listenOnTCP binds to. An empty text restores the
    // loopback default; listening on every address needs "0.0.0.0" or "::" said outright.
    void setBindAddress(const std::string& address);
    const std::string& getBindAddress() const { return _bindAddress; }
    bool isIpv6Server() const { return _isIpv6Server; }

    // Queues the text for the clients while debug forwarding is on (a client's
    // "debugmsg on"); otherwise drops it. Any thread.
    void log(const char* buf);
    // The log forwarder, installed by the constructor: hands the line to every live console
    // (in the app, the director's one).
    static void forwardLog(const char* line);

    // Binds, listens and starts the service thread; false (with a note on standard error
    // or in the log) when it cannot.
    bool listenOnTCP(int port);
    // Serves on a socket that is already listening, which the console then owns; false
    // while it is serving already (the socket then stays the caller's). Call from the main
    // thread: the scheduler and the upload folder are taken from the engine here.
    bool listenOnFileDescriptor(int fd);
    // Ends the service thread and waits for it; every client and the listening socket are
    // closed. Call from the main thread.
    void stop();

    bool isRunning() const { return _running.load(); }
    bool isDebugForwarding() const { return _sendDebugStrings.load(); }
    // The bound port and numeric address of the listening socket; 0 and "" when not listening.
    int getListeningPort() const;
    std::string getListeningAddress() const;
    // The folder uploads go to, fixed when listening starts; "" before.
    std::string getUploadFolder() const;

private:
    struct Shared;

    void loop();
    void acceptClient();
    void dropClient(int fd);
    bool isClient(int fd) const;

    // One command from the client; false when the client is to be dropped.
    bool parseCommand(int fd);
    // Up to maxBytes one at a time, stopping at a line feed (which stays in the buffer).
    // Returns the bytes before the line feed, 0 at the end of the stream, -1 on error.
    ssize_t readBytes(int fd, char* buffer, size_t maxBytes, bool* more);
    // Up to maxLength bytes, stopping after a line feed, which stays; -1 on error.
    ssize_t readline(int fd, char* buffer, size_t maxLength);
    // One byte: 1, 0 at the end of the stream, -1 on error or when the console stops.
    ssize_t receiveByte(int fd, char* byte);
    // Reads and forgets the rest of the line.
    void skipLine(int fd);

    void createCommandTable();
    void commandAllocator(int fd, const std::string& args);
    void commandConfig(int fd, const std::string& args);
    void commandDebugMsg(int fd, const std::string& args);
    void commandDebugMsgSubCommandOnOff(int fd, const std::string& args);
    void commandDirectorSubCommandPause(int fd, const std::string& args);
    void commandDirectorSubCommandResume(int fd, const std::string& args);
    void commandDirectorSubCommandStop(int fd, const std::string& args);
    void commandDirectorSubCommandStart(int fd, const std::string& args);
    void commandDirectorSubCommandEnd(int fd, const std::string& args);
    void commandExit(int fd, const std::string& args);
    void commandFileUtils(int fd, const std::string& args);
    void commandFileUtilsSubCommandFlush(int fd, const std::string& args);
    void commandHelp(int fd, const std::string& args);
    void commandResolution(int fd, const std::string& args);
    void commandResolutionSubCommandEmpty(int fd, const std::string& args);
    void commandTouchSubCommandTap(int fd, const std::string& args);
    void commandTouchSubCommandSwipe(int fd, const std::string& args);
    void commandUpload(int fd);
    void commandVersion(int fd, const std::string& args);

    // The scheduler's queue: runs at the end of the next scheduler pass.
    void performInMainThread(std::function<void()> function);
    // The host's main queue: runs even while the director is paused or stopped.
    static void postToMainQueue(std::function<void()> function);
    // The next touch identifier, from the C generator seeded with the time.
    intptr_t newTouchId();

    std::atomic<int> _listenfd{-1};
    std::thread _thread;
    std::atomic<bool> _running{false};
    std::atomic<bool> _endThread{false};
    bool _isIpv6Server = false;

    mutable std::mutex _commandsMutex;  // the table may change while the service thread reads it
    std::map<std::string, Command> _commands;

    std::atomic<bool> _sendDebugStrings{false};
    std::mutex _DebugStringsMutex;
    std::vector<std::string> _DebugStrings;

    intptr_t _touchId = 0;
    std::string _bindAddress = kDefaultBindAddress;
    std::string _uploadFolder;  // fixed on the main thread before the service thread starts

    // The clients, shared with the functions queued to the main thread so that a late reply
    // never goes to a closed (and perhaps reused) descriptor or to a deleted console.
    std::shared_ptr<Shared> _shared;
    Scheduler* _scheduler = nullptr;  // retained while listening
};

}  // namespace zcore
