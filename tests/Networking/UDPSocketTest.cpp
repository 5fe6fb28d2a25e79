// The datagram socket against real sockets on 127.0.0.1 (and a local datagram pair for the
// largest datagram, which IPv4 cannot carry): whole datagrams with a NUL after them, empty
// ones, the connected peer only, closing once, and the failures' texts.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include "FakeMatchServer.h"
#include "Networking/UDPSocket.h"

namespace udp_socket_test {

using zptest::eventually;
using zptest::FakeMatchServer;

// Gathers what the socket's handlers deliver on its receiving thread, so the mutex guards every
// list. The raw handler fills raw, nulAfter, ips and ports in step, one entry per datagram, while
// the text handler fills texts alone. The handlers capture this, so a Received must be declared
// before its socket and outlive it.
struct Received {
    std::mutex mutex;
    std::vector<std::string> texts;
    std::vector<std::string> raw;  // the count's bytes
    std::vector<bool> nulAfter;
    std::vector<std::string> ips;
    std::vector<uint16_t> ports;

    UDPSocket::RawMessageHandler rawHandler()
    {
        return [this](const char* data, int count, const std::string& ip, uint16_t port) {
            std::lock_guard<std::mutex> lock(mutex);
            raw.emplace_back(data, static_cast<std::size_t>(count));
            // Reads one byte past the datagram, which relies on the socket keeping room for a
            // terminator: for "hi" this is data[2].
            nulAfter.push_back(data[count] == '\0');
            ips.push_back(ip);
            ports.push_back(port);
        };
    }
    UDPSocket::MessageHandler textHandler()
    {
        return [this](const std::string& text, const std::string&, uint16_t) {
            std::lock_guard<std::mutex> lock(mutex);
            texts.push_back(text);
        };
    }
    // Counts the raw handler's calls, so a test can poll for arrivals without holding the lock
    // between polls.
    std::size_t count()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return raw.size();
    }
};

TEST(UDPSocketTest, DeliversTheLargestDatagramWholeWithANulAfterItAndAShortOneAfterIt)
{
    int pair[2];
    // A local datagram pair keeps message boundaries as UDP does, but takes 65535 bytes in one
    // send, where IPv4 stops at 65507 (65535 less 20 for the IP header and 8 for the UDP header).
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0, pair), 0);
    int size = 1 << 20;
    ::setsockopt(pair[1], SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
    Received received;
    {
        UDPSocket socket(true, {}, pair[0], received.rawHandler(), received.textHandler());
        const std::string largest(65535, 'A');
        ASSERT_EQ(::send(pair[1], largest.data(), largest.size(), 0), 65535);
        // Sent after the long one so that leftovers would show: in a reused buffer data[2] still
        // holds an 'A' unless the terminator is written anew for each datagram.
        ASSERT_EQ(::send(pair[1], "hi", 2, 0), 2);
        ASSERT_TRUE(eventually([&] { return received.count() == 2; }));
        // Declared after the socket, so it is released before the socket's destructor runs; a
        // handler waiting for the mutex could otherwise never finish.
        std::lock_guard<std::mutex> lock(received.mutex);
        EXPECT_EQ(received.raw[0], largest);
        EXPECT_EQ(received.raw[1], "hi");
        EXPECT_EQ(received.nulAfter, (std::vector<bool>{true, true}));
        EXPECT_EQ(received.texts, (std::vector<std::string>{largest, "hi"}));
    }
    ::close(pair[1]);
}

TEST(UDPSocketTest, ConnectedModeHearsItsPeerOnlyAndDeliversEmptyDatagrams)
{
    FakeMatchServer peer;
    FakeMatchServer stranger;
    Received received;
    UDPSocket socket(true, {}, -1, received.rawHandler(), received.textHandler());
    ASSERT_TRUE(socket.Connect("127.0.0.1", peer.port()));
    // The peer learns the client's address from this datagram, so it has to arrive before anything
    // can be sent back.
    ASSERT_EQ(socket.Send("x", 1), 1);
    ASSERT_TRUE(peer.waitForDatagrams(1));
    const sockaddr_in client = peer.datagrams().back().sender;

    // Goes out first, so a missing filter would put "no" ahead of the peer's datagrams in the
    // lists.
    stranger.sendTo(client, {'n', 'o'});
    // A receive of 0 bytes is a valid datagram here, not an end of stream; the "ok" after it shows
    // that receiving goes on.
    peer.sendToClient({});
    peer.sendToClient({'o', 'k'});
    ASSERT_TRUE(eventually([&] { return received.count() == 2; }));
    // Leaves a wrongly accepted third datagram time to turn up before the lists are compared
    // exactly.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::lock_guard<std::mutex> lock(received.mutex);
    EXPECT_EQ(received.raw, (std::vector<std::string>{"", "ok"}));
    EXPECT_EQ(received.texts, (std::vector<std::string>{"", "ok"}));
    EXPECT_EQ(received.ips, (std::vector<std::string>{"127.0.0.1", "127.0.0.1"}));
    EXPECT_EQ(received.ports, (std::vector<uint16_t>{peer.port(), peer.port()}));
}

TEST(UDPSocketTest, UnconnectedModeNamesEachSender)
{
    FakeMatchServer first;
    FakeMatchServer second;
    Received received;
    UDPSocket socket(false, {}, -1, received.rawHandler());
    // Sending binds the socket to a port the two can answer.
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(first.port());
    target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Uses the descriptor directly because the socket has no peer to send to.
    ASSERT_EQ(::sendto(socket.getDescriptor(), "x", 1, 0, reinterpret_cast<sockaddr*>(&target), sizeof target), 1);
    ASSERT_TRUE(first.waitForDatagrams(1));
    const sockaddr_in client = first.datagrams().back().sender;
    first.sendTo(client, {'1'});
    // Waiting for the first before the second sends fixes the order, since datagrams of two
    // senders have none between them.
    ASSERT_TRUE(eventually([&] { return received.count() == 1; }));
    second.sendTo(client, {'2'});
    ASSERT_TRUE(eventually([&] { return received.count() == 2; }));
    std::lock_guard<std::mutex> lock(received.mutex);
    EXPECT_EQ(received.raw, (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(received.ports, (std::vector<uint16_t>{first.port(), second.port()}));
}

TEST(UDPSocketTest, ClosesOnceAndSendsNothingAfterwards)
{
    FakeMatchServer peer;
    auto socket = std::make_unique<UDPSocket>(true);
    ASSERT_TRUE(socket->Connect("127.0.0.1", peer.port()));
    const int descriptor = socket->getDescriptor();
    socket->Close();
    EXPECT_TRUE(socket->isClosed());
    // The number is free again; whoever takes it next must keep it through a second Close and
    // the destructor.
    const int reused = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    // POSIX hands out the lowest free number, so getting the same one back shows that Close really
    // released it.
    ASSERT_EQ(reused, descriptor);
    // Cleared so that -1 with errno still 0 means the send was turned down before any system call;
    // a send on this descriptor would have set an error.
    errno = 0;
    EXPECT_EQ(socket->Send("x", 1), -1);
    EXPECT_EQ(errno, 0) << "a send after closing reached the system";
    socket->Close();
    socket.reset();
    // F_GETFD fails on a closed descriptor, so this shows that neither the second Close nor the
    // destructor closed the number's new holder.
    EXPECT_NE(::fcntl(reused, F_GETFD), -1);
    ::close(reused);
    EXPECT_FALSE(peer.waitForDatagrams(1, 0.05));
}

TEST(UDPSocketTest, ReleasedWhileWaitingOrClosedFromItsOwnHandlerLeavesNoThread)
{
    FakeMatchServer peer;
    {
        UDPSocket waiting(true);
        ASSERT_TRUE(waiting.Connect("127.0.0.1", peer.port()));
    }  // the destructor wakes and joins the receive
    std::atomic<int> calls{0};
    // The handler needs the socket before the constructor has returned, so it goes through this
    // pointer, which is set before Connect and thus before a datagram can come.
    UDPSocket* self = nullptr;
    auto closing = std::make_unique<UDPSocket>(true, UDPSocket::ErrorCallback(), -1,
                                               [&](const char*, int, const std::string&, uint16_t) {
                                                   ++calls;
                                                   // Runs on the receiving thread, which cannot join
                                                   // itself, so Close has to work without waiting for
                                                   // that thread.
                                                   self->Close();
                                               });
    self = closing.get();
    ASSERT_TRUE(closing->Connect("127.0.0.1", peer.port()));
    ASSERT_EQ(closing->Send("x", 1), 1);
    ASSERT_TRUE(peer.waitForDatagrams(1));
    peer.sendToClient({'a'});
    ASSERT_TRUE(eventually([&] { return closing->isClosed(); }));
    // Sent to a closed socket: it must not raise calls to 2.
    peer.sendToClient({'b'});
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    closing.reset();
    EXPECT_EQ(calls.load(), 1);

    // Released by its own handler: the thread ends without touching the freed socket.
    std::unique_ptr<UDPSocket> owned;
    std::atomic<bool> released{false};
    owned = std::make_unique<UDPSocket>(true, UDPSocket::ErrorCallback(), -1,
                                        [&](const char*, int, const std::string&, uint16_t) {
                                            owned.reset();
                                            released = true;
                                        });
    ASSERT_TRUE(owned->Connect("127.0.0.1", peer.port()));
    ASSERT_EQ(owned->Send("y", 1), 1);
    // Two, because the peer already counted the "x" of the socket before; the reply must go to the
    // newer client.
    ASSERT_TRUE(peer.waitForDatagrams(2));
    peer.sendToClient({'c'});
    EXPECT_TRUE(eventually([&] { return released.load(); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

// A wait for datagrams that ends wakes the handler once; what queued up meanwhile comes after
// it without another wake, and the next datagram after the queue ran dry wakes it again.
TEST(UDPSocketTest, OneWakePerBurstOfQueuedDatagrams)
{
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0, pair), 0);
    std::mutex mutex;
    // Wakes and datagrams share one list, so their order relative to each other can be checked.
    std::vector<std::string> events;
    std::atomic<bool> holdFirstWake{true};
    {
        UDPSocket socket(true, {}, pair[0], [&](const char* data, int count, const std::string&, uint16_t) {
            std::lock_guard<std::mutex> lock(mutex);
            events.emplace_back(data, static_cast<std::size_t>(count));
        });
        socket.setWakeHandler([&] {
            {
                // The lock ends before the wait below; held any longer, it would block count() and
                // the test could never clear holdFirstWake.
                std::lock_guard<std::mutex> lock(mutex);
                events.emplace_back("wake");
            }
            while (holdFirstWake)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
        const auto count = [&] {
            std::lock_guard<std::mutex> lock(mutex);
            return events.size();
        };
        ASSERT_EQ(::send(pair[1], "1", 1, 0), 1);
        // The one event is the wake itself: "1" is held back until the wake handler returns, which
        // lets "2" and "3" queue up behind it.
        ASSERT_TRUE(eventually([&] { return count() == 1; }));
        ASSERT_EQ(::send(pair[1], "2", 1, 0), 1);
        ASSERT_EQ(::send(pair[1], "3", 1, 0), 1);
        holdFirstWake = false;
        // Four events are the wake and the three datagrams; a wake for each datagram would give
        // six.
        ASSERT_TRUE(eventually([&] { return count() == 4; }));
        // Gives the receiver time to find the queue empty and wait again; a "4" arriving sooner
        // could still count as part of the burst.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_EQ(::send(pair[1], "4", 1, 0), 1);
        ASSERT_TRUE(eventually([&] { return count() == 6; }));
    }
    ::close(pair[1]);
    // Read without the mutex, as the socket and its handlers are gone by now.
    EXPECT_EQ(events, (std::vector<std::string>{"wake", "1", "2", "3", "wake", "4"}));
}

TEST(UDPSocketTest, ReportsAHostThatDoesNotResolveWithTheResolversText)
{
    std::vector<std::string> errors;
    UDPSocket socket(true);
    EXPECT_FALSE(socket.Connect("", 4000, [&](int, const std::string& text) { errors.push_back(text); }));
    // Checked straight after Connect, so the error callback has to run before Connect returns.
    ASSERT_EQ(errors.size(), 1u);
    // Asks the resolver library for its text at run time, since the wording differs between C
    // libraries.
    EXPECT_EQ(errors[0], std::string("Invalid address.") + ::gai_strerror(EAI_NONAME));
    // Still unconnected: a send fails with the system's error.
    EXPECT_LT(socket.Send("x", 1), 0);
}

}  // namespace udp_socket_test
