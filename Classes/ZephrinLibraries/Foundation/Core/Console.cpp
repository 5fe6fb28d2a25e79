#include "Foundation/Core/Console.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sstream>
#include <system_error>
#include <unordered_map>

#include "Foundation/Core/Base64.h"
#include "Foundation/Core/Configuration.h"
#include "Foundation/Core/Director.h"
#include "Foundation/Core/FileUtils.h"
#include "Foundation/Core/Scheduler.h"
#include "Foundation/Core/ZCLog.h"
#include "Foundation/Core/ZCUtils.h"
#include "Foundation/ZPBuild.h"
#include "Foundation/HostRunLoop.h"

namespace zcore {

namespace {

constexpr std::size_t kLineBufferSize = 512;
constexpr std::size_t kFirstReadLength = 6;  // enough to recognise "upload"
constexpr std::size_t kSendPieceSize = 512;
constexpr std::size_t kPrintfBufferSize = 16386;
constexpr std::size_t kMaxFileNameLength = 511;
// An upload larger than this is refused and its partial file removed: nothing may fill the disk.
constexpr std::size_t kMaxUploadBytes = std::size_t(1) << 20;
const char* const kUploadTooLarge = "upload: file too large!\n";
constexpr int kWaitMilliseconds = 16;
// A read waiting for the rest of a line wakes this often to see whether the console stops.
constexpr int kReadWakeMilliseconds = 50;
// Each unit of a swipe's longer side is one queued move; a bound keeps a typo (or 3e38)
// from flooding the main thread or looping for ever.
constexpr float kMaxSwipeDistance = 65536.0f;

const char* const kUnknownCommand = "Unknown command. Type 'help' for options\n";
const char* const kTouchInvalidArguments = "touch: invalid arguments.\n";
const char* const kInvalidFileName = "upload: invalid file name!\n";

// Every console alive, for the log forwarder. Never destroyed, so a log line late in
// process exit still finds them.
std::mutex& registryMutex()
{
    static auto* mutex = new std::mutex;
    return *mutex;
}

std::vector<Console*>& registry()
{
    static auto* consoles = new std::vector<Console*>;
    return *consoles;
}

// Reads the file utilities' full-path cache, which has no public reader.
struct FullPathCacheReader : FileUtils {
    static const std::unordered_map<std::string, std::string>& of(const FileUtils& fileUtils)
    {
        return fileUtils.*(&FullPathCacheReader::fullPathCache);
    }
};

// Bytes that never belong in an uploaded file's name.
bool isForbiddenNameByte(char c)
{
    switch (c) {
    case ':': case '/': case '\\': case '?': case '%': case '*': case '<': case '>':
    case '"': case '|': case '\r': case '\n': case '\t': case '\0':
        return true;
    default:
        return false;
    }
}

// The upload folder exists and is a real folder, not a link that could lead elsewhere.
bool ensureFolder(const std::string& folder)
{
    std::string path = folder;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        if (errno != ENOENT || ::mkdir(path.c_str(), 0700) != 0)
            return false;
        if (::lstat(path.c_str(), &info) != 0)
            return false;
    }
    return S_ISDIR(info.st_mode);
}

std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* fmt, ...)
{
    char buffer[kPrintfBufferSize];
    va_list args;
    va_start(args, fmt);
    int length = std::vsnprintf(buffer, sizeof(buffer), fmt, args);
    va_end(args);
    if (length < 0)
        return std::string();
    return std::string(buffer, std::min(static_cast<std::size_t>(length), sizeof(buffer) - 1));
}

GLView* consoleGLView()
{
    return s_SharedDirector ? s_SharedDirector->getOpenGLView() : nullptr;
}

// The platform's calls on the view; null (reported once) when none are registered.
std::shared_ptr<DirectorPlatformHook> consoleViewCalls()
{
    return DirectorPlatformHook::registeredOrReport();
}

// A list of commands: the heading, then every entry with a help text in name order.
void sendHelp(int fd, const std::map<std::string, Console::Command>& commands, const std::string& heading)
{
    if (!heading.empty())
        Console::Utility::sendToConsole(fd, heading.data(), heading.size());
    for (const auto& [name, command] : commands) {
        if (command.getHelp().empty())
            continue;
        std::string line = "\t" + name;
        if (name.size() < 24)
            line.append(3 - name.size() / 8, '\t');
        line += command.getHelp();
        line += '\n';
        Console::Utility::sendToConsole(fd, line.data(), line.size());
    }
}

}  // namespace

// The client list, shared with the replies queued to the main thread: a reply goes out only
// while its client is connected and the console alive, and never blocks the frame.
struct Console::Shared {
    std::mutex mutex;
    std::vector<int> clients;
    bool alive = true;

    void reply(int fd, const std::string& text, bool withPrompt)
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!alive || std::find(clients.begin(), clients.end(), fd) == clients.end())
            return;
        if (!text.empty())
            Utility::sendToConsole(fd, text.data(), text.size(), MSG_DONTWAIT);
        const std::string& prompt = Utility::getPrompt();
        if (withPrompt && !prompt.empty())
            ::send(fd, prompt.data(), prompt.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    }
};

// ---------------------------------------------------------------------------------------
// Command

Console::Command::Command(const std::string& name, const std::string& help) : _name(name), _help(help) {}

Console::Command::Command(const std::string& name, const std::string& help, const Callback& callback)
    : _name(name), _help(help), _callback(callback)
{
}

void Console::Command::addCallback(const Callback& callback)
{
    _callback = callback;
}

void Console::Command::addSubCommand(const Command& subCommand)
{
    _subCommands.insert_or_assign(subCommand._name, subCommand);
}

const Console::Command* Console::Command::getSubCommand(const std::string& subCommandName) const
{
    auto it = _subCommands.find(subCommandName);
    return it == _subCommands.end() ? nullptr : &it->second;
}

void Console::Command::delSubCommand(const std::string& subCommandName)
{
    _subCommands.erase(subCommandName);
}

void Console::Command::commandHelp(int fd, const std::string& /*args*/)
{
    if (!_help.empty())
        Utility::mydprintf(fd, "%s\n", _help.c_str());
    if (!_subCommands.empty())
        sendHelp(fd, _subCommands, "");
}

void Console::Command::commandGeneric(int fd, const std::string& args)
{
    std::string key = args;
    const std::size_t blank = args.find(' ');
    if (blank != std::string::npos && blank != 0)
        key = args.substr(0, blank);

    if (key == "help" || key == "-h") {
        commandHelp(fd, args);
        return;
    }
    auto it = _subCommands.find(key);
    if (it != _subCommands.end()) {
        if (it->second._callback)
            it->second._callback(fd, args);
        return;
    }
    if (_callback)
        _callback(fd, args);
}

// ---------------------------------------------------------------------------------------
// Utility

std::string Console::Utility::_prompt = "> ";

std::string& Console::Utility::ltrim(std::string& s)
{
    auto first = std::find_if(s.begin(), s.end(), [](unsigned char c) { return !std::isspace(c); });
    s.erase(s.begin(), first);
    return s;
}

std::string& Console::Utility::rtrim(std::string& s)
{
    auto last = std::find_if(s.rbegin(), s.rend(), [](unsigned char c) { return !std::isspace(c); });
    s.erase(last.base(), s.end());
    return s;
}

std::string& Console::Utility::trim(std::string& s)
{
    return ltrim(rtrim(s));
}

std::vector<std::string>& Console::Utility::split(const std::string& s, char delim, std::vector<std::string>& elems)
{
    std::size_t start = 0;
    while (start < s.size()) {
        const std::size_t end = s.find(delim, start);
        if (end == std::string::npos) {
            elems.push_back(s.substr(start));
            break;
        }
        elems.push_back(s.substr(start, end - start));
        start = end + 1;
    }
    return elems;
}

std::vector<std::string> Console::Utility::split(const std::string& s, char delim)
{
    std::vector<std::string> elems;
    split(s, delim, elems);
    return elems;
}

bool Console::Utility::isFloat(const std::string& myString)
{
    std::istringstream stream(myString);
    float value = 0.0f;
    stream >> std::noskipws >> value;
    return stream.eof() && !stream.fail();
}

ssize_t Console::Utility::sendToConsole(int fd, const void* buffer, size_t length, int flags)
{
    if (length == _prompt.size() && std::memcmp(buffer, _prompt.data(), length) == 0) {
        std::fprintf(stderr, "bad parameter error: a buffer is the prompt string.\n");
        return 0;
    }
    const char* bytes = static_cast<const char*>(buffer);
    ssize_t total = 0;
    while (length > 0) {
        const std::size_t piece = std::min(length, kSendPieceSize);
        total += ::send(fd, bytes, piece, flags | MSG_NOSIGNAL);
        bytes += piece;
        length -= piece;
    }
    return total;
}

ssize_t Console::Utility::mydprintf(int sock, const char* format, ...)
{
    char buffer[kPrintfBufferSize];
    va_list args;
    va_start(args, format);
    int length = std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    if (length < 0)
        return 0;
    return sendToConsole(sock, buffer, std::min(static_cast<std::size_t>(length), sizeof(buffer) - 1));
}

void Console::Utility::sendPrompt(int fd)
{
    if (!_prompt.empty())
        ::send(fd, _prompt.data(), _prompt.size(), MSG_NOSIGNAL);
}

void Console::Utility::setPrompt(const std::string& prompt)
{
    _prompt = prompt;
}

const std::string& Console::Utility::getPrompt()
{
    return _prompt;
}

// ---------------------------------------------------------------------------------------
// Console

Console::Console() : _shared(std::make_shared<Shared>())
{
    createCommandTable();
    {
        std::lock_guard<std::mutex> lock(registryMutex());
        registry().push_back(this);
    }
    setLogForwarder(&Console::forwardLog);
}

Console::~Console()
{
    {
        std::lock_guard<std::mutex> lock(registryMutex());
        auto& consoles = registry();
        consoles.erase(std::remove(consoles.begin(), consoles.end(), this), consoles.end());
    }
    stop();
    {
        std::lock_guard<std::mutex> lock(_shared->mutex);
        _shared->alive = false;
    }
    if (_scheduler)
        _scheduler->release();
    _scheduler = nullptr;
}

void Console::createCommandTable()
{
    auto bind = [this](void (Console::*action)(int, const std::string&)) {
        return [this, action](int fd, const std::string& args) { (this->*action)(fd, args); };
    };

    addCommand({"allocator", "Display allocator diagnostics for all allocators. Args: [-h | help | ]",
                bind(&Console::commandAllocator)});

    addCommand({"config", "Print the Configuration object. Args: [-h | help | ]", bind(&Console::commandConfig)});

    Command debugmsg{"debugmsg",
                     "Whether or not to forward the debug messages on the console. Args: [-h | help | on | off | ]",
                     bind(&Console::commandDebugMsg)};
    debugmsg.addSubCommand({"on", "enable debug logging", bind(&Console::commandDebugMsgSubCommandOnOff)});
    debugmsg.addSubCommand({"off", "disable debug logging", bind(&Console::commandDebugMsgSubCommandOnOff)});
    addCommand(debugmsg);

    Command director{"director", "director commands, type -h or [director help] to list supported directives"};
    director.addSubCommand({"pause",
                            "pause all scheduled timers, the draw rate will be 4 FPS to reduce CPU consumption",
                            bind(&Console::commandDirectorSubCommandPause)});
    director.addSubCommand({"resume", "resume all scheduled timers", bind(&Console::commandDirectorSubCommandResume)});
    director.addSubCommand(
        {"stop", "Stops the animation. Nothing will be drawn.", bind(&Console::commandDirectorSubCommandStop)});
    director.addSubCommand({"start",
                            "Restart the animation again, Call this function only if [director stop] was called earlier",
                            bind(&Console::commandDirectorSubCommandStart)});
    director.addSubCommand({"end", "exit this app.", bind(&Console::commandDirectorSubCommandEnd)});
    addCommand(director);

    addCommand({"exit", "Close connection to the console. Args: [-h | help | ]", bind(&Console::commandExit)});

    Command fileutils{"fileutils", "Flush or print the FileUtils info. Args: [-h | help | flush | ]",
                      bind(&Console::commandFileUtils)};
    fileutils.addSubCommand(
        {"flush", "Purges the file searching cache.", bind(&Console::commandFileUtilsSubCommandFlush)});
    addCommand(fileutils);

    addCommand({"help", "Print this message. Args: [ ]", bind(&Console::commandHelp)});

    Command resolution{"resolution",
                       "Change or print the window resolution. Args: [-h | help | width height resolution_policy | ]",
                       bind(&Console::commandResolution)};
    resolution.addSubCommand({"", "", bind(&Console::commandResolutionSubCommandEmpty)});
    addCommand(resolution);

    Command touch{"touch", "simulate touch event via console, type -h or [touch help] to list supported directives"};
    touch.addSubCommand({"tap", "touch tap x y: simulate touch tap at (x,y).",
                         bind(&Console::commandTouchSubCommandTap)});
    touch.addSubCommand({"swipe", "touch swipe x1 y1 x2 y2: simulate touch swipe from (x1,y1) to (x2,y2).",
                         bind(&Console::commandTouchSubCommandSwipe)});
    addCommand(touch);

    addCommand({"upload", "upload file. Args: [filename base64_encoded_data]",
                [this](int fd, const std::string&) { commandUpload(fd); }});

    addCommand({"version", "print version string ", bind(&Console::commandVersion)});
}

void Console::addCommand(const Command& cmd)
{
    std::lock_guard<std::mutex> lock(_commandsMutex);
    _commands.insert_or_assign(cmd.getName(), cmd);
}

void Console::addSubCommand(const std::string& cmdName, const Command& subCmd)
{
    std::lock_guard<std::mutex> lock(_commandsMutex);
    auto it = _commands.find(cmdName);
    if (it != _commands.end())
        it->second.addSubCommand(subCmd);
}

void Console::addSubCommand(Command& cmd, const Command& subCmd)
{
    std::lock_guard<std::mutex> lock(_commandsMutex);
    cmd.addSubCommand(subCmd);
}

Console::Command* Console::getCommand(const std::string& cmdName)
{
    std::lock_guard<std::mutex> lock(_commandsMutex);
    auto it = _commands.find(cmdName);
    return it == _commands.end() ? nullptr : &it->second;
}

const Console::Command* Console::getSubCommand(const std::string& cmdName, const std::string& subCmdName)
{
    std::lock_guard<std::mutex> lock(_commandsMutex);
    auto it = _commands.find(cmdName);
    return it == _commands.end() ? nullptr : it->second.getSubCommand(subCmdName);
}

const Console::Command* Console::getSubCommand(const Command& cmd, const std::string& subCmdName)
{
    return cmd.getSubCommand(subCmdName);
}

void Console::delCommand(const std::string& cmdName)
{
    std::lock_guard<std::mutex> lock(_commandsMutex);
    _commands.erase(cmdName);
}

void Console::delSubCommand(const std::string& cmdName, const std::string& subCmdName)
{
    std::lock_guard<std::mutex> lock(_commandsMutex);
    auto it = _commands.find(cmdName);
    if (it != _commands.end())
        it->second.delSubCommand(subCmdName);
}

void Console::delSubCommand(Command& cmd, const std::string& subCmdName)
{
    std::lock_guard<std::mutex> lock(_commandsMutex);
    cmd.delSubCommand(subCmdName);
}

void Console::setBindAddress(const std::string& address)
{
    _bindAddress = address.empty() ? kDefaultBindAddress : address;
}

void Console::log(const char* buf)
{
    if (!buf || !_sendDebugStrings.load())
        return;
    std::lock_guard<std::mutex> lock(_DebugStringsMutex);
    _DebugStrings.emplace_back(buf);
}

void Console::forwardLog(const char* line)
{
    std::lock_guard<std::mutex> lock(registryMutex());
    for (Console* console : registry())
        console->log(line);
}

// ---------------------------------------------------------------------------------------
// Listening and the service loop

bool Console::listenOnTCP(int port)
{
#if !ZP_DEVELOPMENT_BUILD
    (void)port;
    std::fprintf(stderr, "Console: the debug console is not served in release builds\n");
    return false;
#endif
    if (_running.load() || _thread.joinable()) {
        zcore::log("Console already started. 'stop' it before calling 'listen' again");
        return false;
    }

    char portText[16];
    std::snprintf(portText, sizeof(portText), "%d", port);

    // The bind address is resolved as a numeric host, so the socket is bound to exactly it.
    addrinfo hints {};
    hints.ai_flags = AI_PASSIVE | AI_NUMERICHOST | AI_NUMERICSERV;
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* addresses = nullptr;
    const int resolved = ::getaddrinfo(_bindAddress.c_str(), portText, &hints, &addresses);
    if (resolved != 0) {
        std::fprintf(stderr, "net_listen error for %s: %s", portText, ::gai_strerror(resolved));
        return false;
    }

    int listenfd = -1;
    int lastError = EADDRNOTAVAIL;
    for (addrinfo* address = addresses; address; address = address->ai_next) {
        listenfd = ::socket(address->ai_family, address->ai_socktype | SOCK_CLOEXEC, address->ai_protocol);
        if (listenfd < 0) {
            lastError = errno;
            continue;
        }
        const int on = 1;
        ::setsockopt(listenfd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
        if (::bind(listenfd, address->ai_addr, address->ai_addrlen) == 0)
            break;
        lastError = errno;
        ::close(listenfd);
        listenfd = -1;
    }
    ::freeaddrinfo(addresses);

    if (listenfd < 0) {
        std::fprintf(stderr, "net_listen: %s\n", std::strerror(lastError));
        return false;
    }
    if (::listen(listenfd, 50) != 0) {
        std::fprintf(stderr, "net_listen: %s\n", std::strerror(errno));
        ::close(listenfd);
        return false;
    }

    sockaddr_storage bound {};
    socklen_t boundLength = sizeof(bound);
    ::getsockname(listenfd, reinterpret_cast<sockaddr*>(&bound), &boundLength);
    _isIpv6Server = bound.ss_family == AF_INET6;
    char text[INET6_ADDRSTRLEN] = {};
    if (_isIpv6Server) {
        const auto* in6 = reinterpret_cast<const sockaddr_in6*>(&bound);
        if (::inet_ntop(AF_INET6, &in6->sin6_addr, text, sizeof(text)))
            zcore::log("Console: IPV6 server is listening on [%s]:%d", text, ntohs(in6->sin6_port));
        else
            std::perror("inet_ntop");
    } else {
        const auto* in4 = reinterpret_cast<const sockaddr_in*>(&bound);
        if (::inet_ntop(AF_INET, &in4->sin_addr, text, sizeof(text)))
            zcore::log("Console: IPV4 server is listening on %s:%d", text, ntohs(in4->sin_port));
        else
            std::perror("inet_ntop");
    }

    if (!listenOnFileDescriptor(listenfd)) {
        ::close(listenfd);
        return false;
    }
    return true;
}

bool Console::listenOnFileDescriptor(int fd)
{
#if !ZP_DEVELOPMENT_BUILD
    // The console has no log-in: a shipped game never serves it.
    (void)fd;
    std::fprintf(stderr, "Console: the debug console is not served in release builds\n");
    return false;
#endif
    if (_running.load() || _thread.joinable()) {
        zcore::log("Console already started. 'stop' it before calling 'listen' again");
        return false;
    }
    if (fd < 0)
        return false;

    // What the commands reach of the engine is fixed here, on the main thread.
    Scheduler* scheduler = s_SharedDirector ? s_SharedDirector->getScheduler() : nullptr;
    if (scheduler)
        scheduler->retain();
    if (_scheduler)
        _scheduler->release();
    _scheduler = scheduler;

    _uploadFolder.clear();
    if (FileUtils* fileUtils = FileUtils::getInstance()) {
        const std::string writable = fileUtils->getWritablePath();
        if (!writable.empty() && writable.front() == '/')
            _uploadFolder = writable + (writable.back() == '/' ? "" : "/") + kUploadFolderName;
    }

    {
        std::lock_guard<std::mutex> lock(_shared->mutex);
        _shared->clients.clear();
        _shared->alive = true;
    }
    _listenfd = fd;
    _endThread = false;
    _running = true;
    try {
        _thread = std::thread(&Console::loop, this);
    } catch (const std::system_error&) {
        _running = false;
        _listenfd = -1;
        return false;
    }
    return true;
}

void Console::stop()
{
    if (!_thread.joinable())
        return;
    _endThread = true;
    if (_thread.get_id() == std::this_thread::get_id())
        return;  // asked from a command: the loop ends by itself
    _thread.join();
    if (_scheduler)
        _scheduler->release();
    _scheduler = nullptr;
}

int Console::getListeningPort() const
{
    const int fd = _listenfd.load();
    if (fd < 0)
        return 0;
    sockaddr_storage bound {};
    socklen_t length = sizeof(bound);
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length) != 0)
        return 0;
    if (bound.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6*>(&bound)->sin6_port);
    if (bound.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in*>(&bound)->sin_port);
    return 0;
}

std::string Console::getListeningAddress() const
{
    const int fd = _listenfd.load();
    if (fd < 0)
        return std::string();
    sockaddr_storage bound {};
    socklen_t length = sizeof(bound);
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length) != 0)
        return std::string();
    char text[INET6_ADDRSTRLEN] = {};
    const void* address = nullptr;
    if (bound.ss_family == AF_INET6)
        address = &reinterpret_cast<const sockaddr_in6*>(&bound)->sin6_addr;
    else if (bound.ss_family == AF_INET)
        address = &reinterpret_cast<const sockaddr_in*>(&bound)->sin_addr;
    if (!address || !::inet_ntop(bound.ss_family, address, text, sizeof(text)))
        return std::string();
    return text;
}

std::string Console::getUploadFolder() const
{
    return _uploadFolder;
}

void Console::loop()
{
    _running = true;
    std::vector<pollfd> waitSet;
    std::vector<int> clients;
    std::vector<int> failed;

    while (!_endThread.load()) {
        {
            std::lock_guard<std::mutex> lock(_shared->mutex);
            clients = _shared->clients;
        }
        waitSet.clear();
        waitSet.push_back({_listenfd.load(), POLLIN, 0});
        for (int fd : clients)
            waitSet.push_back({fd, POLLIN, 0});

        int ready = ::poll(waitSet.data(), waitSet.size(), kWaitMilliseconds);
        if (ready < 0) {
            if (errno != EINTR) {
                zcore::log("Abnormal error in select()\n");
                std::this_thread::sleep_for(std::chrono::milliseconds(kWaitMilliseconds));
            }
            continue;
        }

        if (ready > 0 && waitSet[0].revents) {
            --ready;
            acceptClient();
        }

        failed.clear();
        for (std::size_t i = 1; i < waitSet.size() && ready > 0; ++i) {
            if (!waitSet[i].revents)
                continue;
            --ready;
            const int fd = waitSet[i].fd;
            if (!isClient(fd))
                continue;  // left during this scan ("exit")
            int pending = 0;
            if (::ioctl(fd, FIONREAD, &pending) == 0 && pending > 0) {
                if (!parseCommand(fd))
                    failed.push_back(fd);
            } else {
                // Readable with nothing to read: the peer has gone, and would wake every wait.
                failed.push_back(fd);
            }
        }
        for (int fd : failed)
            dropClient(fd);

        // Loggers must never wait on the network: take the lines only if nobody holds them.
        std::vector<std::string> lines;
        {
            std::unique_lock<std::mutex> lock(_DebugStringsMutex, std::try_to_lock);
            if (lock.owns_lock())
                lines.swap(_DebugStrings);
        }
        if (!lines.empty()) {
            {
                std::lock_guard<std::mutex> lock(_shared->mutex);
                clients = _shared->clients;
            }
            for (const std::string& line : lines)
                for (int fd : clients)
                    Utility::sendToConsole(fd, line.data(), line.size(), MSG_DONTWAIT);
        }
    }

    {
        std::lock_guard<std::mutex> lock(_shared->mutex);
        for (int fd : _shared->clients)
            ::close(fd);
        _shared->clients.clear();
    }
    const int listenfd = _listenfd.exchange(-1);
    if (listenfd >= 0)
        ::close(listenfd);
    _running = false;
}

void Console::acceptClient()
{
    sockaddr_storage address {};
    socklen_t length = sizeof(address);
    const int fd = ::accept4(_listenfd.load(), reinterpret_cast<sockaddr*>(&address), &length, SOCK_CLOEXEC);
    if (fd < 0)
        return;
    // Replies go out in several small sends; without this each waits for the peer's ack.
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
    {
        std::lock_guard<std::mutex> lock(_shared->mutex);
        _shared->clients.push_back(fd);
    }
    // Every send passes MSG_NOSIGNAL, so a vanished peer raises no SIGPIPE.
    Utility::sendPrompt(fd);
}

void Console::dropClient(int fd)
{
    std::lock_guard<std::mutex> lock(_shared->mutex);
    auto& clients = _shared->clients;
    auto it = std::find(clients.begin(), clients.end(), fd);
    if (it == clients.end())
        return;
    clients.erase(it);
    ::close(fd);
}

bool Console::isClient(int fd) const
{
    std::lock_guard<std::mutex> lock(_shared->mutex);
    const auto& clients = _shared->clients;
    return std::find(clients.begin(), clients.end(), fd) != clients.end();
}

// ---------------------------------------------------------------------------------------
// Reading commands

ssize_t Console::receiveByte(int fd, char* byte)
{
    for (;;) {
        if (_endThread.load())
            return -1;
        const ssize_t received = ::recv(fd, byte, 1, MSG_DONTWAIT);
        if (received == 1)
            return 1;
        if (received == 0)
            return 0;
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            return -1;
        pollfd wait {fd, POLLIN, 0};
        ::poll(&wait, 1, kReadWakeMilliseconds);
    }
}

ssize_t Console::readBytes(int fd, char* buffer, size_t maxBytes, bool* lineEnded)
{
    *lineEnded = false;
    std::size_t count = 0;
    while (count < maxBytes) {
        const ssize_t received = receiveByte(fd, &buffer[count]);
        if (received < 0)
            return -1;
        if (received == 0)
            return 0;
        if (buffer[count] == '\n') {
            *lineEnded = true;
            return static_cast<ssize_t>(count);
        }
        ++count;
    }
    return static_cast<ssize_t>(count);
}

ssize_t Console::readline(int fd, char* buffer, size_t maxLength)
{
    std::size_t count = 0;
    while (count < maxLength) {
        char byte = 0;
        if (receiveByte(fd, &byte) <= 0)
            return -1;
        buffer[count++] = byte;
        if (byte == '\n')
            break;
    }
    return static_cast<ssize_t>(count);
}

void Console::skipLine(int fd)
{
    char byte = 0;
    while (receiveByte(fd, &byte) > 0 && byte != '\n') {
    }
}

bool Console::parseCommand(int fd)
{
    char buffer[kLineBufferSize];
    bool lineEnded = false;
    const ssize_t first = readBytes(fd, buffer, kFirstReadLength, &lineEnded);
    if (first < 0)
        return false;

    if (!lineEnded && static_cast<std::size_t>(first) == kFirstReadLength &&
        std::memcmp(buffer, "upload", kFirstReadLength) == 0) {
        char next = 0;
        if (receiveByte(fd, &next) <= 0)
            return false;
        if (next == ' ') {
            commandUpload(fd);
        } else {
            Utility::mydprintf(fd, "upload: invalid args! Type 'help' for options\n");
            // The rest of the line is the refused upload's, not a command.
            if (next != '\n')
                skipLine(fd);
        }
        if (isClient(fd))
            Utility::sendPrompt(fd);
        return true;
    }

    std::string line;
    bool crlfOnly = false;
    if (lineEnded) {
        line.assign(buffer, static_cast<std::size_t>(first));
        crlfOnly = line == "\r";
    } else {
        const std::size_t room = kLineBufferSize - 1 - static_cast<std::size_t>(first);
        const ssize_t rest = readline(fd, buffer + first, room);
        if (rest < 0) {
            Utility::sendPrompt(fd);
            Utility::mydprintf(fd, "Unknown error!\n");
            return false;
        }
        line.assign(buffer, static_cast<std::size_t>(first + rest));
    }

    std::vector<std::string> fields = Utility::split(line, ' ');
    if (fields.empty()) {
        Utility::mydprintf(fd, "%s", kUnknownCommand);
    } else {
        std::string name = fields[0];
        Utility::trim(name);
        Command command;
        bool found = false;
        {
            std::lock_guard<std::mutex> lock(_commandsMutex);
            auto it = _commands.find(name);
            if (it != _commands.end()) {
                command = it->second;
                found = true;
            }
        }
        if (!found) {
            if (!crlfOnly)
                Utility::mydprintf(fd, "%s", kUnknownCommand);
        } else {
            std::string args;
            for (std::size_t i = 1; i < fields.size(); ++i) {
                if (i > 1)
                    args += ' ';
                args += Utility::trim(fields[i]);
            }
            command.commandGeneric(fd, args);
        }
    }

    if (isClient(fd))
        Utility::sendPrompt(fd);
    return true;
}

// ---------------------------------------------------------------------------------------
// Commands

void Console::performInMainThread(std::function<void()> function)
{
    if (_scheduler)
        _scheduler->performFunctionInMainThread(std::move(function));
}

void Console::postToMainQueue(std::function<void()> function)
{
    zhost::HostRunLoop::main().post(std::move(function));
}

intptr_t Console::newTouchId()
{
    std::srand(static_cast<unsigned int>(std::time(nullptr)));
    _touchId = std::rand();
    return _touchId;
}

void Console::commandAllocator(int fd, const std::string& /*args*/)
{
    Utility::mydprintf(fd,
                       "allocator diagnostics not available. ZC_ENABLE_ALLOCATOR_DIAGNOSTICS must be set to 1 in "
                       "zcConfig\n");
}

void Console::commandConfig(int fd, const std::string& /*args*/)
{
    std::shared_ptr<Shared> shared = _shared;
    performInMainThread([shared, fd]() {
        Configuration* configuration = Configuration::getInstance();
        shared->reply(fd, configuration ? configuration->getInfo() : std::string(), true);
    });
}

void Console::commandDebugMsg(int fd, const std::string& /*args*/)
{
    Utility::mydprintf(fd, "Debug message is: %s\n", _sendDebugStrings.load() ? "on" : "off");
}

void Console::commandDebugMsgSubCommandOnOff(int /*fd*/, const std::string& args)
{
    _sendDebugStrings = args == "on";
}

void Console::commandDirectorSubCommandPause(int /*fd*/, const std::string& /*args*/)
{
    performInMainThread([]() {
        if (s_SharedDirector)
            s_SharedDirector->pause();
    });
}

// Resume, start and end must reach a paused or stopped director, whose scheduler does not
// run: they go through the host's main queue instead.
void Console::commandDirectorSubCommandResume(int /*fd*/, const std::string& /*args*/)
{
    postToMainQueue([]() {
        if (s_SharedDirector)
            s_SharedDirector->resume();
    });
}

void Console::commandDirectorSubCommandStop(int /*fd*/, const std::string& /*args*/)
{
    performInMainThread([]() {
        if (s_SharedDirector)
            s_SharedDirector->stopAnimation();
    });
}

void Console::commandDirectorSubCommandStart(int /*fd*/, const std::string& /*args*/)
{
    postToMainQueue([]() {
        if (s_SharedDirector)
            s_SharedDirector->startAnimation();
    });
}

void Console::commandDirectorSubCommandEnd(int /*fd*/, const std::string& /*args*/)
{
    postToMainQueue([]() {
        if (s_SharedDirector)
            s_SharedDirector->end();
    });
}

void Console::commandExit(int fd, const std::string& /*args*/)
{
    dropClient(fd);
}

void Console::commandFileUtils(int fd, const std::string& /*args*/)
{
    std::shared_ptr<Shared> shared = _shared;
    performInMainThread([shared, fd]() {
        std::string report = "\nSearch Paths:\n";
        FileUtils* fileUtils = FileUtils::getInstance();
        if (fileUtils) {
            for (const std::string& path : fileUtils->getSearchPaths())
                report += format("%s\n", path.c_str());
        }
        report += "\nResolution Order:\n";
        if (fileUtils) {
            for (const std::string& order : fileUtils->getSearchResolutionsOrder())
                report += format("%s\n", order.c_str());
        }
        report += "\nWritable Path:\n";
        if (fileUtils)
            report += format("%s\n", fileUtils->getWritablePath().c_str());
        report += "\nFull Path Cache:\n";
        if (fileUtils) {
            for (const auto& [name, fullPath] : FullPathCacheReader::of(*fileUtils))
                report += format("%s -> %s\n", name.c_str(), fullPath.c_str());
        }
        shared->reply(fd, report, true);
    });
}

void Console::commandFileUtilsSubCommandFlush(int /*fd*/, const std::string& /*args*/)
{
    postToMainQueue([]() {
        if (FileUtils* fileUtils = FileUtils::getInstance())
            fileUtils->purgeCachedEntries();
    });
}

void Console::commandHelp(int fd, const std::string& /*args*/)
{
    std::map<std::string, Command> commands;
    {
        std::lock_guard<std::mutex> lock(_commandsMutex);
        commands = _commands;
    }
    sendHelp(fd, commands, "\nAvailable commands:\n");
}

void Console::commandResolution(int /*fd*/, const std::string& args)
{
    int width = 0;
    int height = 0;
    int policy = 0;
    // Anything short of three numbers changes nothing.
    if (std::sscanf(args.c_str(), "%d %d %d", &width, &height, &policy) != 3)
        return;
    performInMainThread([width, height, policy]() {
        GLView* view = consoleGLView();
        const std::shared_ptr<DirectorPlatformHook> calls = view ? consoleViewCalls() : nullptr;
        if (calls)
            calls->setDesignResolutionSize(view, static_cast<float>(width), static_cast<float>(height), policy);
    });
}

// The report reads the director and the view, which belong to the main thread; it comes
// after the prompt, like the other main-thread replies.
void Console::commandResolutionSubCommandEmpty(int fd, const std::string& /*args*/)
{
    std::shared_ptr<Shared> shared = _shared;
    postToMainQueue([shared, fd]() {
        Director* director = s_SharedDirector;
        const std::shared_ptr<DirectorPlatformHook> calls = consoleGLView() ? consoleViewCalls() : nullptr;
        GLView* view = calls ? consoleGLView() : nullptr;
        const Size points = director ? director->getWinSize() : Size::ZERO;
        const float scale = director ? director->getContentScaleFactor() : 1.0f;
        const Size design = view ? calls->designResolutionSize(view) : Size::ZERO;
        const int policy = view ? calls->resolutionPolicy(view) : 0;
        const Rect visible = view ? calls->visibleRect(view) : Rect::ZERO;
        const std::string report = format(
            "Window Size:\n\t%d x %d (points)\n\t%d x %d (pixels)\n\t%d x %d (design resolution)\n"
            "Resolution Policy: %d\nVisible Rect:\n\torigin: %d x %d\n\tsize: %d x %d\n",
            static_cast<int>(points.width), static_cast<int>(points.height),
            static_cast<int>(points.width * scale), static_cast<int>(points.height * scale),
            static_cast<int>(design.width), static_cast<int>(design.height), policy,
            static_cast<int>(visible.origin.x), static_cast<int>(visible.origin.y),
            static_cast<int>(visible.size.width), static_cast<int>(visible.size.height));
        shared->reply(fd, report, true);
    });
}

namespace {

using TouchPhase = DirectorPlatformHook::TouchPhase;

std::function<void()> touchEvent(TouchPhase phase, intptr_t id, float x, float y)
{
    return [phase, id, x, y]() {
        GLView* view = consoleGLView();
        if (!view)
            return;
        if (const std::shared_ptr<DirectorPlatformHook> calls = consoleViewCalls())
            calls->handleTouch(view, phase, id, x, y);
    };
}

}  // namespace

void Console::commandTouchSubCommandTap(int fd, const std::string& args)
{
    const std::vector<std::string> argv = Utility::split(args, ' ');
    if (argv.size() != 3 || !Utility::isFloat(argv[1]) || !Utility::isFloat(argv[2])) {
        Utility::mydprintf(fd, "%s", kTouchInvalidArguments);
        return;
    }
    const float x = static_cast<float>(utils::atof(argv[1].c_str()));
    const float y = static_cast<float>(utils::atof(argv[2].c_str()));
    const intptr_t id = newTouchId();
    auto begin = touchEvent(TouchPhase::Begin, id, x, y);
    auto end = touchEvent(TouchPhase::End, id, x, y);
    performInMainThread([begin, end]() {
        begin();
        end();
    });
}

void Console::commandTouchSubCommandSwipe(int fd, const std::string& args)
{
    const std::vector<std::string> argv = Utility::split(args, ' ');
    bool valid = argv.size() == 5;
    for (std::size_t i = 1; valid && i < 5; ++i)
        valid = Utility::isFloat(argv[i]);
    float x1 = 0.0f, y1 = 0.0f, x2 = 0.0f, y2 = 0.0f;
    if (valid) {
        x1 = static_cast<float>(utils::atof(argv[1].c_str()));
        y1 = static_cast<float>(utils::atof(argv[2].c_str()));
        x2 = static_cast<float>(utils::atof(argv[3].c_str()));
        y2 = static_cast<float>(utils::atof(argv[4].c_str()));
        const float longer = std::max(std::fabs(x1 - x2), std::fabs(y1 - y2));
        valid = std::isfinite(longer) && longer <= kMaxSwipeDistance;
    }
    if (!valid) {
        Utility::mydprintf(fd, "%s", kTouchInvalidArguments);
        return;
    }

    const intptr_t id = newTouchId();
    performInMainThread(touchEvent(TouchPhase::Begin, id, x1, y1));

    // The longer side steps by 1 per move, the other in proportion; a side that does not
    // change stays put.
    const float dx = x2 - x1;
    const float dy = y2 - y1;
    const bool alongX = std::fabs(dx) > std::fabs(dy);
    float remaining = alongX ? std::fabs(dx) : std::fabs(dy);
    float stepX = 0.0f;
    float stepY = 0.0f;
    if (alongX) {
        stepX = dx > 0.0f ? 1.0f : -1.0f;
        if (dy != 0.0f)
            stepY = dy / remaining;
    } else if (remaining > 0.0f) {
        stepY = dy > 0.0f ? 1.0f : -1.0f;
        if (dx != 0.0f)
            stepX = dx / remaining;
    }
    float x = x1;
    float y = y1;
    while (remaining > 1.0f) {
        x += stepX;
        y += stepY;
        performInMainThread(touchEvent(TouchPhase::Move, id, x, y));
        remaining -= 1.0f;
    }

    performInMainThread(touchEvent(TouchPhase::End, id, x2, y2));
}

void Console::commandUpload(int fd)
{
    std::string name;
    while (name.size() < kMaxFileNameLength) {
        char byte = 0;
        if (receiveByte(fd, &byte) <= 0)
            return;  // the loop finds the client gone
        if (byte == ' ')
            break;
        if (isForbiddenNameByte(byte)) {
            Utility::mydprintf(fd, "%s", kInvalidFileName);
            if (byte != '\n')
                skipLine(fd);
            return;
        }
        name.push_back(byte);
    }
    // Without "/" the name is one path component; it must name a plain file in the folder, not
    // a hidden one ("." and ".." among them) that a listing would not show.
    if (name.empty() || name.front() == '.') {
        Utility::mydprintf(fd, "%s", kInvalidFileName);
        skipLine(fd);
        return;
    }

    FILE* file = nullptr;
    if (!_uploadFolder.empty() && ensureFolder(_uploadFolder)) {
        const std::string path = _uploadFolder + name;
        // No link in the folder may send the bytes elsewhere.
        const int out = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (out >= 0) {
            file = ::fdopen(out, "wb");
            if (!file)
                ::close(out);
        }
    }
    if (!file)
        Utility::mydprintf(fd, "can't create file!\n");

    // Groups of 4 base64 digits, each decoded on its own; a short group ends the data.
    std::size_t written = 0;
    for (;;) {
        unsigned char group[4];
        std::size_t count = 0;
        while (count < sizeof(group)) {
            char byte = 0;
            if (receiveByte(fd, &byte) <= 0 || byte == '\n')
                break;
            group[count++] = static_cast<unsigned char>(byte);
        }
        if (count < sizeof(group))
            break;
        unsigned char* decoded = nullptr;
        const unsigned int length = base64Decode(group, sizeof(group), &decoded);
        if (decoded) {
            if (file && length > 0)
                std::fwrite(decoded, 1, length, file);
            std::free(decoded);
        }
        written += length;
        if (written > kMaxUploadBytes) {
            if (file) {
                std::fclose(file);
                ::unlink((_uploadFolder + name).c_str());
                file = nullptr;
            }
            Utility::mydprintf(fd, "%s", kUploadTooLarge);
            skipLine(fd);
            return;
        }
    }
    if (file)
        std::fclose(file);
}

void Console::commandVersion(int fd, const std::string& /*args*/)
{
    Utility::mydprintf(fd, "%s\n", zcoreVersion());
}

}  // namespace zcore
