/*
 * Sends and receives IPv4 datagrams, with a thread per socket that blocks in receiveLoop and
 * passes what arrives through deliver to the handlers. The handlers sit in an immutable set behind
 * a shared pointer: setters swap in a new set under handlersMutex, and the thread copies the
 * pointer before calling out, so no handler runs under that lock. ioMutex orders connecting,
 * sending and closing. In connected mode the thread first waits until Connect or Close sets
 * connectAttempted. Close stops the thread before it releases the descriptor, unless it runs on
 * that thread.
 */
#include "Networking/UDPSocket.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace udp_socket_detail {

// Gives callers something they can always call: invoking an empty std::function would throw.
BaseSocket::ErrorCallback orIgnore(BaseSocket::ErrorCallback callback)
{
    return callback ? std::move(callback) : BaseSocket::ErrorCallback(&BaseSocket::ignoreError);
}

}  // namespace udp_socket_detail

using udp_socket_detail::orIgnore;

UDPSocket::UDPSocket(bool connectedMode, ErrorCallback onError, int existingDescriptor, RawMessageHandler rawHandler,
                     MessageHandler textHandler)
    : BaseSocket(orIgnore(std::move(onError)), SOCK_DGRAM, existingDescriptor),
      handlers(std::make_shared<const Handlers>(Handlers{std::move(textHandler), std::move(rawHandler)})),
      connectAttempted(existingDescriptor >= 0)  // a descriptor handed in may be connected already
{
    // Started in the body, once the members it reads (handlers, stopFlag, connectAttempted) are
    // built.
    receiveThread = std::thread(connectedMode ? &UDPSocket::Receive : &UDPSocket::ReceiveFrom, this);
}

UDPSocket::~UDPSocket()
{
    Close();
    waitForReceiveThread();
    // Released from its own handler: the loop ends on closed without touching the socket.
    if (receiveThread.joinable())
        receiveThread.detach();
}

bool UDPSocket::Connect(const std::string& host, uint16_t port, ErrorCallback onError)
{
    onError = orIgnore(std::move(onError));
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* results = nullptr;
    const int status = ::getaddrinfo(host.c_str(), nullptr, &hints, &results);
    if (status != 0) {
        onError(errno, std::string("Invalid address.") + ::gai_strerror(status));
        return false;
    }
    bool found = false;
    uint32_t address = 0;
    for (addrinfo* entry = results; entry; entry = entry->ai_next) {
        if (entry->ai_family == AF_INET) {
            // Already in network byte order, as the other Connect expects, and copied out before
            // the list is freed. The first IPv4 entry wins.
            address = reinterpret_cast<const sockaddr_in*>(entry->ai_addr)->sin_addr.s_addr;
            found = true;
            break;
        }
    }
    ::freeaddrinfo(results);
    if (!found) {
        onError(EAFNOSUPPORT, "Invalid address.No IPv4 address for the host.");
        return false;
    }
    return Connect(address, port, std::move(onError));
}

bool UDPSocket::Connect(uint32_t address, uint16_t port, ErrorCallback onError)
{
    onError = orIgnore(std::move(onError));
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(port);
    peer.sin_addr.s_addr = address;
    {
        std::lock_guard<std::mutex> lock(handlersMutex);
        // Stored before connecting, because recv names no sender and the receive loop reports this
        // address instead.
        remoteAddress = peer;
    }
    int result = -1;
    {
        std::lock_guard<std::mutex> lock(ioMutex);
        if (!closed)
            result = ::connect(descriptor, reinterpret_cast<const sockaddr*>(&peer), sizeof peer);
        else
            errno = EBADF;
    }
    // Saved at once, since the locking and notifying below may change errno.
    const int connectError = errno;
    {
        std::lock_guard<std::mutex> lock(handlersMutex);
        // Set after a failed connect too: it says that the attempt is over, not that it succeeded,
        // and releases the waiting receive loop.
        connectAttempted = true;
    }
    connectCondition.notify_all();
    if (result != 0) {
        onError(connectError, "Connection failed to the host.");
        return false;
    }
    return true;
}

long UDPSocket::Send(const void* data, std::size_t count)
{
    std::lock_guard<std::mutex> lock(ioMutex);
    if (closed)
        return -1;
    const long sent = ::send(descriptor, data, count, 0);
    if (sent < 0)
        std::perror("send");
    return sent;
}

// Works in two stages. Under ioMutex it marks the socket closed and wakes the thread from either
// wait, the condition or the receive call. It then lets go of ioMutex to join, because a handler
// still running may need that mutex in Send and would otherwise deadlock with the join. The
// descriptor is closed last, so the loop cannot receive on a number the system has given to
// something else.
void UDPSocket::Close()
{
    {
        std::lock_guard<std::mutex> lock(ioMutex);
        if (closed.exchange(true))
            return;
        *stopFlag = true;
        {
            // Taken inside ioMutex; nothing here takes the two in the opposite order, and new code
            // must not either.
            std::lock_guard<std::mutex> wake(handlersMutex);
            connectAttempted = true;
        }
        connectCondition.notify_all();
        // Wakes a receive that is waiting; the loop sees closed and ends.
        ::shutdown(descriptor, SHUT_RDWR);
        // Joining from the receive thread would mean waiting for itself, so the descriptor is
        // released right away; the destructor deals with the thread later.
        if (receiveThread.get_id() == std::this_thread::get_id() || !receiveThread.joinable()) {
            closeDescriptorLocked();
            return;
        }
    }
    waitForReceiveThread();
    std::lock_guard<std::mutex> lock(ioMutex);
    closeDescriptorLocked();
}

void UDPSocket::waitForReceiveThread()
{
    if (receiveThread.joinable() && receiveThread.get_id() != std::this_thread::get_id())
        receiveThread.join();
}

void UDPSocket::setMessageHandler(MessageHandler handler)
{
    std::lock_guard<std::mutex> lock(handlersMutex);
    // The set is replaced whole, carrying the other two handlers over. A delivery already under
    // way finishes with the set it copied.
    handlers = std::make_shared<const Handlers>(Handlers{std::move(handler), handlers->rawMessageHandler, handlers->wakeHandler});
}

void UDPSocket::setRawMessageHandler(RawMessageHandler handler)
{
    std::lock_guard<std::mutex> lock(handlersMutex);
    handlers = std::make_shared<const Handlers>(Handlers{handlers->messageHandler, std::move(handler), handlers->wakeHandler});
}

void UDPSocket::setWakeHandler(WakeHandler handler)
{
    std::lock_guard<std::mutex> lock(handlersMutex);
    handlers = std::make_shared<const Handlers>(Handlers{handlers->messageHandler, handlers->rawMessageHandler, std::move(handler)});
}

void UDPSocket::wake()
{
    std::shared_ptr<const Handlers> current;
    {
        std::lock_guard<std::mutex> lock(handlersMutex);
        current = handlers;
    }
    if (current->wakeHandler)
        current->wakeHandler();
}

void UDPSocket::Receive(UDPSocket* socket)
{
    receiveLoop(socket, false);
}

void UDPSocket::ReceiveFrom(UDPSocket* socket)
{
    receiveLoop(socket, true);
}

void UDPSocket::receiveLoop(UDPSocket* socket, bool fromAnySender)
{
    // Shared with the socket, so the loop can see it was closed even once the socket is gone.
    const std::shared_ptr<const std::atomic<bool>> stop = socket->stopFlag;
    // One byte more than the largest datagram, for the NUL after it.
    std::vector<char> buffer(static_cast<std::size_t>(socket->bufferSize) + 1);
    if (!fromAnySender) {
        std::unique_lock<std::mutex> lock(socket->handlersMutex);
        socket->connectCondition.wait(lock, [&] { return socket->connectAttempted; });
    }
    if (*stop)
        return;
    // After a wait ends, what is queued already is taken without waiting: one burst.
    bool waiting = true;
    // Alternates between a blocking receive and draining. With three datagrams queued, the
    // blocking call takes the first and wake() runs once, two calls with MSG_DONTWAIT take the
    // others, and a fourth fails with EAGAIN, which turns blocking back on.
    for (;;) {
        sockaddr_in sender{};
        socklen_t senderLength = sizeof sender;
        const int flags = waiting ? 0 : MSG_DONTWAIT;
        const long received =
            fromAnySender ? ::recvfrom(socket->descriptor, buffer.data(), socket->bufferSize, flags,
                                       reinterpret_cast<sockaddr*>(&sender), &senderLength)
                          : ::recv(socket->descriptor, buffer.data(), socket->bufferSize, flags);
        // Checked before the result is looked at: a receive woken by shutdown can return 0, which
        // otherwise counts as an empty datagram and is delivered with a count of 0.
        if (*stop)
            return;
        if (received < 0) {
            if (!waiting && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                waiting = true;
                continue;
            }
            std::perror("recvfrom");
            return;
        }
        if (waiting) {
            waiting = false;
            socket->wake();
        }
        buffer[static_cast<std::size_t>(received)] = '\0';
        if (!fromAnySender) {
            std::lock_guard<std::mutex> lock(socket->handlersMutex);
            sender = socket->remoteAddress;
        }
        socket->deliver(buffer.data(), static_cast<int>(received), sender);
        if (*stop)
            return;
    }
}

// Both handlers get the datagram when both are set, the text one first. The raw handler's pointer
// leads into the loop's buffer, which the next receive overwrites, so a handler must copy what it
// wants to keep.
void UDPSocket::deliver(const char* data, int count, const sockaddr_in& sender)
{
    std::shared_ptr<const Handlers> current;
    {
        std::lock_guard<std::mutex> lock(handlersMutex);
        current = handlers;
    }
    if (!current->messageHandler && !current->rawMessageHandler)
        return;
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &sender.sin_addr, text, sizeof text);
    const std::string ip(text);
    const uint16_t port = ntohs(sender.sin_port);
    if (current->messageHandler)
        current->messageHandler(std::string(data, static_cast<std::size_t>(count)), ip, port);
    if (current->rawMessageHandler)
        current->rawMessageHandler(data, count, ip, port);
}
