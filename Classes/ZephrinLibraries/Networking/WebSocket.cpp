#include "Networking/WebSocket.h"

#include <arpa/inet.h>
#include <libwebsockets.h>
#include <openssl/err.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <random>
#include <thread>

#include "Foundation/Core/Base64.h"
#include "Foundation/Core/Director.h"
#include "Foundation/Core/Scheduler.h"
#include "Foundation/Core/ZCUnicode.h"
#include "Foundation/HMACSHA1.h"
#include "Foundation/HostHandOver.h"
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
// The server's answer to the upgrade, head only.
constexpr std::size_t kMaxHandshakeBytes = 16 * 1024;
// Bytes the socket may still bring after reading was stopped (what one read had taken in).
// More than this means the server is not held back, and the connection is failed.
constexpr std::size_t kMaxUnreadBytes = 1u << 20;
// What a message waiting for the main thread holds beyond its bytes (the posted call, the
// scheduler's entry, the buffer's own block), counted against the backlog bound.
constexpr std::size_t kQueuedMessageBytes = 192;

constexpr std::uint8_t kOpContinuation = 0x0;
constexpr std::uint8_t kOpText = 0x1;
constexpr std::uint8_t kOpBinary = 0x2;
constexpr std::uint8_t kOpClose = 0x8;
constexpr std::uint8_t kOpPing = 0x9;
constexpr std::uint8_t kOpPong = 0xA;

constexpr std::uint16_t kCloseNormal = 1000;
constexpr std::uint16_t kCloseProtocolError = 1002;
constexpr std::uint16_t kCloseInvalidText = 1007;
constexpr std::uint16_t kClosePolicyViolation = 1008;
constexpr std::uint16_t kCloseMessageTooLarge = 1009;

// Upgrade keys and frame masks. On the network thread, so never a throw: the OS's source
// stands in should OpenSSL's fail.
std::string randomBytes(std::size_t count)
{
    std::string bytes(count, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<int>(count)) != 1) {
        ERR_clear_error();
        std::random_device device;
        for (char& byte : bytes)
            byte = static_cast<char>(device() & 0xff);
    }
    return bytes;
}

std::string base64(const std::string& bytes)
{
    std::string text(((bytes.size() + 2) / 3) * 4 + 1, '\0');
    zcore::_base64Encode(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned>(bytes.size()),
                         text.data());
    text.pop_back();
    return text;
}

// What the server must answer to the upgrade's key.
std::string acceptKeyFor(const std::string& key)
{
    const std::string input = key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
    zpcrypto::SHA1_CTX context;
    zpcrypto::SHA1_Init(&context);
    zpcrypto::SHA1_Update(&context, reinterpret_cast<const unsigned char*>(input.data()), input.size());
    unsigned char digest[zpcrypto::kSHA1DigestLength];
    zpcrypto::SHA1_Final(digest, &context);
    return base64(std::string(reinterpret_cast<char*>(digest), sizeof digest));
}

std::string lowerCase(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string trimmed(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return "";
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Whether a comma-separated header value holds the token (any case).
bool hasToken(const std::string& value, const std::string& token)
{
    std::size_t start = 0;
    while (start <= value.size()) {
        std::size_t end = value.find(',', start);
        if (end == std::string::npos)
            end = value.size();
        if (lowerCase(trimmed(value.substr(start, end - start))) == token)
            return true;
        start = end + 1;
    }
    return false;
}

// The answer to the upgrade (the head up to its blank line): "" when it is a valid switch to
// the protocol, else why not (for the log; never the header values).
std::string checkUpgradeAnswer(const std::string& head, const std::string& key, const std::vector<std::string>& offered)
{
    std::size_t lineEnd = head.find("\r\n");
    const std::string status = head.substr(0, lineEnd);
    if (status.rfind("HTTP/1.1 101", 0) != 0 || (status.size() > 12 && status[12] != ' '))
        return "the server did not switch protocols";
    std::map<std::string, std::string> headers;
    while (lineEnd != std::string::npos && lineEnd + 2 < head.size()) {
        const std::size_t start = lineEnd + 2;
        lineEnd = head.find("\r\n", start);
        const std::string line = head.substr(start, lineEnd == std::string::npos ? std::string::npos : lineEnd - start);
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos || colon == 0)
            return "a malformed header line in the upgrade answer";
        const std::string name = lowerCase(line.substr(0, colon));
        if (headers.count(name))
            headers[name] += ", " + trimmed(line.substr(colon + 1));
        else
            headers[name] = trimmed(line.substr(colon + 1));
    }
    if (lowerCase(headers["upgrade"]) != "websocket" || !hasToken(headers["connection"], "upgrade"))
        return "the upgrade answer does not name the protocol";
    if (headers["sec-websocket-accept"] != acceptKeyFor(key))
        return "the upgrade answer has the wrong accept key";
    // None were offered, so the reserved bits stay unused.
    if (headers.count("sec-websocket-extensions"))
        return "the server chose an extension that was not offered";
    if (headers.count("sec-websocket-protocol")) {
        const std::string& chosen = headers["sec-websocket-protocol"];
        if (std::find(offered.begin(), offered.end(), chosen) == offered.end())
            return "the server chose a sub-protocol that was not offered";
    }
    return "";
}

// Close codes a server may send: the defined ones that may appear on the wire, and those
// of registered and private use.
bool isValidCloseCode(unsigned code)
{
    return (code >= 1000 && code <= 1003) || (code >= 1007 && code <= 1014) || (code >= 3000 && code <= 4999);
}

bool isUTF8(const char* bytes, std::size_t length)
{
    const auto* start = reinterpret_cast<const unsigned char*>(bytes);
    return isLegalUTF8String(&start, start + length);
}

// One frame from the client: always masked, with a fresh key.
std::string clientFrame(std::uint8_t opcode, const char* payload, std::size_t length)
{
    std::string frame;
    frame.reserve(length + 14);
    frame.push_back(static_cast<char>(0x80 | opcode));
    if (length < 126) {
        frame.push_back(static_cast<char>(0x80 | length));
    } else if (length <= 0xffff) {
        frame.push_back(static_cast<char>(0x80 | 126));
        frame.push_back(static_cast<char>(length >> 8));
        frame.push_back(static_cast<char>(length & 0xff));
    } else {
        frame.push_back(static_cast<char>(0x80 | 127));
        for (int shift = 56; shift >= 0; shift -= 8)
            frame.push_back(static_cast<char>((static_cast<std::uint64_t>(length) >> shift) & 0xff));
    }
    const std::string key = randomBytes(4);
    frame += key;
    for (std::size_t i = 0; i < length; ++i)
        frame.push_back(static_cast<char>(payload[i] ^ key[i % 4]));
    return frame;
}

std::string closePayload(std::uint16_t code)
{
    return std::string{static_cast<char>(code >> 8), static_cast<char>(code & 0xff)};
}

}  // namespace websocket_detail

using namespace websocket_detail;

// Threads: the fields marked "main" are touched by the main thread only, "network" by the
// socket's thread only; the rest is guarded by mutex or atomic.
// Invariant: onClose is posted at most once (ended), and nothing is posted after it.
//
// The connection is a raw TLS stream: the upgrade and the frames are ours, so that every
// fault of the server is seen and answered with its own close status.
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
    std::vector<std::string> offeredProtocols;
    std::string protocols;  // comma-separated, "" for none
    std::string caFile;

    std::atomic<State> state{State::Idle};
    std::atomic<bool> closeRequested{false};
    std::atomic<bool> stopRequested{false};

    // Bytes of messages posted to the main thread and not yet handed to the delegate, each
    // with kQueuedMessageBytes more.
    // Invariant: readingPaused is set before backlogBytes is checked again, and the main
    // thread wakes the network thread after taking bytes while it is set, so a pause always
    // ends once the backlog has drained.
    std::atomic<std::size_t> backlogBytes{0};
    std::atomic<bool> readingPaused{false};

    std::mutex mutex;
    lws_context* context = nullptr;   // guarded: other threads only wake it
    std::deque<std::string> outgoing; // guarded

    // The ordered hand-over of a headless run (Foundation/HostHandOver.h): the connect, each
    // send and the close are requests asked on the main thread, and each event the socket
    // delivers answers the oldest one waiting, so an echo's reply comes at its send's refresh
    // plus the latency however slow the server was. Nothing waits while the hand-over is off.
    struct Waiting {
        zhost::HandOverTicket ticket;
        bool close = false;  // carries what comes before the close, and is answered by it
    };
    std::deque<Waiting> waiting;  // guarded
    bool requestsEnded = false;   // guarded: the connection ended; nothing more waits

    // Any thread, with the mutex held: a request asked now.
    zhost::HandOverTicket askLocked() const
    {
        return zhost::HostHandOver::instance().ask(zhost::HostHandOver::Kind::Network,
                                                   static_cast<double>(connectTimeoutUsed.count()) / 1000.0);
    }
    // Main thread, with the mutex held: a request of the owner's waits for its event (none
    // is kept while the hand-over is off).
    void askForEventLocked(bool close)
    {
        if (zhost::HandOverTicket ticket = askLocked())
            waiting.push_back({std::move(ticket), close});
    }

    std::thread thread;

    // network
    lws* wsi = nullptr;
    bool done = false;
    bool ended = false;
    bool hasError = false;
    ErrorCode error = ErrorCode::ConnectionFailure;
    std::string handshakeKey;
    bool requestSent = false;
    bool upgraded = false;
    std::string unread;            // received and not yet parsed (the upgrade answer first)
    bool inputStopped = false;     // after a failure or the server's close frame
    bool inMessage = false;        // a fragmented message is being received
    std::vector<char> incoming;
    bool incomingBinary = false;
    std::size_t textChecked = 0;   // bytes of incoming known to be whole UTF-8 characters
    std::string pong;              // the answer to the latest ping, not yet sent
    bool pongWaiting = false;
    bool closeStarted = false;     // our close frame is due (after the queued frames, if clean)
    bool failing = false;          // queued frames are dropped; the close frame goes next
    std::string closeFrameBody;
    bool closeFrameSent = false;
    bool closeReceived = false;

    // The library's timer entry first, so the callback finds its socket from the entry.
    struct Timer {
        lws_sorted_usec_list_t entry{};
        Impl* impl = nullptr;
    };
    Timer connectTimer;
    Timer closeTimer;

    // -- posting to the main thread ----------------------------------------------------------

    // Network thread: the request an event answers. An event with none waiting (a second
    // message to one send, a message the server sends unprompted) gets one asked at its
    // arrival. answers: false while the event only comes before the close's own answer.
    zhost::HandOverTicket ticketForEvent(bool isClose, bool& answers)
    {
        std::lock_guard<std::mutex> lock(mutex);
        answers = true;
        zhost::HandOverTicket ticket;
        if (waiting.empty()) {
            ticket = askLocked();
        } else if (waiting.front().close && !isClose) {
            answers = false;
            return waiting.front().ticket;
        } else {
            ticket = std::move(waiting.front().ticket);
            waiting.pop_front();
        }
        if (isClose) {
            // Nothing more comes: whatever else waits is answered empty.
            waiting.clear();
            requestsEnded = true;
        }
        return ticket;
    }

    void post(std::function<void(WebSocket*, Delegate*)> call, const zhost::HandOverTicket& ticket, bool answers)
    {
        if (stopRequested || !scheduler)
            return;
        std::weak_ptr<Impl> weak = weak_from_this();
        scheduler->performFunctionInMainThread(
            ticket,
            [weak, call = std::move(call)] {
                std::shared_ptr<Impl> impl = weak.lock();
                if (!impl || !impl->owner || !impl->delegate)
                    return;
                call(impl->owner, impl->delegate);
            },
            answers);
    }

    void postEvent(std::function<void(WebSocket*, Delegate*)> call)
    {
        bool answers = true;
        const zhost::HandOverTicket ticket = ticketForEvent(false, answers);
        post(std::move(call), ticket, answers);
    }

    // Main thread: a message's bytes are the delegate's now.
    void tookFromBacklog(std::size_t bytes)
    {
        const std::size_t left = backlogBytes.fetch_sub(bytes) - bytes;
        if (readingPaused && left <= kMaxBacklogBytes / 2)
            wake();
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
        bool answers = true;
        const zhost::HandOverTicket ticket = ticketForEvent(true, answers);
        if (hasError) {
            const ErrorCode code = error;
            post([code](WebSocket* ws, Delegate* delegate) { delegate->onError(ws, code); }, ticket, false);
        }
        post([](WebSocket* ws, Delegate* delegate) { delegate->onClose(ws); }, ticket, true);
    }

    // -- network thread ------------------------------------------------------------------------

    // Every callback of a socket's context runs on that socket's own thread; some (the
    // context's own) come without a connection to ask.
    static thread_local Impl* current;

    static void onConnectTimer(lws_sorted_usec_list_t* sul)
    {
        Impl* impl = reinterpret_cast<Timer*>(sul)->impl;
        if (impl->state != State::Connecting || !impl->wsi)
            return;
        ZPLogMessage("WebSocket: no connection after " + std::to_string(impl->connectTimeoutUsed.count()) + " ms");
        impl->setError(ErrorCode::TimedOut);
        impl->closeNow();
    }

    static void onCloseTimer(lws_sorted_usec_list_t* sul)
    {
        Impl* impl = reinterpret_cast<Timer*>(sul)->impl;
        impl->closeNow();
    }

    // Drops the connection without more frames; the library then reports it closed.
    void closeNow()
    {
        if (wsi)
            lws_set_timeout(wsi, PENDING_TIMEOUT_CLOSE_SEND, LWS_TO_KILL_ASYNC);
    }

    // Our close frame (with this status) goes out once the queued frames have; a peer that
    // never answers it is cut off by the close timer.
    void beginClosing(const std::string& body)
    {
        if (closeStarted)
            return;
        closeStarted = true;
        closeFrameBody = body;
        state = State::Closing;
        lws_callback_on_writable(wsi);
        lws_sul_schedule(context, 0, &closeTimer.entry, &Impl::onCloseTimer, kCloseAckTimeoutUs);
    }

    // Fails the connection: nothing more is read or delivered, queued frames are dropped and
    // the close frame says why; the owner hears the error before onClose.
    void fail(ErrorCode code, std::uint16_t status, const std::string& why)
    {
        if (failing || !wsi)
            return;
        ZPLogMessage("WebSocket: " + why + ", closing with " + std::to_string(status));
        setError(code);
        failing = true;
        inputStopped = true;
        inMessage = false;
        std::vector<char>().swap(incoming);
        std::string().swap(unread);
        if (closeFrameSent)
            closeNow();
        else if (closeStarted)
            closeFrameBody = closePayload(status);
        else
            beginClosing(closePayload(status));
    }

    void startClose()
    {
        if (!wsi) {
            closeStarted = true;
            endConnection();
            return;
        }
        if (state == State::Connecting) {
            // Abandoned before it opened: no close handshake to wait for.
            closeStarted = true;
            closeNow();
            return;
        }
        beginClosing(closePayload(kCloseNormal));
    }

    void resumeReading()
    {
        if (!readingPaused || backlogBytes > kMaxBacklogBytes / 2)
            return;
        readingPaused = false;
        if (!wsi || inputStopped)
            return;
        lws_rx_flow_control(wsi, 1);
        parseFrames();
        // TLS may hold more than the socket will bring.
        if (driveTLS() < 0)
            closeNow();
    }

    void serviceCommands()
    {
        if (stopRequested) {
            done = true;
            return;
        }
        if (closeRequested && !closeStarted)
            startClose();
        resumeReading();
        bool pending = false;
        {
            std::lock_guard<std::mutex> lock(mutex);
            pending = !outgoing.empty();
        }
        if (pending && wsi && state == State::Open)
            lws_callback_on_writable(wsi);
    }

    std::string upgradeRequest()
    {
        handshakeKey = base64(randomBytes(16));
        std::string request = "GET " + url.path + " HTTP/1.1\r\nHost: " + url.hostHeader +
                              "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: " + handshakeKey +
                              "\r\nSec-WebSocket-Version: 13\r\nOrigin: " + url.hostHeader + "\r\n";
        if (!protocols.empty())
            request += "Sec-WebSocket-Protocol: " + protocols + "\r\n";
        return request + "\r\n";
    }

    // One write per call, as the library wants: the upgrade, then a pong, then queued text
    // frames (frames queued before closeAsync still go out, unless the connection failed),
    // then the close frame. Once that is out, a failed or answered close ends the connection.
    int writeNext(lws* connection)
    {
        if (!upgraded) {
            if (requestSent || !tlsReady)
                return 0;
            requestSent = true;
            return tlsSend(upgradeRequest()) ? 0 : -1;
        }
        if (closeFrameSent)
            return failing || closeReceived ? -1 : 0;
        if (pongWaiting && !failing) {
            pongWaiting = false;
            lws_callback_on_writable(connection);
            return tlsSend(clientFrame(kOpPong, pong.data(), pong.size())) ? 0 : -1;
        }
        std::string text;
        bool have = false;
        bool more = false;
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (failing || closeReceived)
                outgoing.clear();
            if (!outgoing.empty()) {
                text = std::move(outgoing.front());
                outgoing.pop_front();
                have = true;
                more = !outgoing.empty();
            }
        }
        if (have) {
            if (more || closeStarted)
                lws_callback_on_writable(connection);
            return tlsSend(clientFrame(kOpText, text.data(), text.size())) ? 0 : -1;
        }
        if (!closeStarted)
            return 0;
        closeFrameSent = true;
        // Called again once the frame is out, to end a failed or answered connection.
        lws_callback_on_writable(connection);
        return tlsSend(clientFrame(kOpClose, closeFrameBody.data(), closeFrameBody.size())) ? 0 : -1;
    }

    void opened()
    {
        upgraded = true;
        lws_sul_cancel(&connectTimer.entry);
        state = State::Open;
        postEvent([](WebSocket* ws, Delegate* delegate) { delegate->onOpen(ws); });
        if (closeRequested && !closeStarted)
            startClose();
        else
            serviceCommands();
    }

    int receive(const void* in, std::size_t len)
    {
        if (inputStopped)
            return 0;
        unread.append(static_cast<const char*>(in), len);
        if (!upgraded) {
            const std::size_t end = unread.find("\r\n\r\n");
            if (end == std::string::npos) {
                if (unread.size() <= kMaxHandshakeBytes)
                    return 0;
                ZPLogMessage("WebSocket: the upgrade answer is too long");
                setError(ErrorCode::ConnectionFailure);
                return -1;
            }
            const std::string problem = checkUpgradeAnswer(unread.substr(0, end + 2), handshakeKey, offeredProtocols);
            if (!problem.empty()) {
                ZPLogMessage("WebSocket: " + problem);
                setError(ErrorCode::ConnectionFailure);
                return -1;
            }
            unread.erase(0, end + 4);
            opened();
        }
        parseFrames();
        return 0;
    }

    // Takes whole frames from unread until it needs more bytes, the input stops or reading
    // is paused for the main thread.
    void parseFrames()
    {
        std::size_t at = 0;
        while (!inputStopped && !readingPaused && unread.size() - at >= 2) {
            const auto* p = reinterpret_cast<const unsigned char*>(unread.data() + at);
            const std::size_t available = unread.size() - at;
            const bool fin = (p[0] & 0x80) != 0;
            const std::uint8_t opcode = p[0] & 0x0f;
            const bool control = (opcode & 0x08) != 0;
            std::size_t header = 2;
            std::uint64_t length = p[1] & 0x7f;
            if (p[0] & 0x70)
                return fail(ErrorCode::ProtocolError, kCloseProtocolError, "a frame with reserved bits set");
            if (opcode != kOpContinuation && opcode != kOpText && opcode != kOpBinary && opcode != kOpClose &&
                opcode != kOpPing && opcode != kOpPong)
                return fail(ErrorCode::ProtocolError, kCloseProtocolError, "a frame with a reserved opcode");
            if (p[1] & 0x80)
                return fail(ErrorCode::ProtocolError, kCloseProtocolError, "a masked frame from the server");
            if (control && (!fin || length > 125))
                return fail(ErrorCode::ProtocolError, kCloseProtocolError, "a fragmented or oversized control frame");
            if (opcode == kOpContinuation && !inMessage)
                return fail(ErrorCode::ProtocolError, kCloseProtocolError, "a continuation frame without a message");
            if ((opcode == kOpText || opcode == kOpBinary) && inMessage)
                return fail(ErrorCode::ProtocolError, kCloseProtocolError, "a new message inside a fragmented one");
            if (length == 126) {
                header = 4;
                if (available < header)
                    break;
                length = (std::uint64_t(p[2]) << 8) | p[3];
            } else if (length == 127) {
                header = 10;
                if (available < header)
                    break;
                length = 0;
                for (int i = 0; i < 8; ++i)
                    length = (length << 8) | p[2 + i];
                if (length >> 63)
                    return fail(ErrorCode::ProtocolError, kCloseProtocolError, "a frame length with its top bit set");
            }
            const std::size_t messageSoFar = opcode == kOpContinuation ? incoming.size() : 0;
            if (!control && length > kMaxMessageBytes - messageSoFar)
                return fail(ErrorCode::MessageTooLarge, kCloseMessageTooLarge,
                            "incoming message over " + std::to_string(kMaxMessageBytes) + " bytes");
            if (available - header < length)
                break;
            const char* payload = unread.data() + at + header;
            at += header + static_cast<std::size_t>(length);
            if (control)
                takeControlFrame(opcode, payload, static_cast<std::size_t>(length));
            else
                takeDataFrame(opcode, fin, payload, static_cast<std::size_t>(length));
        }
        if (inputStopped)
            std::string().swap(unread);
        else
            unread.erase(0, at);
    }

    void takeControlFrame(std::uint8_t opcode, const char* payload, std::size_t length)
    {
        if (opcode == kOpPing) {
            // Only the latest ping needs its answer.
            pong.assign(payload, length);
            pongWaiting = true;
            lws_callback_on_writable(wsi);
            return;
        }
        if (opcode != kOpClose)
            return;
        if (length == 1)
            return fail(ErrorCode::ProtocolError, kCloseProtocolError, "a close frame of one byte");
        std::string answer;
        if (length >= 2) {
            const unsigned code = (static_cast<unsigned char>(payload[0]) << 8) | static_cast<unsigned char>(payload[1]);
            if (!isValidCloseCode(code))
                return fail(ErrorCode::ProtocolError, kCloseProtocolError, "a close frame with the code " + std::to_string(code));
            if (!isUTF8(payload + 2, length - 2))
                return fail(ErrorCode::ProtocolError, kCloseProtocolError, "a close reason that is not UTF-8");
            answer.assign(payload, 2);
        }
        closeReceived = true;
        inputStopped = true;
        if (closeFrameSent) {
            closeNow();
            return;
        }
        // The server's code goes back, unless our own close is already due.
        beginClosing(answer);
        lws_callback_on_writable(wsi);
    }

    void takeDataFrame(std::uint8_t opcode, bool fin, const char* payload, std::size_t length)
    {
        if (opcode != kOpContinuation) {
            inMessage = true;
            incoming.clear();
            incomingBinary = opcode == kOpBinary;
            textChecked = 0;
        }
        incoming.insert(incoming.end(), payload, payload + length);
        if (!incomingBinary && !checkText(fin))
            return fail(ErrorCode::InvalidText, kCloseInvalidText, "a text message that is not UTF-8");
        if (!fin)
            return;
        inMessage = false;
        deliver();
    }

    // Checks the text received so far, as soon as it comes: a character may be split across
    // frames, so an unfinished one at the end of a frame waits for the next frame.
    bool checkText(bool final)
    {
        const auto* bytes = reinterpret_cast<const unsigned char*>(incoming.data());
        const unsigned char* end = bytes + incoming.size();
        const unsigned char* at = bytes + textChecked;
        while (at < end) {
            const unsigned length = getNumBytesForUTF8(*at);
            if (static_cast<std::size_t>(end - at) < length && !final && length <= 4)
                break;
            if (!isLegalUTF8Sequence(at, end))
                return false;
            at += length;
        }
        textChecked = static_cast<std::size_t>(at - bytes);
        return true;
    }

    void deliver()
    {
        auto message = std::make_shared<std::vector<char>>(std::move(incoming));
        incoming.clear();
        const bool binary = incomingBinary;
        const std::size_t length = message->size();
        if (!binary)
            message->push_back('\0');
        // An empty message still holds its queued call and buffer: without a cost of its own,
        // a flood of them never paused the reading.
        const std::size_t cost = length + kQueuedMessageBytes;
        backlogBytes += cost;
        postEvent([this, message, length, cost, binary](WebSocket* ws, Delegate* delegate) {
            tookFromBacklog(cost);
            Data data;
            data.bytes = message->data();
            data.len = length;
            data.isBinary = binary;
            delegate->onMessage(ws, data);
        });
        if (backlogBytes >= kMaxBacklogBytes) {
            // Nothing more is read until the main thread has caught up; the server waits.
            readingPaused = true;
            lws_rx_flow_control(wsi, 0);
            if (backlogBytes <= kMaxBacklogBytes / 2) {  // drained meanwhile: no wake comes
                readingPaused = false;
                lws_rx_flow_control(wsi, 1);
            }
        }
    }

    // -- TLS over the raw socket -------------------------------------------------------------
    // The library's raw client cannot start TLS itself, so the socket carries what OpenSSL
    // makes in memory: tlsIn takes what the socket read, tlsOut holds what it must write.

    struct FreeTLS {
        void operator()(SSL* ssl) const { SSL_free(ssl); }
        void operator()(SSL_CTX* ctx) const { SSL_CTX_free(ctx); }
    };
    std::unique_ptr<SSL_CTX, FreeTLS> tlsContext;
    std::unique_ptr<SSL, FreeTLS> tls;
    BIO* tlsIn = nullptr;   // owned by tls
    BIO* tlsOut = nullptr;  // owned by tls
    bool tlsReady = false;

    // The trust for this socket: the CA file given (and nothing else), or the system's store.
    bool makeTLSContext()
    {
        tlsContext.reset(SSL_CTX_new(TLS_client_method()));
        if (!tlsContext)
            return false;
        SSL_CTX_set_min_proto_version(tlsContext.get(), TLS1_2_VERSION);
        SSL_CTX_set_verify(tlsContext.get(), SSL_VERIFY_PEER, nullptr);
        const int loaded = caFile.empty() ? SSL_CTX_set_default_verify_paths(tlsContext.get())
                                          : SSL_CTX_load_verify_locations(tlsContext.get(), caFile.c_str(), nullptr);
        ERR_clear_error();
        return loaded == 1;
    }

    // Chain and host name (or address) are both checked by OpenSSL during the handshake.
    bool startTLS()
    {
        tls.reset(SSL_new(tlsContext.get()));
        tlsIn = BIO_new(BIO_s_mem());
        tlsOut = BIO_new(BIO_s_mem());
        if (!tls || !tlsIn || !tlsOut) {
            BIO_free(tlsIn);
            BIO_free(tlsOut);
            tlsIn = tlsOut = nullptr;
            return false;
        }
        SSL_set_bio(tls.get(), tlsIn, tlsOut);
        SSL_set_connect_state(tls.get());
        bool named = false;
        if (isIPAddress(url.host)) {
            named = X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(tls.get()), url.host.c_str()) == 1;
        } else {
            SSL_set_hostflags(tls.get(), X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
            named = SSL_set1_host(tls.get(), url.host.c_str()) == 1 && SSL_set_tlsext_host_name(tls.get(), url.host.c_str()) == 1;
        }
        return named && driveTLS() == 0;
    }

    // Runs the handshake, then takes what the server sent (unless reading is paused) and
    // asks to write what TLS made. -1 ends the connection.
    int driveTLS()
    {
        if (!tls)
            return -1;
        if (!tlsReady) {
            const int result = SSL_do_handshake(tls.get());
            if (result == 1) {
                tlsReady = true;
                lws_callback_on_writable(wsi);
            } else {
                const int reason = SSL_get_error(tls.get(), result);
                if (reason != SSL_ERROR_WANT_READ && reason != SSL_ERROR_WANT_WRITE) {
                    const long verified = SSL_get_verify_result(tls.get());
                    if (verified == X509_V_ERR_HOSTNAME_MISMATCH || verified == X509_V_ERR_IP_ADDRESS_MISMATCH)
                        ZPLogMessage("WebSocket: the server's certificate is not for " + url.host);
                    else if (verified != X509_V_OK)
                        ZPLogMessage(std::string("WebSocket: the server's certificate is refused (") +
                                     X509_verify_cert_error_string(verified) + ")");
                    else
                        ZPLogMessage("WebSocket: the TLS handshake failed");
                    ERR_clear_error();
                    setError(ErrorCode::ConnectionFailure);
                    return -1;
                }
            }
        }
        while (tlsReady && !readingPaused && !inputStopped) {
            char buffer[16384];
            const int got = SSL_read(tls.get(), buffer, sizeof buffer);
            if (got > 0) {
                if (receive(buffer, static_cast<std::size_t>(got)) < 0)
                    return -1;
                continue;
            }
            const int reason = SSL_get_error(tls.get(), got);
            ERR_clear_error();
            if (reason == SSL_ERROR_WANT_READ || reason == SSL_ERROR_WANT_WRITE)
                break;
            // The server ended TLS (or broke it): the connection is over.
            if (!upgraded)
                setError(ErrorCode::ConnectionFailure);
            return -1;
        }
        if (BIO_ctrl_pending(tlsOut) > 0)
            lws_callback_on_writable(wsi);
        return 0;
    }

    // Raw bytes from the socket.
    int receiveFromSocket(const void* in, std::size_t len)
    {
        if (!tls || BIO_write(tlsIn, in, static_cast<int>(len)) != static_cast<int>(len))
            return -1;
        if (readingPaused && BIO_ctrl_pending(tlsIn) > kMaxUnreadBytes) {
            fail(ErrorCode::BacklogOverflow, kClosePolicyViolation, "input goes on while the main thread is behind");
            return 0;
        }
        return driveTLS();
    }

    bool tlsSend(const std::string& bytes)
    {
        if (bytes.empty())
            return true;
        if (!tls || SSL_write(tls.get(), bytes.data(), static_cast<int>(bytes.size())) != static_cast<int>(bytes.size())) {
            ERR_clear_error();
            ZPLogMessage("WebSocket: a frame could not be written, closing");
            return false;
        }
        return true;
    }

    // One socket write per call, as the library wants: first what TLS has made, then the
    // next frame (which TLS turns into bytes for this same write).
    int onWritable(lws* connection)
    {
        if (!tls)
            return 0;
        if (BIO_ctrl_pending(tlsOut) == 0 && writeNext(connection) < 0)
            return -1;
        const std::size_t pending = BIO_ctrl_pending(tlsOut);
        if (pending == 0)
            return 0;
        std::vector<unsigned char> buffer(LWS_PRE + pending);
        const int taken = BIO_read(tlsOut, buffer.data() + LWS_PRE, static_cast<int>(pending));
        if (taken <= 0 || lws_write(connection, buffer.data() + LWS_PRE, static_cast<std::size_t>(taken), LWS_WRITE_RAW) < taken) {
            ZPLogMessage("WebSocket: the connection could not be written, closing");
            return -1;
        }
        // Called again once this is out: TLS or the frames may have more.
        lws_callback_on_writable(connection);
        return 0;
    }

    static int callback(lws* connection, lws_callback_reasons reason, void*, void* in, std::size_t len)
    {
        Impl* impl = current;
        if (!impl)
            return 0;
        switch (reason) {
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
        case LWS_CALLBACK_RAW_CONNECTED:
            if (connection != impl->wsi)
                return 0;
            if (!impl->startTLS()) {
                impl->setError(ErrorCode::ConnectionFailure);
                return -1;
            }
            return 0;
        case LWS_CALLBACK_RAW_RX:
            return connection == impl->wsi ? impl->receiveFromSocket(in, len) : 0;
        case LWS_CALLBACK_RAW_WRITEABLE:
            return connection == impl->wsi ? impl->onWritable(connection) : 0;
        case LWS_CALLBACK_RAW_CLOSE:
        case LWS_CALLBACK_WSI_DESTROY:
            // Whatever path the library took, the owner hears of the end once; a server that
            // hung up before the upgrade was answered refused the connection.
            if (connection == impl->wsi) {
                if (!impl->upgraded)
                    impl->setError(ErrorCode::ConnectionFailure);
                impl->endConnection();
            }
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

        // A server that hangs up mid-write must not end the process with SIGPIPE.
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &set, nullptr);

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

        if (!makeTLSContext()) {
            ZPLogMessage("WebSocket init: cannot load the CA file " + caFile);
            setError(ErrorCode::ConnectionFailure);
            endConnection();
            return;
        }

        lws_context_creation_info info{};
        info.port = CONTEXT_PORT_NO_LISTEN;
        info.protocols = kProtocols;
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
            connect.method = "RAW";
            connect.local_protocol_name = kProtocols[0].name;
            connect.path = url.path.c_str();
            connect.host = url.host.c_str();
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
    impl_->offeredProtocols = protocols;
    for (const std::string& protocol : protocols) {
        if (!impl_->protocols.empty())
            impl_->protocols += ",";
        impl_->protocols += protocol;
    }
    impl_->caFile = caFilePath;
    impl_->connectTimeoutUsed = impl_->connectTimeout;
    impl_->state = Impl::State::Connecting;
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        impl_->askForEventLocked(false);
    }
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
    bool ended = false;
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        ended = impl_->requestsEnded;
        if (!ended) {
            impl_->outgoing.push_back(text);
            impl_->askForEventLocked(false);
        }
    }
    if (ended) {
        ZPLogMessage("WebSocket send: closed, " + std::to_string(text.size()) + " bytes dropped");
        return;
    }
    impl_->wake();
}

void WebSocket::closeAsync()
{
    if (!impl_->started || impl_->closeRequested.exchange(true))
        return;
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        if (!impl_->requestsEnded)
            impl_->askForEventLocked(true);
    }
    impl_->wake();
}

void WebSocket::setConnectTimeout(std::chrono::milliseconds timeout)
{
    impl_->connectTimeout = timeout;
}

}  // namespace zcore::network
