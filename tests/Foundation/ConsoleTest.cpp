/*
 * Drives the engine's TCP console the way a remote user would and compares its replies byte for
 * byte. The fixture holds a Console and the shared Director; a test listens on a free port,
 * connects a Client, sends lines and reads up to the next prompt. The console answers on a service
 * thread, while commands that touch the engine are posted and run when the test pumps the
 * scheduler or the host's main queue. So the usual order is to send, read the prompt, pump, and
 * then check the effect or read the report. The utility and command tests need no listening
 * console.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "FakeGLView.h"
#include "TempHome.h"
#include "Foundation/Core/Configuration.h"
#include "Foundation/Core/Console.h"
#include "Foundation/Core/Director.h"
#include "Foundation/Core/FileUtils.h"
#include "Foundation/Core/Scheduler.h"
#include "Foundation/Core/ZCLog.h"
#include "Platform/Host/HostRunLoop.h"
#include "TestFiles.h"

using zptest::readFile;

namespace {

using zcore::Console;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// Upper limit for one read or wait. A read returns as soon as its bytes are there, so the full
// time is spent only when something expected does not arrive.
constexpr double kTimeoutSeconds = 3.0;

// A plain POSIX client of the console. Everything received is buffered; reads take from the
// front. `pump` runs between waits, so work the console hands to the main thread can run.
class Client {
public:
    // A failed socket or connect leaves fd_ at -1, and connected() then answers false. The stop
    // test relies on this to show that a port no longer accepts anyone.
    explicit Client(int port, const char* address = "127.0.0.1", int family = AF_INET)
    {
        fd_ = ::socket(family, SOCK_STREAM, 0);
        if (fd_ < 0)
            return;
        int result = -1;
        if (family == AF_INET6) {
            sockaddr_in6 to {};
            to.sin6_family = AF_INET6;
            to.sin6_port = htons(static_cast<uint16_t>(port));
            ::inet_pton(AF_INET6, address, &to.sin6_addr);
            result = ::connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof(to));
        } else {
            sockaddr_in to {};
            to.sin_family = AF_INET;
            to.sin_port = htons(static_cast<uint16_t>(port));
            ::inet_pton(AF_INET, address, &to.sin_addr);
            result = ::connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof(to));
        }
        if (result != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~Client()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    // Copying is barred because the destructor closes the descriptor; two owners would close it
    // twice.
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    bool connected() const { return fd_ >= 0; }

    void send(const std::string& bytes)
    {
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            // send may take just a part, hence the loop. MSG_NOSIGNAL matters when the console has
            // already closed the connection: without it SIGPIPE would end the whole test process.
            ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return;
            sent += static_cast<std::size_t>(n);
        }
    }

    // Exactly n bytes, or what arrived before the timeout.
    std::string read(std::size_t n, const std::function<void()>& pump = {})
    {
        const auto deadline = Clock::now() + std::chrono::duration<double>(kTimeoutSeconds);
        // The body is empty because receiveSome does the work. The loop ends when enough bytes are
        // buffered, at the deadline, or when the connection is closed.
        while (buffer_.size() < n && Clock::now() < deadline && receiveSome(pump)) {
        }
        std::string out = buffer_.substr(0, std::min(n, buffer_.size()));
        // Only the returned bytes are removed. Anything beyond n stays for the next read, so an
        // unexpected extra byte shifts and breaks the following comparison.
        buffer_.erase(0, out.size());
        return out;
    }

    // Everything up to and including the needle, or all that arrived before the timeout.
    std::string readUntil(const std::string& needle, const std::function<void()>& pump = {})
    {
        const auto deadline = Clock::now() + std::chrono::duration<double>(kTimeoutSeconds);
        while (buffer_.find(needle) == std::string::npos && Clock::now() < deadline && receiveSome(pump)) {
        }
        // Searched again because the loop may also have ended by timeout; then everything received
        // is returned, which makes the failure message useful.
        std::size_t at = buffer_.find(needle);
        std::size_t end = at == std::string::npos ? buffer_.size() : at + needle.size();
        std::string out = buffer_.substr(0, end);
        buffer_.erase(0, end);
        return out;
    }

    // Sends a line and checks the reply, prompt included, byte for byte.
    std::string exchange(const std::string& line, std::size_t replyLength)
    {
        // The reply is returned, not judged: the caller compares it. If it is shorter than
        // replyLength, the call waits for the timeout and returns what came.
        send(line);
        return read(replyLength);
    }

    // True once the console has closed the connection; the bytes before the end are kept.
    bool waitForClose(double seconds = kTimeoutSeconds)
    {
        const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
        while (Clock::now() < deadline) {
            pollfd wait {fd_, POLLIN, 0};
            if (::poll(&wait, 1, 20) <= 0)
                continue;
            char chunk[4096];
            ssize_t n = ::recv(fd_, chunk, sizeof(chunk), 0);
            // recv returning 0 means that the other side has closed the connection in order.
            if (n == 0)
                return true;
            // A reset counts as closed too: TCP may send one when a socket is closed while input
            // is still unread in it.
            if (n < 0)
                return errno == ECONNRESET;
            buffer_.append(chunk, static_cast<std::size_t>(n));
        }
        return false;
    }

    const std::string& unread() const { return buffer_; }

private:
    // Makes one attempt to receive. It returns false when the connection has ended or failed, and
    // true otherwise, even if nothing came within 10 ms, so the caller's loop goes on and pumps
    // again.
    bool receiveSome(const std::function<void()>& pump)
    {
        // Pumping comes before the wait because the bytes waited for may be produced by work that
        // runs inside the pump.
        if (pump)
            pump();
        pollfd wait {fd_, POLLIN, 0};
        if (::poll(&wait, 1, 10) <= 0)
            return true;
        char chunk[4096];
        ssize_t n = ::recv(fd_, chunk, sizeof(chunk), 0);
        if (n <= 0)
            return false;
        buffer_.append(chunk, static_cast<std::size_t>(n));
        return true;
    }

    int fd_ = -1;
    std::string buffer_;
};

// Records the touches the console injects.
class RecordingView : public zptest::FakeGLView {
public:
    struct Event {
        char phase;  // 'b', 'm', 'e'
        intptr_t id;
        float x;
        float y;
    };

    using zptest::FakeGLView::handleTouchesMove;

    void handleTouchesBegin(int num, intptr_t ids[], float xs[], float ys[]) override { record('b', num, ids, xs, ys); }
    // The using-declaration above keeps the base class's other overloads of this name visible;
    // this override would otherwise hide them.
    void handleTouchesMove(int num, intptr_t ids[], float xs[], float ys[]) override { record('m', num, ids, xs, ys); }
    void handleTouchesEnd(int num, intptr_t ids[], float xs[], float ys[]) override { record('e', num, ids, xs, ys); }

    std::vector<Event> events;
    int badCounts = 0;

private:
    void record(char phase, int num, intptr_t ids[], float xs[], float ys[])
    {
        // Just the first touch of a call is read, so a call with another count is tallied for a
        // later check instead of being stored.
        if (num != 1) {
            ++badCounts;
            return;
        }
        events.push_back({phase, ids[0], xs[0], ys[0]});
    }
};

// Counts the entries of /proc/self/task, which are the threads of the whole process. The number
// means nothing by itself, so the tests compare it before and after an action.
std::size_t consoleThreadCount()
{
    std::size_t count = 0;
    for (const auto& entry : fs::directory_iterator("/proc/self/task")) {
        (void)entry;
        ++count;
    }
    return count;
}

std::set<std::string> filesUnder(const std::string& root)
{
    std::set<std::string> files;
    std::error_code error;
    // The error_code forms do not throw: a missing root gives an empty set. Directories are listed
    // along with files, so a stray new directory would be noticed as well.
    for (fs::recursive_directory_iterator it(root, error), end; !error && it != end; it.increment(error))
        files.insert(it->path().string());
    return files;
}

// Owns one reference to the console and, when installView was called, one to the view. TearDown
// gives both back along with the shared director.
class ConsoleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        director_ = zcore::Director::getInstance();
        ASSERT_NE(director_, nullptr);
        console_ = new Console();
    }

    void TearDown() override
    {
        // The order matters. Releasing the console first stops its service thread, so nothing new
        // is posted while the queue is drained, and the director is still there for whatever runs.
        // The pointer is null when a test has released the console itself.
        if (console_)
            console_->release();
        console_ = nullptr;
        // Nothing the console posted may run in a later test.
        zhost::HostRunLoop::main().runOnce();
        if (zcore::s_SharedDirector) {
            // The director lets go of the view before the fixture drops its own reference below.
            zcore::s_SharedDirector->setOpenGLView(nullptr);
            zcore::s_SharedDirector->release();
        }
        if (view_)
            view_->release();
        view_ = nullptr;
    }

    // Listens on a free loopback port and connects one client, which has read the prompt.
    std::unique_ptr<Client> startAndConnect()
    {
        // Port 0 lets the system choose a free port, which is read back afterwards, so runs in
        // parallel do not collide. These are EXPECT checks because a fatal ASSERT cannot be used
        // in a function that returns a value.
        EXPECT_TRUE(console_->listenOnTCP(0));
        port_ = console_->getListeningPort();
        EXPECT_GT(port_, 0);
        auto client = std::make_unique<Client>(port_);
        EXPECT_TRUE(client->connected());
        // Reading the first prompt proves that the service thread has taken the client, and clears
        // it away so that later byte counts start at a reply.
        EXPECT_EQ(client->read(2), "> ");
        return client;
    }

    RecordingView* installView()
    {
        view_ = new RecordingView();
        view_->setFrameSize(64.0f, 32.0f);
        // The view must be installed before a command that needs it is pumped; tests without
        // touches or resolution do not install one.
        director_->setOpenGLView(view_);
        return view_;
    }

    // The two pumps stand for the two routes by which the console hands work to the main thread.
    // The scheduler serves most commands; the main queue serves those that must run while the
    // director is paused or stopped, and a few reports. Each test has to pump the route its
    // command uses.
    void pumpScheduler() { director_->getScheduler()->update(0.0f); }
    static void pumpMainQueue() { zhost::HostRunLoop::main().runOnce(); }

    zcore::Director* director_ = nullptr;
    Console* console_ = nullptr;
    RecordingView* view_ = nullptr;
    int port_ = 0;
};

// ---------------------------------------------------------------------------------------
// Helpers and the command table, without a network

TEST(ConsoleUtilityTest, SplitTrimAndIsFloat)
{
    struct SplitCase {
        std::string text;
        std::vector<std::string> fields;
    };
    // A leading or doubled separator yields an empty field, a trailing one does not: "a  b" gives
    // three fields, "a b " two, and a single blank one empty field.
    const std::vector<SplitCase> splits = {
        {"", {}},
        {"a", {"a"}},
        {"a b", {"a", "b"}},
        {"a  b", {"a", "", "b"}},
        {"a b ", {"a", "b"}},
        {" a", {"", "a"}},
        {" ", {""}},
        {"touch swipe 0 0 10 5", {"touch", "swipe", "0", "0", "10", "5"}},
    };
    for (const auto& c : splits) {
        SCOPED_TRACE("split '" + c.text + "'");
        EXPECT_EQ(Console::Utility::split(c.text, ' '), c.fields);
        // The three-argument form adds to the vector it is given, so an entry already there must
        // survive in front.
        std::vector<std::string> appended = {"kept"};
        Console::Utility::split(c.text, ' ', appended);
        ASSERT_EQ(appended.size(), c.fields.size() + 1);
        EXPECT_EQ(appended.front(), "kept");
    }

    struct TrimCase {
        std::string text;
        std::string left, right, both;
    };
    const std::vector<TrimCase> trims = {
        {" \t\n\v\f\rab c\r\n ", "ab c\r\n ", " \t\n\v\f\rab c", "ab c"},
        {"pause\n", "pause\n", "pause", "pause"},
        {"\r\n", "", "", ""},
        {"", "", "", ""},
    };
    for (const auto& c : trims) {
        // Each trim works on its own copy, so the result of one cannot influence another.
        std::string left = c.text, right = c.text, both = c.text;
        EXPECT_EQ(Console::Utility::ltrim(left), c.left);
        EXPECT_EQ(Console::Utility::rtrim(right), c.right);
        EXPECT_EQ(Console::Utility::trim(both), c.both);
    }

    struct FloatCase {
        std::string text;
        bool isFloat;
    };
    // The whole text must be a number, so blanks on either side and trailing letters are refused.
    // "1e99" is well formed but too large for a float, whose maximum is about 3.4e38.
    const std::vector<FloatCase> floats = {
        {"10", true}, {"-2.5", true}, {"1e3", true}, {".5", true},
        {"", false}, {" 10", false}, {"10 ", false}, {"2x", false}, {"x", false}, {"1e99", false},
    };
    for (const auto& c : floats)
        EXPECT_EQ(Console::Utility::isFloat(c.text), c.isFloat) << "'" << c.text << "'";
}

TEST(ConsoleUtilityTest, SendsInPiecesAndRefusesThePromptAlone)
{
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    // A stream socket may deliver one send in several parts, so this gathers until the expected
    // count, the end of the stream or two seconds have passed.
    auto receiveAll = [&](std::size_t expected) {
        std::string got;
        const auto deadline = Clock::now() + std::chrono::seconds(2);
        while (got.size() < expected && Clock::now() < deadline) {
            pollfd wait {pair[1], POLLIN, 0};
            if (::poll(&wait, 1, 20) <= 0)
                continue;
            char chunk[8192];
            ssize_t n = ::recv(pair[1], chunk, sizeof(chunk), 0);
            if (n <= 0)
                break;
            got.append(chunk, static_cast<std::size_t>(n));
        }
        return got;
    };

    const std::string big(1300, 'q');
    // Sending and receiving happen on one thread, one after the other, which works because the
    // bytes fit into the socket's buffer.
    EXPECT_EQ(Console::Utility::sendToConsole(pair[0], big.data(), big.size()), 1300);
    EXPECT_EQ(receiveAll(1300), big);

    // The prompt goes only through sendPrompt; a buffer holding just the prompt is refused.
    testing::internal::CaptureStderr();
    EXPECT_EQ(Console::Utility::sendToConsole(pair[0], "> ", 2), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "bad parameter error: a buffer is the prompt string.\n");
    // A length of 0 sends nothing, even though the text has a character.
    EXPECT_EQ(Console::Utility::sendToConsole(pair[0], "x", 0), 0);
    Console::Utility::sendPrompt(pair[0]);
    // The first bytes to arrive are the prompt from sendPrompt, which also shows that neither of
    // the two calls before it put anything on the stream.
    EXPECT_EQ(receiveAll(2), "> ");

    // Formatted sends keep at most 16,385 characters.
    const std::string huge(20000, 'z');
    // The return value is the number of characters sent after the cut, 16385, not the 20000 that
    // were formatted.
    EXPECT_EQ(Console::Utility::mydprintf(pair[0], "%s", huge.c_str()), 16385);
    EXPECT_EQ(receiveAll(16385), huge.substr(0, 16385));

    ::close(pair[0]);
    ::close(pair[1]);
}

TEST(ConsoleCommandTest, GenericDispatchesToHelpSubCommandOrItsOwnCallback)
{
    std::string calledBy;
    std::string calledWith;
    auto recorder = [&](const char* who) {
        // who is captured by value because it is a parameter of the outer lambda and is gone by
        // the time the callback runs. The two strings live as long as the test and are captured by
        // reference.
        return [&, who](int, const std::string& args) {
            calledBy = who;
            calledWith = args;
        };
    };
    Console::Command command("cmd", "the command", recorder("own"));
    command.addSubCommand({"sub", "a sub-command", recorder("sub")});
    command.addSubCommand({"quiet", ""});  // no callback, no help

    struct Case {
        std::string args;
        std::string calledBy;  // "" for help (no callback)
        std::string calledWith;
    };
    // The text up to the first blank is the key, and it must match a name in full: "sub 1 2" finds
    // "sub", "subway" does not. A callback receives the whole argument text, the sub-command's own
    // name included.
    const std::vector<Case> cases = {
        {"", "own", ""},
        {"sub", "sub", "sub"},
        {"sub 1 2", "sub", "sub 1 2"},
        {"subway", "own", "subway"},
        {" sub", "own", " sub"},  // a leading blank makes the whole text the key
        {"1024 768 2", "own", "1024 768 2"},
        {"quiet now", "", ""},     // the named sub-command has no callback: nothing runs
        {"help", "", ""},
        {"-h extra", "", ""},
    };
    // Help is written to a descriptor, so the command gets one end of a socket pair and the test
    // reads the other.
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE("args '" + c.args + "'");
        // Cleared for each row, so that a row in which nothing runs is seen as empty and not as
        // the result of the row before.
        calledBy.clear();
        calledWith.clear();
        command.commandGeneric(pair[0], c.args);
        EXPECT_EQ(calledBy, c.calledBy);
        EXPECT_EQ(calledWith, c.calledWith);
    }

    // The two help requests above: help line, then the sub-commands that have a help text.
    const std::string help = "the command\n\tsub\t\t\ta sub-command\n";
    std::string got(help.size() * 2, '\0');
    // MSG_WAITALL waits until both help texts are complete. Output from any earlier row would come
    // first in the stream and break the comparison.
    ASSERT_EQ(::recv(pair[1], got.data(), got.size(), MSG_WAITALL), static_cast<ssize_t>(got.size()));
    EXPECT_EQ(got, help + help);
    ::close(pair[0]);
    ::close(pair[1]);
}

TEST(ConsoleCommandTest, TableEditing)
{
    // Commands can be edited on a console that has not been told to listen, so this test needs
    // neither the fixture nor a client.
    Console* console = new Console();
    ASSERT_NE(console->getCommand("director"), nullptr);
    EXPECT_NE(console->getSubCommand("director", "pause"), nullptr);
    EXPECT_EQ(console->getSubCommand("director", "nap"), nullptr);
    EXPECT_EQ(console->getCommand("nope"), nullptr);

    // A new entry replaces the whole old one, sub-commands included.
    console->addCommand(Console::Command("director", "mine"));
    ASSERT_NE(console->getCommand("director"), nullptr);
    EXPECT_EQ(console->getCommand("director")->getHelp(), "mine");
    EXPECT_EQ(console->getSubCommand("director", "pause"), nullptr);

    console->addSubCommand("director", Console::Command("nap", "sleep"));
    // Adding a sub-command under an existing name replaces it, as it does for commands.
    console->addSubCommand("director", Console::Command("nap", "sleep more"));
    ASSERT_NE(console->getSubCommand("director", "nap"), nullptr);
    EXPECT_EQ(console->getSubCommand("director", "nap")->getHelp(), "sleep more");
    console->addSubCommand("ghost", Console::Command("nap", "sleep"));
    // Adding a sub-command to an unknown command is ignored; it does not create the command.
    EXPECT_EQ(console->getCommand("ghost"), nullptr);

    console->delSubCommand("director", "nap");
    EXPECT_EQ(console->getSubCommand("director", "nap"), nullptr);
    console->delCommand("director");
    EXPECT_EQ(console->getCommand("director"), nullptr);
    console->release();
}

// ---------------------------------------------------------------------------------------
// Safety: idle until told, loopback by default

TEST_F(ConsoleTest, IsIdleUntilToldToListen)
{
    // Taken after the fixture has built its own console, so the comparison covers just the
    // construction of the second one.
    const std::size_t before = consoleThreadCount();
    Console* another = new Console();
    EXPECT_EQ(consoleThreadCount(), before);  // building one starts no thread
    EXPECT_FALSE(another->isRunning());
    EXPECT_EQ(another->getListeningPort(), 0);
    EXPECT_EQ(another->getUploadFolder(), "");
    EXPECT_FALSE(another->isDebugForwarding());
    another->release();

    EXPECT_FALSE(console_->isRunning());
    EXPECT_EQ(console_->getBindAddress(), "127.0.0.1");
    // An address other than the default is set first, otherwise the reset by the empty string
    // could not be seen.
    console_->setBindAddress("::1");
    console_->setBindAddress("");  // empty goes back to loopback, never to every address
    EXPECT_EQ(console_->getBindAddress(), "127.0.0.1");

    // The director's own console stays idle too.
    if (zcore::Console* owned = director_->getConsole()) {
        EXPECT_FALSE(owned->isRunning());
    }
}

TEST_F(ConsoleTest, ListensOnLoopbackByDefault)
{
    ASSERT_TRUE(console_->listenOnTCP(0));
    EXPECT_TRUE(console_->isRunning());
    EXPECT_EQ(console_->getListeningAddress(), "127.0.0.1");
    EXPECT_FALSE(console_->isIpv6Server());
    Client client(console_->getListeningPort());
    ASSERT_TRUE(client.connected());
    EXPECT_EQ(client.read(2), "> ");
}

TEST_F(ConsoleTest, ListensOnAnExplicitIpv6Address)
{
    console_->setBindAddress("::1");
    // A machine without IPv6 loopback cannot run this test, so a failure to listen skips it
    // instead of failing it.
    if (!console_->listenOnTCP(0))
        GTEST_SKIP() << "no IPv6 loopback here";
    EXPECT_TRUE(console_->isIpv6Server());
    EXPECT_EQ(console_->getListeningAddress(), "::1");
    Client client(console_->getListeningPort(), "::1", AF_INET6);
    ASSERT_TRUE(client.connected());
    EXPECT_EQ(client.read(2), "> ");
}

TEST_F(ConsoleTest, BadBindAddressFailsToListen)
{
    console_->setBindAddress("localhost");  // names are not resolved: numeric addresses only
    testing::internal::CaptureStderr();
    EXPECT_FALSE(console_->listenOnTCP(0));
    // The 0 in the message is the requested port, since no real one was ever assigned.
    EXPECT_NE(testing::internal::GetCapturedStderr().find("net_listen error for 0: "), std::string::npos);
    EXPECT_FALSE(console_->isRunning());
}

// ---------------------------------------------------------------------------------------
// The protocol

TEST_F(ConsoleTest, HelpListsTheCommandsInNameOrder)
{
    auto client = startAndConnect();
    // The expected text ends with the prompt, and its length tells exchange how much to read. A
    // command added, removed or reworded must be changed here too, tabs included.
    const std::string expected =
        "\nAvailable commands:\n"
        "\tallocator\t\tDisplay allocator diagnostics for all allocators. Args: [-h | help | ]\n"
        "\tconfig\t\t\tPrint the Configuration object. Args: [-h | help | ]\n"
        "\tdebugmsg\t\tWhether or not to forward the debug messages on the console. Args: [-h | help | on | off | ]\n"
        "\tdirector\t\tdirector commands, type -h or [director help] to list supported directives\n"
        "\texit\t\t\tClose connection to the console. Args: [-h | help | ]\n"
        "\tfileutils\t\tFlush or print the FileUtils info. Args: [-h | help | flush | ]\n"
        "\thelp\t\t\tPrint this message. Args: [ ]\n"
        "\tresolution\t\tChange or print the window resolution. Args: [-h | help | width height resolution_policy | ]\n"
        "\ttouch\t\t\tsimulate touch event via console, type -h or [touch help] to list supported directives\n"
        "\tupload\t\t\tupload file. Args: [filename base64_encoded_data]\n"
        "\tversion\t\t\tprint version string \n"
        "> ";
    EXPECT_EQ(client->exchange("help\r\n", expected.size()), expected);

    const std::string director =
        "director commands, type -h or [director help] to list supported directives\n"
        "\tend\t\t\texit this app.\n"
        "\tpause\t\t\tpause all scheduled timers, the draw rate will be 4 FPS to reduce CPU consumption\n"
        "\tresume\t\t\tresume all scheduled timers\n"
        "\tstart\t\t\tRestart the animation again, Call this function only if [director stop] was called earlier\n"
        "\tstop\t\t\tStops the animation. Nothing will be drawn.\n"
        "> ";
    EXPECT_EQ(client->exchange("director help\n", director.size()), director);

    // The only sub-command of resolution has no help text, so it is not listed.
    const std::string resolution =
        "Change or print the window resolution. Args: [-h | help | width height resolution_policy | ]\n> ";
    EXPECT_EQ(client->exchange("resolution -h\n", resolution.size()), resolution);
}

TEST_F(ConsoleTest, AnswersEachLineThenPrompts)
{
    auto client = startAndConnect();
    const std::string unknown = "Unknown command. Type 'help' for options\n";
    const std::string version = std::string(zcore::zcoreVersion()) + "\n";
    // The reply leaves out the final prompt, which the loop appends. A row that sends two lines
    // must contain the prompt between the two answers itself, as the "uploadx" row does.
    struct Case {
        std::string line;
        std::string reply;  // before the prompt
    };
    // One connection, in order: the debugmsg rows depend on the ones before.
    const std::vector<Case> cases = {
        {"\r\n", ""},
        {"\n", unknown},
        {"foo\r\n", unknown},
        {"   \n", unknown},
        {"version\n", version},
        {"version now\r\n", version},
        {"allocator\n",
         "allocator diagnostics not available. ZC_ENABLE_ALLOCATOR_DIAGNOSTICS must be set to 1 in zcConfig\n"},
        {"debugmsg\n", "Debug message is: off\n"},
        {"debugmsg on\n", ""},
        {"debugmsg\r\n", "Debug message is: on\n"},
        {"debugmsg on now\n", ""},
        {"debugmsg\n", "Debug message is: off\n"},
        {"debugmsg on\n", ""},
        {"debugmsg off\n", ""},
        {"debugmsg\n", "Debug message is: off\n"},
        {"upload\n", "upload: invalid args! Type 'help' for options\n"},
        {"uploadx rest of line\nversion\n", "upload: invalid args! Type 'help' for options\n> " + version},
        {"touch tap 10\n", "touch: invalid arguments.\n"},
        {"touch tap 10 2x\n", "touch: invalid arguments.\n"},
        {"touch tap 10 20 30\n", "touch: invalid arguments.\n"},
        {"touch swipe 0 0 10\n", "touch: invalid arguments.\n"},
        {"touch swipe 0 0 1000000000 0\n", "touch: invalid arguments.\n"},  // a billion moves
        {"touch\n", ""},
        {"resolution 12\n", ""},  // short of three numbers: ignored
        {"director\n", ""},
    };
    // Some rows fix fine points. A bare "\r\n" is silent while a bare "\n" is an unknown command.
    // "debugmsg on now" turns forwarding off, because the argument is not exactly "on". A word
    // that merely begins with "upload" is treated as an upload and its rest skipped.
    for (const auto& c : cases) {
        SCOPED_TRACE("line '" + c.line + "'");
        const std::string expected = c.reply + "> ";
        EXPECT_EQ(client->exchange(c.line, expected.size()), expected);
    }
    // The last debugmsg command in the table switched forwarding off; the console's own state must
    // agree with the replies.
    EXPECT_FALSE(console_->isDebugForwarding());
}

TEST_F(ConsoleTest, LongLineIsCutAndItsRestReadAsTheNextCommand)
{
    auto client = startAndConnect();
    const std::string version = std::string(zcore::zcoreVersion()) + "\n";
    // The line buffer holds 511 bytes: these 511 make one unknown command and "version"
    // is read on its own.
    const std::string expected = "Unknown command. Type 'help' for options\n> " + version + "> ";
    // 511 bytes fill the buffer and are answered at once, although no line feed has come. The
    // remaining 8 bytes, "version" and its line feed, get the second answer, so two prompts are
    // expected.
    EXPECT_EQ(client->exchange(std::string(511, 'x') + "version\n", expected.size()), expected);
}

TEST_F(ConsoleTest, ExitClosesOnlyThatClient)
{
    auto first = startAndConnect();
    // Uses the port of the first client, so both are served by the same console.
    Client second(port_);
    ASSERT_TRUE(second.connected());
    EXPECT_EQ(second.read(2), "> ");

    first->send("exit\n");
    EXPECT_TRUE(first->waitForClose());
    // waitForClose keeps what came before the end, so an empty buffer means that nothing was sent
    // after the command.
    EXPECT_EQ(first->unread(), "");  // no prompt after exit

    const std::string expected = std::string(zcore::zcoreVersion()) + "\n> ";
    // The second client still gets its answer, so closing one connection does not end the service
    // loop.
    EXPECT_EQ(second.exchange("version\n", expected.size()), expected);
}

// ---------------------------------------------------------------------------------------
// Commands that reach the engine

TEST_F(ConsoleTest, TouchesReachTheGLViewOnTheMainThread)
{
    RecordingView* view = installView();
    auto client = startAndConnect();

    struct Case {
        std::string line;
        std::vector<RecordingView::Event> events;  // ids are checked apart
    };
    // The 10 by 5 swipe in full: its longer side gives 10 steps, each 1 in x and 0.5 in y. That
    // makes a begin at the start, 9 moves and an end at (10, 5), 11 events in all.
    std::vector<RecordingView::Event> diagonal = {{'b', 0, 0.0f, 0.0f}};
    for (int i = 1; i <= 9; ++i)
        diagonal.push_back({'m', 0, static_cast<float>(i), 0.5f * static_cast<float>(i)});
    diagonal.push_back({'e', 0, 10.0f, 5.0f});
    // A swipe advances one unit per step along its longer side and in proportion along the other.
    // From (-2, 1) to (2, 0) there are 4 steps, so y drops by 0.25 each time. With equal ends
    // there are no moves, just begin and end.
    const std::vector<Case> cases = {
        {"touch tap 10 20\n", {{'b', 0, 10.0f, 20.0f}, {'e', 0, 10.0f, 20.0f}}},
        {"touch swipe 0 0 10 5\n", diagonal},
        {"touch swipe 5 5 5 2\n", {{'b', 0, 5, 5}, {'m', 0, 5, 4}, {'m', 0, 5, 3}, {'e', 0, 5, 2}}},
        {"touch swipe 3 0 0 0\n", {{'b', 0, 3, 0}, {'m', 0, 2, 0}, {'m', 0, 1, 0}, {'e', 0, 0, 0}}},
        {"touch swipe 1 1 1 1\n", {{'b', 0, 1, 1}, {'e', 0, 1, 1}}},
        {"touch swipe -2 1 2 0\n",
         {{'b', 0, -2, 1}, {'m', 0, -1, 0.75f}, {'m', 0, 0, 0.5f}, {'m', 0, 1, 0.25f}, {'e', 0, 2, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        view->events.clear();
        // The prompt is sent once the gesture has been posted, so reading it ensures that the work
        // is waiting before the scheduler is pumped.
        EXPECT_EQ(client->exchange(c.line, 2), "> ");
        EXPECT_TRUE(view->events.empty());  // nothing happens off the main thread
        pumpScheduler();
        // Fatal on a wrong count, because the loop below indexes both lists together.
        ASSERT_EQ(view->events.size(), c.events.size());
        for (std::size_t i = 0; i < c.events.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(view->events[i].phase, c.events[i].phase);
            EXPECT_FLOAT_EQ(view->events[i].x, c.events[i].x);
            EXPECT_FLOAT_EQ(view->events[i].y, c.events[i].y);
            // The id is chosen by the console, so it is compared with that of the gesture's first
            // event and not with a fixed number.
            EXPECT_EQ(view->events[i].id, view->events[0].id);  // one touch per gesture
        }
    }
    EXPECT_EQ(view->badCounts, 0);
}

TEST_F(ConsoleTest, DirectorPauseAndResumeRunOnTheMainThread)
{
    auto client = startAndConnect();
    ASSERT_FALSE(director_->isPaused());

    EXPECT_EQ(client->exchange("director pause\n", 2), "> ");
    // The prompt has arrived, yet the director is unchanged: the command is merely queued until
    // the scheduler runs.
    EXPECT_FALSE(director_->isPaused());
    pumpScheduler();
    EXPECT_TRUE(director_->isPaused());

    // A paused director runs no scheduler pass, so resume comes through the host's main queue.
    EXPECT_EQ(client->exchange("director resume\n", 2), "> ");
    EXPECT_TRUE(director_->isPaused());
    pumpMainQueue();
    EXPECT_FALSE(director_->isPaused());

    EXPECT_EQ(client->exchange("director stop\n", 2), "> ");
    // Stop goes through the scheduler, which is still running at this point, while start below
    // uses the main queue for the same reason as resume.
    pumpScheduler();
    EXPECT_FALSE(director_->isAnimationRunning());
    EXPECT_EQ(client->exchange("director start\n", 2), "> ");
    pumpMainQueue();
    EXPECT_TRUE(director_->isAnimationRunning());
}

TEST_F(ConsoleTest, ResolutionSetsTheDesignSizeAndReportsTheWindow)
{
    RecordingView* view = installView();
    auto client = startAndConnect();

    // Setting a size prints nothing, so the reply is the prompt alone. The third number is the
    // policy, and the check below ties 2 to SHOW_ALL.
    EXPECT_EQ(client->exchange("resolution 100 50 2\n", 2), "> ");
    pumpScheduler();
    EXPECT_FLOAT_EQ(view->getDesignResolutionSize().width, 100.0f);
    EXPECT_FLOAT_EQ(view->getDesignResolutionSize().height, 50.0f);
    EXPECT_EQ(view->getResolutionPolicy(), zcore::ResolutionPolicy::SHOW_ALL);

    // The report is read on the main thread and follows the prompt.
    client->send("resolution\n");
    // The first prompt ends the command on the service thread. The report is written later, when
    // the main queue runs, and brings a prompt of its own.
    EXPECT_EQ(client->read(2), "> ");
    const std::string report = client->readUntil("\tsize: 100 x 50\n> ", [] { pumpMainQueue(); });
    // rfind with position 0 finds a match only at the very start, so this is a test for a prefix.
    // The window size that follows is not compared; the next check resumes at the design size.
    EXPECT_EQ(report.rfind("Window Size:\n\t", 0), 0u) << report;
    EXPECT_NE(report.find("\n\t100 x 50 (design resolution)\nResolution Policy: 2\nVisible Rect:\n\torigin: 0 x 0\n"
                          "\tsize: 100 x 50\n> "),
              std::string::npos)
        << report;
}

TEST_F(ConsoleTest, ConfigAndFileUtilsReportsComeFromTheMainThread)
{
    zcore::FileUtils* fileUtils = zcore::FileUtils::getInstance();
    ASSERT_NE(fileUtils, nullptr);
    // The file utilities are shared by the whole process, so the search paths are saved here and
    // restored at the end for the tests that follow.
    const std::vector<std::string> searchPaths = fileUtils->getSearchPaths();
    const std::string resources = zptest::processHome().file("console-res/");
    fs::create_directories(resources);
    std::ofstream(resources + "console-probe.txt") << "probe";
    // The flag puts the new path in front, and the report below is expected to list it first.
    fileUtils->addSearchPath(resources, true);
    // This lookup also fills the full path cache, which gives the report an entry to show.
    const std::string fullPath = fileUtils->fullPathForFilename("console-probe.txt");
    ASSERT_FALSE(fullPath.empty());

    auto client = startAndConnect();
    // Fetched from the same shared instance that the command prints, so its length is exactly what
    // has to be read, plus 2 for the prompt.
    const std::string info = zcore::Configuration::getInstance()->getInfo();
    client->send("config\n");
    EXPECT_EQ(client->read(2), "> ");
    EXPECT_EQ(client->read(info.size() + 2, [this] { pumpScheduler(); }), info + "> ");

    client->send("fileutils\n");
    EXPECT_EQ(client->read(2), "> ");
    // The report is read in two parts: up to the cache heading while pumping, then the cache
    // entries up to the prompt, which need no more pumping.
    std::string report = client->readUntil("\nFull Path Cache:\n", [this] { pumpScheduler(); });
    EXPECT_EQ(report.rfind("\nSearch Paths:\n" + resources + "\n", 0), 0u) << report;
    EXPECT_NE(report.find("\nResolution Order:\n"), std::string::npos);
    EXPECT_NE(report.find("\nWritable Path:\n" + fileUtils->getWritablePath() + "\n"), std::string::npos);
    report = client->readUntil("\n> ");
    EXPECT_NE(report.find("console-probe.txt -> " + fullPath + "\n"), std::string::npos) << report;

    // flush empties the cache: the next report lists nothing under it.
    EXPECT_EQ(client->exchange("fileutils flush\n", 2), "> ");
    // The flush travels by the main queue and the report by the scheduler. Without pumping here
    // first, the next report could still list the old entries.
    pumpMainQueue();
    client->send("fileutils\n");
    EXPECT_EQ(client->read(2), "> ");
    client->readUntil("\nFull Path Cache:\n", [this] { pumpScheduler(); });
    // The prompt follows the heading directly, which is what an empty cache looks like.
    EXPECT_EQ(client->read(2), "> ");

    fileUtils->setSearchPaths(searchPaths);
    fileUtils->purgeCachedEntries();
}

TEST_F(ConsoleTest, ForwardsLogLinesOnlyWhileDebugMessagesAreOn)
{
    auto client = startAndConnect();
    const std::string version = std::string(zcore::zcoreVersion()) + "\n> ";

    zcore::log("console forward check %d", 1);  // off: dropped
    EXPECT_EQ(client->exchange("debugmsg on\n", 2), "> ");
    testing::internal::CaptureStdout();
    zcore::log("console forward check %d", 2);
    // The output on stdout is discarded; what matters is the copy that goes to the client.
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(client->readUntil("console forward check 2\n"), "console forward check 2\n");

    EXPECT_EQ(client->exchange("debugmsg off\n", 2), "> ");
    zcore::log("console forward check %d", 3);
    // A queued line would go out by the end of the pass that answers the first version.
    EXPECT_EQ(client->exchange("version\n", version.size()), version);
    EXPECT_EQ(client->exchange("version\n", version.size()), version);
}

// ---------------------------------------------------------------------------------------
// Uploads

TEST_F(ConsoleTest, UploadWritesIntoTheUploadFolderOnly)
{
    auto client = startAndConnect();
    const std::string writable = zcore::FileUtils::getInstance()->getWritablePath();
    const std::string folder = console_->getUploadFolder();
    ASSERT_EQ(folder, writable + "console-uploads/");
    // Removed first, so the uploads also prove that the console creates the folder when it is
    // missing.
    fs::remove_all(folder);

    struct Case {
        std::string line;
        std::string name;
        std::string content;
    };
    // "QUJD" is a full group and decodes to "ABC"; "RA==" ends with padding and gives the single
    // byte "D". Uploading note.txt twice must leave "D", not "ABCD"... the second write starts
    // from an empty file.
    const std::vector<Case> cases = {
        {"upload note.txt QUJD\n", "note.txt", "ABC"},
        {"upload two.bin QUJDREVG\r\n", "two.bin", "ABCDEF"},   // the "\r" is a cut group
        {"upload padded QUJDRA==\n", "padded", "ABCD"},
        {"upload note.txt RA==\n", "note.txt", "D"},            // replaced, not appended
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(client->exchange(c.line, 2), "> ");
        // Read as soon as the prompt arrives, so the console must have finished writing the file
        // before it prompts.
        EXPECT_EQ(readFile(folder + c.name), c.content);
        EXPECT_FALSE(fs::exists(writable + c.name));
    }
}

TEST_F(ConsoleTest, UploadRefusesUnsafeNamesAndWritesNothing)
{
    auto client = startAndConnect();
    const std::string home = zptest::processHome().path();
    const std::string folder = console_->getUploadFolder();
    // Created before the snapshot is taken, so that the folder itself does not count as a
    // difference if the console creates it.
    fs::create_directories(folder);
    const std::set<std::string> before = filesUnder(home);
    const std::string refused = "upload: invalid file name!\n> ";
    const std::string version = std::string(zcore::zcoreVersion()) + "\n> ";

    // Covers path separators, relative names, characters that some file systems reserve, control
    // characters, an embedded zero byte given with its explicit length, and an empty name, which
    // leaves two blanks in a row on the line.
    const std::vector<std::string> names = {
        "a/b", "../x", "..", ".", "a\\b", "/etc/x", "x:y", "a?b", "a%b", "a*b", "a<b", "a>b",
        "a\"b", "a|b", "a\rb", "a\tb", std::string("a\0b", 3), "",
        // Hidden names, and names made only of dots.
        ".hidden", ".bashrc", "...", "....",
    };
    for (const auto& name : names) {
        SCOPED_TRACE("name '" + name + "'");
        // The rest of a refused line is not read as a command: "version" answers next.
        const std::string line = "upload " + name + " QUJD\nversion\n";
        // Both answers are read together: had "QUJD" been taken for a command, an "Unknown
        // command" reply would stand between them.
        EXPECT_EQ(client->exchange(line, refused.size() + version.size()), refused + version);
    }
    // A line feed inside the name ends the line as well.
    EXPECT_EQ(client->exchange("upload ab\nversion\n", refused.size() + version.size()), refused + version);

    // Compares the paths under the whole home directory, so a file that escaped the upload folder
    // into it would be found too.
    EXPECT_EQ(filesUnder(home), before);
}

// An upload may not fill the disk: past 1 MiB it is refused, its partial file removed and
// the rest of its line skipped.
TEST_F(ConsoleTest, UploadsAreCappedInSize)
{
    auto client = startAndConnect();
    const std::string folder = console_->getUploadFolder();
    const std::string version = std::string(zcore::zcoreVersion()) + "\n> ";
    // "AAAA" decodes to three zero bytes; the console reads a byte at a time, so this waits
    // longer than one exchange.
    const std::string tooLarge(4 * ((std::size_t(1) << 20) / 3 + 2), 'A');
    const std::string refused = "upload: file too large!\n> ";
    client->send("upload big.bin " + tooLarge + "\nversion\n");
    std::string reply;
    // A single read gives up after three seconds, so the loop repeats it until both replies are
    // complete or a minute has passed.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (reply.size() < refused.size() + version.size() && std::chrono::steady_clock::now() < deadline)
        reply += client->read(refused.size() + version.size() - reply.size());
    EXPECT_EQ(reply, refused + version);
    // The refusal comes after many bytes have been accepted, so this checks that the part already
    // received does not stay on disk.
    EXPECT_FALSE(fs::exists(folder + "big.bin"));
}

// ---------------------------------------------------------------------------------------
// Starting and stopping

TEST_F(ConsoleTest, StopClosesTheSocketsAndJoinsTheThread)
{
    auto client = startAndConnect();
    // Copied because startAndConnect stores a new port when the console listens again, and the old
    // one is needed for the late client.
    const int port = port_;
    // Includes the service thread, so one thread fewer is expected after the stop.
    const std::size_t threadsWhileServing = consoleThreadCount();

    // A second start while serving is refused, and the socket stays the caller's.
    const int spare = ::socket(AF_INET, SOCK_STREAM, 0);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(console_->listenOnFileDescriptor(spare));
    EXPECT_FALSE(console_->listenOnTCP(0));
    EXPECT_NE(testing::internal::GetCapturedStdout().find(
                  "Console already started. 'stop' it before calling 'listen' again"),
              std::string::npos);
    // close succeeds only if the descriptor is still open, which shows that the refused call did
    // not close it.
    EXPECT_EQ(::close(spare), 0);

    // A client in the middle of a line must not hold the service thread.
    client->send("hel");
    // Gives the service thread time to begin reading the unfinished line, so that stop really
    // meets it in that state.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const auto start = Clock::now();
    console_->stop();
    // Well below any wait for the rest of the line: stop has to interrupt the read and not sit it
    // out.
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(1));
    EXPECT_FALSE(console_->isRunning());
    EXPECT_EQ(console_->getListeningPort(), 0);
    const auto joined = Clock::now() + std::chrono::seconds(1);
    // A joined thread can stay visible under /proc for a moment, so the count is polled for up to
    // a second before it is checked.
    while (consoleThreadCount() != threadsWhileServing - 1 && Clock::now() < joined)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(consoleThreadCount(), threadsWhileServing - 1);
    EXPECT_TRUE(client->waitForClose());
    Client late(port);
    // The listening socket is closed as well, so a new connection to the old port is refused.
    EXPECT_FALSE(late.connected());

    console_->stop();  // a second stop does nothing

    // Listening again serves normally.
    auto again = startAndConnect();
    const std::string version = std::string(zcore::zcoreVersion()) + "\n> ";
    EXPECT_EQ(again->exchange("version\n", version.size()), version);
}

TEST_F(ConsoleTest, ReleasingAServingConsoleStopsIt)
{
    auto client = startAndConnect();
    console_->release();
    // Cleared so that TearDown does not release the console a second time.
    console_ = nullptr;
    // The client sees its connection end without stop having been called, so giving up the last
    // reference shuts the service down as well.
    EXPECT_TRUE(client->waitForClose());
}

}  // namespace
