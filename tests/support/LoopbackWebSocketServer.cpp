/*
 * Runs a libwebsockets TLS server on one service thread, steered by tests from their own threads.
 * A test call changes fields under the mutex and, where the service thread must act, wakes it; lws
 * then raises LWS_CALLBACK_EVENT_WAIT_CANCELLED, and applyCommands carries the changes to the
 * connections. Incoming pieces are gathered into a message, recorded, answered by the responder
 * and queued per connection; the writable callback sends the queue one frame at a time. The
 * connection map and holdApplied are used without the lock because the service thread alone works
 * on them while it runs.
 */
#include "LoopbackWebSocketServer.h"

#include <libwebsockets.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace zptest {

namespace loopback_websocket_detail {

// One frame on the wire: its bytes and the lws write flags (type, continuation, no-fin).
struct WireFrame {
    std::string bytes;
    int flags = LWS_WRITE_TEXT;
};

// What one client is still to be sent, in order, and the message being gathered from it. The text
// or binary type is kept from the first fragment, since continuation frames carry none.
struct Connection {
    std::deque<WireFrame> out;
    std::string in;
    bool inBinary = false;
};

// Ten bytes with fragmentBytes 4 become frames of 4, 4 and 2: the first carries the type, the
// other two are continuations, and only the last ends the message. A payload that fits, an empty
// one included, takes the early return and still yields one frame.
std::vector<WireFrame> splitIntoFrames(const LoopbackWebSocketServer::Frame& frame, std::size_t fragmentBytes)
{
    const int type = frame.isBinary ? LWS_WRITE_BINARY : LWS_WRITE_TEXT;
    std::vector<WireFrame> frames;
    if (fragmentBytes == 0 || frame.payload.size() <= fragmentBytes) {
        frames.push_back({frame.payload, type});
        return frames;
    }
    for (std::size_t at = 0; at < frame.payload.size(); at += fragmentBytes) {
        const bool last = at + fragmentBytes >= frame.payload.size();
        frames.push_back({frame.payload.substr(at, fragmentBytes), lws_write_ws_flags(type, at == 0, last)});
    }
    return frames;
}

}  // namespace loopback_websocket_detail

using namespace loopback_websocket_detail;

struct LoopbackWebSocketServer::Impl {
    std::string folder;
    int port = 0;
    lws_context* context = nullptr;
    std::thread thread;
    // Atomic because the service loop reads it without the mutex.
    std::atomic<bool> stopping{false};

    mutable std::mutex mutex;
    std::condition_variable changed;  // hold requests taken, handshakes let through, stopping
    Responder responder;
    std::vector<Frame> receivedFrames;
    std::vector<std::vector<WireFrame>> pushes;  // waiting for the service thread
    bool hold = false;
    // Numbers the setHoldBack calls; a caller waits until holdRequestsTaken has reached its own
    // number.
    int holdRequests = 0;
    int holdRequestsTaken = 0;
    bool holdApplied = false;  // service thread only
    bool holdHandshakes = false;
    int waitingHandshakes = 0;
    bool dropRequested = false;
    int connections = 0;
    int open = 0;
    std::string requestedProtocols;

    std::map<lws*, Connection> live;  // service thread only

    // Runs on the service thread after wake(). Several wakes may end in one run, so it takes
    // everything pending in one locked step and then works on its own copies.
    void applyCommands()
    {
        std::vector<std::vector<WireFrame>> newPushes;
        bool drop = false;
        bool holdNow = false;
        int holdRequestsSeen = 0;
        {
            std::lock_guard<std::mutex> lock(mutex);
            newPushes.swap(pushes);
            drop = dropRequested;
            // A drop is a single event: connections made after this run are not touched by it.
            dropRequested = false;
            holdNow = hold;
            holdRequestsSeen = holdRequests;
        }
        if (drop) {
            // Only the socket is shut down here. The entry leaves the map later, when lws reports
            // LWS_CALLBACK_CLOSED, so the loop's iterator stays valid.
            for (auto& entry : live)
                shutdown(lws_get_socket_fd(entry.first), SHUT_RDWR);
        }
        // A push reaches the connections open at this moment; with none open it is gone. All
        // frames of a message are queued together, so no reply can land between its fragments.
        for (auto& entry : live)
            for (const auto& frames : newPushes)
                entry.second.out.insert(entry.second.out.end(), frames.begin(), frames.end());
        if (holdNow != holdApplied) {
            holdApplied = holdNow;
            for (auto& entry : live)
                lws_rx_flow_control(entry.first, holdNow ? 0 : 1);
        }
        {
            // Reported only once the flow control is set, and with the number read at the start.
            // If request 3 arrives while this run works on request 2, the count becomes 2 and the
            // third caller waits for the next run.
            std::lock_guard<std::mutex> lock(mutex);
            holdRequestsTaken = holdRequestsSeen;
        }
        changed.notify_all();
        // Writable callbacks that came during a hold sent nothing and asked for no other, so the
        // queues must be started again here.
        if (!holdApplied)
            for (auto& entry : live)
                if (!entry.second.out.empty())
                    lws_callback_on_writable(entry.first);
    }

    int onReceive(lws* wsi, const void* in, std::size_t len)
    {
        Connection& connection = live[wsi];
        if (lws_is_first_fragment(wsi)) {
            connection.in.clear();
            connection.inBinary = lws_frame_is_binary(wsi) != 0;
        }
        connection.in.append(static_cast<const char*>(in), len);
        // lws may hand over one frame in several pieces, so the message is whole only when its
        // final frame has no bytes left to come.
        if (!lws_is_final_fragment(wsi) || lws_remaining_packet_payload(wsi) != 0)
            return 0;
        Frame frame{std::move(connection.in), connection.inBinary};
        // A moved-from string has unspecified contents, so it is emptied explicitly.
        connection.in.clear();
        Responder respond;
        {
            std::lock_guard<std::mutex> lock(mutex);
            receivedFrames.push_back(frame);
            // Copied so that it runs without the lock: a responder may call push(), received() or
            // setResponder() without a deadlock. It must not call setHoldBack(), which would wait
            // for this very thread.
            respond = responder;
        }
        const std::vector<Frame> replies = respond ? respond(frame) : std::vector<Frame>{frame};
        for (const Frame& reply : replies)
            connection.out.push_back({reply.payload, reply.isBinary ? LWS_WRITE_BINARY : LWS_WRITE_TEXT});
        if (!connection.out.empty() && !holdApplied)
            lws_callback_on_writable(wsi);
        return 0;
    }

    // Sends one frame per writable callback and asks for another while the queue is not empty.
    // During a hold the frames stay queued.
    int onWriteable(lws* wsi)
    {
        auto found = live.find(wsi);
        if (found == live.end() || found->second.out.empty() || holdApplied)
            return 0;
        WireFrame frame = std::move(found->second.out.front());
        found->second.out.pop_front();
        // lws_write puts the frame header into the LWS_PRE bytes before the payload, so the buffer
        // must have that room in front.
        std::vector<unsigned char> buffer(LWS_PRE + frame.bytes.size());
        std::copy(frame.bytes.begin(), frame.bytes.end(), buffer.begin() + LWS_PRE);
        // A short or failed write returns -1, which makes lws close the connection.
        if (lws_write(wsi, buffer.data() + LWS_PRE, frame.bytes.size(), static_cast<lws_write_protocol>(frame.flags)) <
            static_cast<int>(frame.bytes.size()))
            return -1;
        if (!found->second.out.empty())
            lws_callback_on_writable(wsi);
        return 0;
    }

    static int callback(lws* wsi, lws_callback_reasons reason, void*, void* in, std::size_t len)
    {
        auto* impl = static_cast<Impl*>(lws_context_user(lws_get_context(wsi)));
        if (!impl)
            return 0;
        switch (reason) {
        case LWS_CALLBACK_FILTER_PROTOCOL_CONNECTION: {
            std::string protocols;
            const int length = lws_hdr_total_length(wsi, WSI_TOKEN_PROTOCOL);
            if (length > 0) {
                // One byte more for the terminator lws_hdr_copy writes; it is cut off again
                // afterwards.
                protocols.resize(static_cast<std::size_t>(length) + 1);
                lws_hdr_copy(wsi, protocols.data(), length + 1, WSI_TOKEN_PROTOCOL);
                protocols.resize(static_cast<std::size_t>(length));
            }
            std::unique_lock<std::mutex> lock(impl->mutex);
            impl->requestedProtocols = protocols;
            // The answer to the upgrade goes out after this returns.
            if (impl->holdHandshakes) {
                ++impl->waitingHandshakes;
                // The wait releases the mutex, so the test can read heldHandshakes() and lift the
                // hold. It also ends on stopping, or the destructor's join would never return.
                impl->changed.wait(lock, [impl] { return !impl->holdHandshakes || impl->stopping; });
                --impl->waitingHandshakes;
            }
            return 0;
        }
        case LWS_CALLBACK_ESTABLISHED: {
            // Creates the entry at once, so a push also reaches a client that has sent nothing.
            impl->live[wsi];
            // applyCommands sets the flow control only when the hold changes, so a client arriving
            // during one has its reading stopped here.
            if (impl->holdApplied)
                lws_rx_flow_control(wsi, 0);
            std::lock_guard<std::mutex> lock(impl->mutex);
            ++impl->connections;
            ++impl->open;
            return 0;
        }
        case LWS_CALLBACK_RECEIVE:
            return impl->onReceive(wsi, in, len);
        case LWS_CALLBACK_SERVER_WRITEABLE:
            return impl->onWriteable(wsi);
        case LWS_CALLBACK_CLOSED:
            // Lowers the count only for a connection that was counted when it was established.
            if (impl->live.erase(wsi)) {
                std::lock_guard<std::mutex> lock(impl->mutex);
                --impl->open;
            }
            return 0;
        case LWS_CALLBACK_EVENT_WAIT_CANCELLED:
            impl->applyCommands();
            return 0;
        default:
            return 0;
        }
    }

    // lws_cancel_service may be called from another thread, which is why commands reach the
    // service thread this way and not through direct calls on its connections.
    void wake()
    {
        if (context)
            lws_cancel_service(context);
    }
};

// The thread starts last, after the context and port are set; neither changes while it runs, so
// port() and url() need no lock. Throws when the folder, the context or the port cannot be had.
LoopbackWebSocketServer::LoopbackWebSocketServer(Certificate certificate) : impl_(std::make_unique<Impl>())
{
    // Static because lws keeps using the table for as long as the context lives.
    static const lws_protocols kProtocols[] = {
        {"zp-echo", &Impl::callback, 0, 0, 0, nullptr, 0},
        {nullptr, nullptr, 0, 0, 0, nullptr, 0},
    };

    // mkdtemp replaces the X's in place, so pattern then holds the real folder name.
    std::string pattern = (std::filesystem::temp_directory_path() / "zp-wss-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("LoopbackWebSocketServer: cannot make a temp folder");
    impl_->folder = pattern;
    zploopback::LoopbackHttpsServer::makeCertificates(impl_->folder, certificate);

    const std::string certificateFile = impl_->folder + "/server.pem";
    const std::string keyFile = impl_->folder + "/server.key";
    lws_context_creation_info info{};
    // Port 0 leaves the choice to the OS; the number is read back from the vhost once the context
    // exists.
    info.port = 0;
    info.iface = "127.0.0.1";
    info.protocols = kProtocols;
    // The server makes no client connections: no system trust store to load.
    info.options = LWS_SERVER_OPTION_DO_SSL_GLOBAL_INIT | LWS_SERVER_OPTION_DISABLE_IPV6 |
                   LWS_SERVER_OPTION_DISABLE_OS_CA_CERTS;
    info.ssl_cert_filepath = certificateFile.c_str();
    info.ssl_private_key_filepath = keyFile.c_str();
    info.user = impl_.get();
    info.gid = -1;
    info.uid = -1;
    info.fd_limit_per_thread = 64;
    impl_->context = lws_create_context(&info);
    if (!impl_->context)
        throw std::runtime_error("LoopbackWebSocketServer: cannot start libwebsockets");
    // "default" is the name lws gives the vhost it makes from the creation info.
    impl_->port = lws_get_vhost_listen_port(lws_get_vhost_by_name(impl_->context, "default"));
    if (impl_->port <= 0)
        throw std::runtime_error("LoopbackWebSocketServer: no listening port");
    Impl* impl = impl_.get();
    impl_->thread = std::thread([impl] {
        while (!impl->stopping)
            lws_service(impl->context, 0);
    });
}

LoopbackWebSocketServer::~LoopbackWebSocketServer()
{
    {
        // Set under the mutex so that a waiter cannot check its condition, miss the change and
        // then sleep through the notification.
        std::lock_guard<std::mutex> lock(impl_->mutex);
        impl_->stopping = true;
    }
    impl_->changed.notify_all();
    impl_->wake();
    if (impl_->thread.joinable())
        impl_->thread.join();
    // Closing what is still open calls back into Impl, so this comes after the join and while
    // impl_ is alive.
    lws_context_destroy(impl_->context);
    std::error_code ignored;
    std::filesystem::remove_all(impl_->folder, ignored);
}

int LoopbackWebSocketServer::port() const
{
    return impl_->port;
}

std::string LoopbackWebSocketServer::url(const std::string& path) const
{
    return "wss://127.0.0.1:" + std::to_string(impl_->port) + path;
}

std::string LoopbackWebSocketServer::caFile() const
{
    return impl_->folder + "/ca.pem";
}

// Applies from the next whole message on; an empty function brings the echo back.
void LoopbackWebSocketServer::setResponder(Responder responder)
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->responder = std::move(responder);
}

void LoopbackWebSocketServer::push(Frame frame, std::size_t fragmentBytes)
{
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        impl_->pushes.push_back(splitIntoFrames(frame, fragmentBytes));
    }
    impl_->wake();
}

void LoopbackWebSocketServer::setHoldBack(bool hold)
{
    int request = 0;
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        impl_->hold = hold;
        request = ++impl_->holdRequests;
    }
    impl_->wake();
    // Waits, so a frame the client sends next meets the new setting.
    std::unique_lock<std::mutex> lock(impl_->mutex);
    // Gives up after 10 seconds, for instance when a held handshake keeps the service thread from
    // taking commands.
    if (!impl_->changed.wait_for(lock, std::chrono::seconds(10),
                                 [&] { return impl_->holdRequestsTaken >= request || impl_->stopping; }))
        throw std::runtime_error("LoopbackWebSocketServer: the service thread did not take the hold");
}

void LoopbackWebSocketServer::setHoldHandshakes(bool hold)
{
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        impl_->holdHandshakes = hold;
    }
    // No wake() is needed: a held service thread sleeps on this condition variable, not in
    // lws_service.
    impl_->changed.notify_all();
}

int LoopbackWebSocketServer::heldHandshakes() const
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->waitingHandshakes;
}

void LoopbackWebSocketServer::dropConnections()
{
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        impl_->dropRequested = true;
    }
    impl_->wake();
}

// Returns a copy, so the caller can go through it while more messages arrive.
std::vector<LoopbackWebSocketServer::Frame> LoopbackWebSocketServer::received() const
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->receivedFrames;
}

int LoopbackWebSocketServer::connectionCount() const
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->connections;
}

int LoopbackWebSocketServer::openConnections() const
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->open;
}

std::string LoopbackWebSocketServer::lastRequestedProtocols() const
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->requestedProtocols;
}

}  // namespace zptest
