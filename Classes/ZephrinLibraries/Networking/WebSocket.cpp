#include "Networking/WebSocket.h"

#include <arpa/inet.h>
#include <libwebsockets.h>
#include <openssl/x509v3.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <deque>
#include <mutex>
#include <thread>

#include "Foundation/Core/Director.h"
#include "Foundation/Core/Scheduler.h"
#include "Foundation/ZPMessages.h"

namespace zcore::network {

namespace websocket_detail {

struct ParsedURL {
    std::string host;        // without brackets; what the certificate must name
    std::string hostHeader;  // as sent in "Host:" (brackets and a port that is not 443)
    int port = 443;
    std::string path = "/";
};

bool isHostCharacter(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_';
}

// "wss://host[:port][/path][?query]". No user information, no blanks or control characters
// (they would end up in the request line and the Host header).
bool parseURL(const std::string& url, ParsedURL& out)
{
    static const char kScheme[] = "wss://";
    if (url.size() <= sizeof kScheme - 1)
        return false;
    for (std::size_t i = 0; i < sizeof kScheme - 1; ++i)
        if (std::tolower(static_cast<unsigned char>(url[i])) != kScheme[i])
            return false;
    for (char c : url)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f)
            return false;

    const std::size_t start = sizeof kScheme - 1;
    std::size_t end = url.find_first_of("/?#", start);
    if (end == std::string::npos)
        end = url.size();
    const std::string authority = url.substr(start, end - start);
    if (authority.empty() || authority.find('@') != std::string::npos)
        return false;

    std::string portText;
    if (authority[0] == '[') {
        const std::size_t close = authority.find(']');
        if (close == std::string::npos || close == 1)
            return false;
        out.host = authority.substr(1, close - 1);
        for (char c : out.host)
            if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.')
                return false;
        if (close + 1 < authority.size()) {
            if (authority[close + 1] != ':')
                return false;
            portText = authority.substr(close + 2);
            if (portText.empty())
                return false;
        }
    } else {
        const std::size_t colon = authority.find(':');
        out.host = authority.substr(0, colon);
        if (colon != std::string::npos) {
            portText = authority.substr(colon + 1);
            if (portText.empty())
                return false;
        }
        if (out.host.empty())
            return false;
        for (char c : out.host)
            if (!isHostCharacter(c))
                return false;
    }
    if (!portText.empty()) {
        if (portText.size() > 5)
            return false;
        int port = 0;
        for (char c : portText) {
            if (!std::isdigit(static_cast<unsigned char>(c)))
                return false;
            port = port * 10 + (c - '0');
        }
        if (port < 1 || port > 65535)
            return false;
        out.port = port;
    }

    const bool isIPv6 = out.host.find(':') != std::string::npos;
    out.hostHeader = isIPv6 ? "[" + out.host + "]" : out.host;
    if (out.port != 443)
        out.hostHeader += ":" + std::to_string(out.port);

    std::string rest = url.substr(end);
    const std::size_t fragment = rest.find('#');
    if (fragment != std::string::npos)
        rest.erase(fragment);
    if (rest.empty())
        out.path = "/";
    else if (rest[0] == '?')
        out.path = "/" + rest;
    else
        out.path = rest;
    return true;
}

bool isIPAddress(const std::string& host)
{
    unsigned char buffer[sizeof(in6_addr)];
    return inet_pton(AF_INET, host.c_str(), buffer) == 1 || inet_pton(AF_INET6, host.c_str(), buffer) == 1;
}

// The library's own lines go to the engine log: errors and warnings only (never payloads).
void logFromLibrary(int, const char* line)
{
    std::string text(line ? line : "");
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    ZPLogMessage("libwebsockets: " + text);
}

void routeLibraryLogOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { lws_set_log_level(LLL_ERR | LLL_WARN, logFromLibrary); });
}

// A peer that never answers our close frame is cut off after this long.
constexpr lws_usec_t kCloseAckTimeoutUs = 2 * LWS_US_PER_SEC;

}  // namespace websocket_detail

using namespace websocket_detail;

// Threads: the fields marked "main" are touched by the main thread only, "network" by the
// socket's thread only; the rest is guarded by mutex or atomic.
// Invariant: onClose is posted at most once (ended), and nothing is posted after it.
struct WebSocket::Impl : std::enable_shared_from_this<Impl> {
    enum class State { Idle, Connecting, Open, Closing, Closed };

    // main
    WebSocket* owner = nullptr;       // null once the socket is being destroyed
    Delegate* delegate = nullptr;
    zcore::Scheduler* scheduler = nullptr;
    std::chrono::milliseconds connectTimeout{10000};
    bool started = false;

    // set before the thread starts, read-only afterwards
    std::chrono::milliseconds connectTimeoutUsed{10000};
    ParsedURL url;
    bool urlValid = false;
    std::string protocols;  // comma-separated, "" for none
    std::string caFile;

    std::atomic<State> state{State::Idle};
    std::atomic<bool> closeRequested{false};
    std::atomic<bool> stopRequested{false};

    std::mutex mutex;
    lws_context* context = nullptr;   // guarded: other threads only wake it
    std::deque<std::string> outgoing; // guarded

    std::thread thread;

    // network
    lws* wsi = nullptr;
    bool done = false;
    bool ended = false;
    bool closeStarted = false;
    lws_close_status closeStatus = LWS_CLOSE_STATUS_NORMAL;
    bool discardingInput = false;  // after an oversized message, until the close
    bool hasError = false;
    ErrorCode error = ErrorCode::ConnectionFailure;
    std::vector<char> incoming;
    bool incomingBinary = false;
    // The library's timer entry first, so the callback finds its socket from the entry.
    struct Timer {
        lws_sorted_usec_list_t entry{};
        Impl* impl = nullptr;
    };
    Timer connectTimer;
    Timer closeTimer;

    // -- posting to the main thread ----------------------------------------------------------

    void post(std::function<void(WebSocket*, Delegate*)> call)
    {
        if (stopRequested || !scheduler)
            return;
        std::weak_ptr<Impl> weak = weak_from_this();
        scheduler->performFunctionInMainThread([weak, call = std::move(call)] {
            std::shared_ptr<Impl> impl = weak.lock();
            if (!impl || !impl->owner || !impl->delegate)
                return;
            call(impl->owner, impl->delegate);
        });
    }

    // Records the first error of the connection; none once the owner asked for the close.
    void setError(ErrorCode code)
    {
        if (hasError || closeRequested)
            return;
        hasError = true;
        error = code;
    }

    void endConnection()
    {
        if (ended)
            return;
        ended = true;
        done = true;
        wsi = nullptr;
        state = State::Closed;
        lws_sul_cancel(&connectTimer.entry);
        lws_sul_cancel(&closeTimer.entry);
        if (hasError) {
            const ErrorCode code = error;
            post([code](WebSocket* ws, Delegate* delegate) { delegate->onError(ws, code); });
        }
        post([](WebSocket* ws, Delegate* delegate) { delegate->onClose(ws); });
    }

    // -- network thread ------------------------------------------------------------------------

    // Every callback of a socket's context runs on that socket's own thread; some (the peer
    // check) may come without a connection to ask.
    static thread_local Impl* current;

    static void onConnectTimer(lws_sorted_usec_list_t* sul)
    {
        Impl* impl = reinterpret_cast<Timer*>(sul)->impl;
        if (impl->state != State::Connecting || !impl->wsi)
            return;
        ZPLogMessage("WebSocket: no connection after " + std::to_string(impl->connectTimeoutUsed.count()) + " ms");
        impl->setError(ErrorCode::TimedOut);
        lws_set_timeout(impl->wsi, PENDING_TIMEOUT_USER_OK, LWS_TO_KILL_ASYNC);
    }

    static void onCloseTimer(lws_sorted_usec_list_t* sul)
    {
        Impl* impl = reinterpret_cast<Timer*>(sul)->impl;
        if (impl->wsi)
            lws_set_timeout(impl->wsi, PENDING_TIMEOUT_CLOSE_SEND, LWS_TO_KILL_ASYNC);
    }

    // The close frame (with this status) goes out once the queued frames have; a peer that
    // never answers it is cut off by the close timer.
    void beginClosing(lws_close_status status)
    {
        closeStarted = true;
        closeStatus = status;
        state = State::Closing;
        lws_callback_on_writable(wsi);
        lws_sul_schedule(context, 0, &closeTimer.entry, &Impl::onCloseTimer, kCloseAckTimeoutUs);
    }

    void startClose()
    {
        closeStarted = true;
        if (!wsi) {
            endConnection();
            return;
        }
        if (state == State::Connecting) {
            // Abandoned before it opened: no close handshake to wait for.
            lws_set_timeout(wsi, PENDING_TIMEOUT_USER_OK, LWS_TO_KILL_ASYNC);
            return;
        }
        beginClosing(LWS_CLOSE_STATUS_NORMAL);
    }

    void serviceCommands()
    {
        if (stopRequested) {
            done = true;
            return;
        }
        if (closeRequested && !closeStarted)
            startClose();
        bool pending = false;
        {
            std::lock_guard<std::mutex> lock(mutex);
            pending = !outgoing.empty();
        }
        if (pending && wsi && state == State::Open)
            lws_callback_on_writable(wsi);
    }

    // Frames queued before closeAsync still go out, then the close frame.
    int writeNext(lws* connection)
    {
        std::string text;
        bool more = false;
        bool have = false;
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (!outgoing.empty()) {
                text = std::move(outgoing.front());
                outgoing.pop_front();
                have = true;
                more = !outgoing.empty();
            }
        }
        if (!have) {
            if (!closeStarted)
                return 0;
            lws_close_reason(connection, closeStatus, nullptr, 0);
            return -1;
        }
        std::vector<unsigned char> buffer(LWS_PRE + text.size());
        std::copy(text.begin(), text.end(), buffer.begin() + LWS_PRE);
        if (lws_write(connection, buffer.data() + LWS_PRE, text.size(), LWS_WRITE_TEXT) < static_cast<int>(text.size())) {
            ZPLogMessage("WebSocket: a frame could not be written, closing");
            return -1;
        }
        if (more || closeStarted)
            lws_callback_on_writable(connection);
        return 0;
    }

    int receive(lws* connection, const void* in, std::size_t len)
    {
        if (discardingInput)
            return 0;
        if (lws_is_first_fragment(connection)) {
            incoming.clear();
            incomingBinary = lws_frame_is_binary(connection) != 0;
        }
        if (incoming.size() + len + lws_remaining_packet_payload(connection) > kMaxMessageBytes) {
            ZPLogMessage("WebSocket: incoming message over " + std::to_string(kMaxMessageBytes) + " bytes, closing");
            setError(ErrorCode::MessageTooLarge);
            discardingInput = true;
            std::vector<char>().swap(incoming);
            // Closed through the write side: the library mishandles a close asked for from
            // inside a receive while more input is buffered.
            if (!closeStarted)
                beginClosing(LWS_CLOSE_STATUS_MESSAGE_TOO_LARGE);
            return 0;
        }
        const char* bytes = static_cast<const char*>(in);
        incoming.insert(incoming.end(), bytes, bytes + len);
        if (!lws_is_final_fragment(connection) || lws_remaining_packet_payload(connection) != 0)
            return 0;

        auto message = std::make_shared<std::vector<char>>(std::move(incoming));
        incoming.clear();
        const bool binary = incomingBinary;
        const std::size_t length = message->size();
        if (!binary)
            message->push_back('\0');
        post([message, length, binary](WebSocket* ws, Delegate* delegate) {
            Data data;
            data.bytes = message->data();
            data.len = length;
            data.isBinary = binary;
            delegate->onMessage(ws, data);
        });
        return 0;
    }

    // Host name (or address) check of the server's own certificate, on top of the chain check.
    int verifyPeer(X509_STORE_CTX* store, int preverifyOK)
    {
        if (!preverifyOK)
            return 1;
        if (X509_STORE_CTX_get_error_depth(store) != 0)
            return 0;
        X509* certificate = X509_STORE_CTX_get_current_cert(store);
        if (!certificate)
            return 1;
        const int matched = isIPAddress(url.host)
                                ? X509_check_ip_asc(certificate, url.host.c_str(), 0)
                                : X509_check_host(certificate, url.host.c_str(), url.host.size(),
                                                  X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS, nullptr);
        if (matched != 1) {
            ZPLogMessage("WebSocket: the server's certificate is not for " + url.host);
            X509_STORE_CTX_set_error(store, X509_V_ERR_HOSTNAME_MISMATCH);
            return 1;
        }
        return 0;
    }

    static int callback(lws* connection, lws_callback_reasons reason, void* user, void* in, std::size_t len)
    {
        Impl* impl = current;
        if (!impl)
            return reason == LWS_CALLBACK_OPENSSL_PERFORM_SERVER_CERT_VERIFICATION ? 1 : 0;
        switch (reason) {
        case LWS_CALLBACK_OPENSSL_PERFORM_SERVER_CERT_VERIFICATION:
            return impl->verifyPeer(static_cast<X509_STORE_CTX*>(user), static_cast<int>(len));
        case LWS_CALLBACK_EVENT_WAIT_CANCELLED:
            impl->serviceCommands();
            return 0;
        case LWS_CALLBACK_CLIENT_CONNECTION_ERROR:
            if (connection != impl->wsi && impl->wsi)
                return 0;
            if (!impl->closeRequested)
                ZPLogMessage(std::string("WebSocket: connection failed (") +
                             (in ? std::string(static_cast<const char*>(in), len) : std::string("no reason")) + ")");
            impl->setError(ErrorCode::ConnectionFailure);
            impl->endConnection();
            return 0;
        case LWS_CALLBACK_CLIENT_ESTABLISHED:
            lws_sul_cancel(&impl->connectTimer.entry);
            impl->state = State::Open;
            impl->post([](WebSocket* ws, Delegate* delegate) { delegate->onOpen(ws); });
            if (impl->closeRequested && !impl->closeStarted)
                impl->startClose();
            else
                impl->serviceCommands();
            return 0;
        case LWS_CALLBACK_CLIENT_RECEIVE:
            return impl->receive(connection, in, len);
        case LWS_CALLBACK_CLIENT_WRITEABLE:
            return impl->writeNext(connection);
        case LWS_CALLBACK_CLIENT_CLOSED:
            if (connection == impl->wsi)
                impl->endConnection();
            return 0;
        case LWS_CALLBACK_WSI_DESTROY:
            // Whatever path the library took, the owner hears of the end once.
            if (connection == impl->wsi)
                impl->endConnection();
            return 0;
        default:
            return 0;
        }
    }

    void run()
    {
        static const lws_protocols kProtocols[] = {
            {"zp-websocket", &Impl::callback, 0, 0, 0, nullptr, 0},
            {nullptr, nullptr, 0, 0, 0, nullptr, 0},
        };

        current = this;
        connectTimer.impl = this;
        closeTimer.impl = this;
        if (!urlValid) {
            ZPLogMessage("WebSocket init: not a wss:// address");
            setError(ErrorCode::InvalidURL);
            endConnection();
            return;
        }
        if (!caFile.empty() && access(caFile.c_str(), R_OK) != 0) {
            ZPLogMessage("WebSocket init: cannot read the CA file " + caFile);
            setError(ErrorCode::ConnectionFailure);
            endConnection();
            return;
        }

        lws_context_creation_info info{};
        info.port = CONTEXT_PORT_NO_LISTEN;
        info.protocols = kProtocols;
        // A given CA file is the whole trust: the system's CAs are not added to it.
        info.options = LWS_SERVER_OPTION_DO_SSL_GLOBAL_INIT;
        if (!caFile.empty())
            info.options |= LWS_SERVER_OPTION_DISABLE_OS_CA_CERTS;
        info.client_ssl_ca_filepath = caFile.empty() ? nullptr : caFile.c_str();
        info.user = this;
        info.gid = -1;
        info.uid = -1;
        // One connection: a small descriptor table, not one sized by the process's limit.
        info.fd_limit_per_thread = 16;
        lws_context* created = lws_create_context(&info);
        if (!created) {
            ZPLogMessage("WebSocket: cannot set up the connection");
            setError(ErrorCode::ConnectionFailure);
            endConnection();
            return;
        }
        {
            std::lock_guard<std::mutex> lock(mutex);
            context = created;
        }

        if (closeRequested || stopRequested) {
            endConnection();
        } else {
            state = State::Connecting;
            lws_client_connect_info connect{};
            connect.context = context;
            connect.address = url.host.c_str();
            connect.port = url.port;
            connect.ssl_connection = LCCSCF_USE_SSL;
            connect.path = url.path.c_str();
            connect.host = url.hostHeader.c_str();
            connect.origin = url.hostHeader.c_str();
            connect.protocol = protocols.empty() ? nullptr : protocols.c_str();
            connect.alpn = "http/1.1";
            connect.pwsi = &wsi;
            lws_sul_schedule(context, 0, &connectTimer.entry, &Impl::onConnectTimer,
                             static_cast<lws_usec_t>(connectTimeoutUsed.count()) * LWS_US_PER_MS);
            if (!lws_client_connect_via_info(&connect) && !ended) {
                setError(ErrorCode::ConnectionFailure);
                endConnection();
            }
        }

        while (!done && !stopRequested)
            lws_service(context, 0);

        lws_sul_cancel(&connectTimer.entry);
        lws_sul_cancel(&closeTimer.entry);
        {
            std::lock_guard<std::mutex> lock(mutex);
            context = nullptr;
        }
        // Destroying closes a connection still open (the destructor's case); whatever the
        // callbacks see from here on, ended keeps them from posting.
        ended = true;
        wsi = nullptr;
        lws_context_destroy(created);
        current = nullptr;
    }

    void wake()
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (context)
            lws_cancel_service(context);
    }
};

thread_local WebSocket::Impl* WebSocket::Impl::current = nullptr;

WebSocket::WebSocket() : impl_(std::make_shared<Impl>())
{
    impl_->owner = this;
}

WebSocket::~WebSocket()
{
    impl_->owner = nullptr;
    impl_->stopRequested = true;
    impl_->wake();
    if (impl_->thread.joinable())
        impl_->thread.join();
}

bool WebSocket::init(Delegate* delegate, const std::string& url, const std::vector<std::string>& protocols,
                     const std::string& caFilePath)
{
    if (url.empty()) {
        ZPLogMessage("WebSocket init: empty address");
        return false;
    }
    if (impl_->started) {
        ZPLogMessage("WebSocket init: already started");
        return false;
    }
    routeLibraryLogOnce();
    impl_->started = true;
    impl_->delegate = delegate;
    zcore::Director* director = zcore::Director::getInstance();
    impl_->scheduler = director ? director->getScheduler() : nullptr;
    impl_->urlValid = parseURL(url, impl_->url);
    for (const std::string& protocol : protocols) {
        if (!impl_->protocols.empty())
            impl_->protocols += ",";
        impl_->protocols += protocol;
    }
    impl_->caFile = caFilePath;
    impl_->connectTimeoutUsed = impl_->connectTimeout;
    impl_->state = Impl::State::Connecting;
    Impl* impl = impl_.get();
    impl_->thread = std::thread([impl] { impl->run(); });
    return true;
}

void WebSocket::send(const std::string& text)
{
    if (impl_->state != Impl::State::Open || impl_->closeRequested) {
        ZPLogMessage("WebSocket send: not open, " + std::to_string(text.size()) + " bytes dropped");
        return;
    }
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        impl_->outgoing.push_back(text);
    }
    impl_->wake();
}

void WebSocket::closeAsync()
{
    if (!impl_->started || impl_->closeRequested.exchange(true))
        return;
    impl_->wake();
}

void WebSocket::setConnectTimeout(std::chrono::milliseconds timeout)
{
    impl_->connectTimeout = timeout;
}

}  // namespace zcore::network
