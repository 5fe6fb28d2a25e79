/*
 * Hands links to xdg-open or back to the app, writes mails as .eml files and copies shared text to
 * the clipboard. A link is first classified by route(), an allow-list check without side effects;
 * canOpenURL stops there, while openURL goes on to journal it and pass it on. compose() checks the
 * outbox switch and the recipient, builds the whole mail in memory and then writes it in one step.
 * Whether windows or the outbox may be used comes from config_ where it is set, else from the
 * application's options. The mutex guards the app link handler, which openURL copies before use.
 */
#include "Platform/Host/HostShell.h"

#include "Foundation/ZPFileWrite.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <SDL2/SDL.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>
#include <utility>

#include <nlohmann/json.hpp>

#include "Foundation/Core/Base64.h"
#include "Platform/Host/HostApplication.h"
#include "Platform/Host/HostClock.h"
#include "Platform/Host/HostPaths.h"
#include "Platform/Host/HostRunLoop.h"
#include "Foundation/ZPMessages.h"
#include "Foundation/ZPString.h"

// POSIX leaves this declaration to the program; spawnProgram passes it on so a child gets this
// process's environment.
extern char** environ;

namespace zhost {

namespace {

// In bytes. A link of exactly this length still passes route(); one byte more is refused.
constexpr std::size_t kMaxUrlLength = 32768;

std::string lowerAscii(std::string text)
{
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// Spelled out for ASCII instead of using std::isalpha, which depends on the locale and is
// undefined for the negative values a plain char can hold.
bool isAlpha(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isHexDigit(char c)
{
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The characters of RFC 3986 less "$", "'" and ";": a well-formed link percent-encodes
// them, and they are the ones a shell script down the line would act on. Spaces, quotes,
// back-quotes, "|", "<", ">", "\" and control characters are not link characters at all.
bool isAllowedUrlCharacter(char c)
{
    if (isAlpha(c) || isDigit(c))
        return true;
    switch (c) {
    case '-': case '.': case '_': case '~':
    case ':': case '/': case '?': case '#': case '[': case ']': case '@':
    case '!': case '&': case '(': case ')': case '*': case '+': case ',': case '=':
    case '%':
        return true;
    default:
        return false;
    }
}

bool hasOnlyUrlCharacters(const std::string& url)
{
    for (std::size_t i = 0; i < url.size(); ++i) {
        if (!isAllowedUrlCharacter(url[i]))
            return false;
        // A "%" needs two hex digits after it: "%41" passes, while "%4" at the end (i + 2 equals
        // the size) and "%zz" are refused. The bounds test comes first so the digits are not read
        // past the end.
        if (url[i] == '%' && (i + 2 >= url.size() || !isHexDigit(url[i + 1]) || !isHexDigit(url[i + 2])))
            return false;
    }
    return true;
}

// The scheme in lower case, or "" when the text does not start with one.
std::string schemeOf(const std::string& url)
{
    const std::size_t colon = url.find(':');
    // An empty text has no colon and returns here, so url[0] is read only when a character
    // precedes the colon.
    if (colon == std::string::npos || colon == 0 || !isAlpha(url[0]))
        return std::string();
    for (std::size_t i = 1; i < colon; ++i) {
        const char c = url[i];
        if (!isAlpha(c) && !isDigit(c) && c != '+' && c != '-' && c != '.')
            return std::string();
    }
    return lowerAscii(url.substr(0, colon));
}

// "scheme://host...": the host part of the authority must not be empty.
bool hasHost(const std::string& url, std::size_t schemeLength)
{
    // The caller must make sure that text follows the colon: compare() throws when its start lies
    // beyond the end. route() does so by refusing a bare "scheme:" first.
    const std::size_t start = schemeLength + 1;
    if (url.compare(start, 2, "//") != 0)
        return false;
    const std::size_t authorityStart = start + 2;
    std::size_t authorityEnd = url.find_first_of("/?#", authorityStart);
    if (authorityEnd == std::string::npos)
        authorityEnd = url.size();
    std::string authority = url.substr(authorityStart, authorityEnd - authorityStart);
    const std::size_t at = authority.rfind('@');
    if (at != std::string::npos)
        authority.erase(0, at + 1);
    // An IPv6 literal holds colons itself, so it is judged by its brackets and not by the port
    // split below: "[::1]" closes at index 4 and passes, "[]" closes at 1 and does not.
    if (!authority.empty() && authority[0] == '[') {
        const std::size_t close = authority.find(']');
        return close != std::string::npos && close > 1;
    }
    return authority.substr(0, authority.find(':')) != "";
}

const char* routeName(UrlRoute route)
{
    // Without a default label the compiler can warn when a route is added to the enum but not
    // here.
    switch (route) {
    case UrlRoute::External: return "external";
    case UrlRoute::App: return "app";
    case UrlRoute::Refused: break;
    }
    return "refused";
}

// The link as the journal keeps it: without its query and fragment, where tokens, states
// and mail headers travel.
std::string journalledUrl(const std::string& url)
{
    return ZPString::addressWithoutQuery(url);
}

// A mailto link rebuilt from its recipients, subject and body; other headers (attach, cc,
// bcc, in-reply-to ...) are dropped, so a link cannot make the mail program attach a file.
std::string plainMailtoLink(const std::string& url)
{
    const std::size_t query = url.find('?');
    const std::size_t fragment = url.find('#');
    // npos is the largest size_t, so min() finds the earlier delimiter, or keeps the whole link
    // when there is neither.
    std::string link = url.substr(0, std::min(query, fragment));
    // A "?" after the "#" belongs to the fragment, so there are no header fields to keep.
    if (query == std::string::npos || (fragment != std::string::npos && fragment < query))
        return link;
    const std::string fields = url.substr(query + 1, fragment == std::string::npos ? std::string::npos : fragment - query - 1);
    std::string subject;
    std::string body;
    bool hasSubject = false;
    bool hasBody = false;
    std::size_t start = 0;
    // Runs once more when start equals the size, which reads the empty field after a trailing "&";
    // then end + 1 passes the size and the loop ends. Empty fields match no name and vanish.
    while (start <= fields.size()) {
        std::size_t end = fields.find('&', start);
        if (end == std::string::npos)
            end = fields.size();
        const std::string field = fields.substr(start, end - start);
        const std::size_t equals = field.find('=');
        const std::string name = lowerAscii(field.substr(0, equals));
        const std::string value = equals == std::string::npos ? std::string() : field.substr(equals + 1);
        // The first subject and the first body win; repeats are ignored. Values stay
        // percent-encoded as they came, so "mailto:x?body=Yo&attach=f&subject=A%20B" becomes
        // "mailto:x?subject=A%20B&body=Yo".
        if (name == "subject" && !hasSubject) {
            subject = value;
            hasSubject = true;
        } else if (name == "body" && !hasBody) {
            body = value;
            hasBody = true;
        }
        start = end + 1;
    }
    std::string kept;
    if (hasSubject)
        kept += "subject=" + subject;
    if (hasBody)
        kept += (kept.empty() ? "" : "&") + std::string("body=") + body;
    return kept.empty() ? link : link + "?" + kept;
}

// Returns two digits per byte, so randomHex(4) gives 8 characters. getrandom may deliver fewer
// bytes than asked or be interrupted by a signal, hence the loop that fills the rest.
std::string randomHex(std::size_t bytes)
{
    std::vector<unsigned char> buffer(bytes);
    std::size_t filled = 0;
    while (filled < bytes) {
        const ssize_t got = ::getrandom(buffer.data() + filled, bytes - filled, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        filled += static_cast<std::size_t>(got);
    }
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (unsigned char byte : buffer) {
        text.push_back(digits[byte >> 4]);
        text.push_back(digits[byte & 0x0f]);
    }
    return text;
}

// ---------------------------------------------------------------------------------------
// Mail text

std::string base64(const std::string& bytes)
{
    // Four characters for each started group of three bytes, plus one spare byte behind the text
    // that the resize below cuts off: 4 input bytes give (6 / 3) * 4 = 8 characters and a buffer
    // of 9.
    std::string out(((bytes.size() + 2) / 3) * 4 + 1, '\0');
    zcore::_base64Encode(reinterpret_cast<const unsigned char*>(bytes.data()),
                         static_cast<unsigned int>(bytes.size()), out.data());
    out.resize(out.size() - 1);
    return out;
}

// Base64 in lines of 76 characters, each ended by CRLF.
std::string base64Lines(const std::string& bytes)
{
    const std::string encoded = base64(bytes);
    std::string out;
    // 76 is the longest encoded line MIME allows. The last line may be shorter but still gets its
    // CRLF, so a boundary placed after it starts on a line of its own; empty input gives no line.
    for (std::size_t i = 0; i < encoded.size(); i += 76) {
        out += encoded.substr(i, 76);
        out += "\r\n";
    }
    return out;
}

// Looks at unsigned values so that UTF-8 bytes from 0x80 up do not count as control characters.
bool hasControlCharacters(const std::string& text)
{
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7f)
            return true;
    }
    return false;
}

bool isPrintableAscii(const std::string& text)
{
    for (unsigned char c : text) {
        if (c < 0x20 || c > 0x7e)
            return false;
    }
    return true;
}

// A header text as it may stand in a header line: as it is when it is printable ASCII,
// else as RFC 2047 encoded words, split only between UTF-8 sequences.
std::string headerText(const std::string& text)
{
    // The 900 keeps the header line below the 998 characters a mail line may have. A CR or LF is
    // not printable, so such a text is encoded and cannot start a header of its own.
    if (isPrintableAscii(text) && text.size() <= 900)
        return text;
    std::string out;
    std::size_t start = 0;
    while (start < text.size()) {
        // 45 bytes become 60 base64 characters, 72 with the 12 of the wrapper, which stays within
        // the 75 that RFC 2047 allows for one word.
        std::size_t end = std::min(text.size(), start + 45);
        // Steps back while the next piece would begin with a continuation byte: a three-byte
        // character at offsets 44 to 46 moves the cut from 45 to 44. Stopping at start + 1 keeps
        // the outer loop advancing even on text made only of continuation bytes.
        while (end < text.size() && end > start + 1 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
            --end;
        // A line break followed by a space continues the header; readers drop that white space
        // between two encoded words.
        if (!out.empty())
            out += "\r\n ";
        out += "=?UTF-8?B?" + base64(text.substr(start, end - start)) + "?=";
        start = end;
    }
    return out;
}

// The attachment's file name parameter: quoted when it is plain ASCII, else in the
// RFC 2231 form.
std::string fileNameParameter(const std::string& name)
{
    // A quote or backslash would need escaping inside the quoted form, so such names take the
    // encoded form too.
    if (isPrintableAscii(name) && name.find_first_of("\"\\") == std::string::npos)
        return "filename=\"" + name + "\"";
    static const char digits[] = "0123456789ABCDEF";
    std::string encoded;
    // Unsigned, so the shift below gives an index from 0 to 15 for bytes above 0x7f as well: the
    // UTF-8 bytes C3 A9 become "%C3%A9".
    for (unsigned char c : name) {
        if (isAlpha(static_cast<char>(c)) || isDigit(static_cast<char>(c)) || c == '.' || c == '-' || c == '_') {
            encoded.push_back(static_cast<char>(c));
        } else {
            encoded.push_back('%');
            encoded.push_back(digits[c >> 4]);
            encoded.push_back(digits[c & 0x0f]);
        }
    }
    return "filename*=UTF-8''" + encoded;
}

// A wall time in UTC, formatted with strftime.
std::string utcText(double wallTime, const char* format)
{
    // The fraction of a second is cut off.
    const std::time_t seconds = static_cast<std::time_t>(wallTime);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    // The formatted text must fit in 63 characters, since strftime leaves the buffer undefined
    // when it does not; the mail date takes 31.
    char text[64];
    std::strftime(text, sizeof text, format, &utc);
    return text;
}

std::string mailDate(double wallTime)
{
    return utcText(wallTime, "%a, %d %b %Y %H:%M:%S +0000");
}

// An attachment already read into memory, with the name the mail shows for it, so formatMail
// touches no files.
struct Attachment {
    std::string name;
    std::string bytes;
};

std::string lastPathComponent(const std::string& path)
{
    std::string trimmed = path;
    // "/a/b/" gives "b". The size test keeps a lone "/" from being emptied, and its last component
    // is then "".
    while (trimmed.size() > 1 && trimmed.back() == '/')
        trimmed.pop_back();
    const std::size_t slash = trimmed.rfind('/');
    return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

bool isReadableFile(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), R_OK) == 0;
}

// Empty when the path is not a regular file or reading fails; an empty file gives an empty string
// instead. The type is checked before opening because opening a FIFO could block.
std::optional<std::string> readRegularFile(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return std::nullopt;
    return bytes;
}

// Builds the complete message with CRLF line ends: headers, a text part, an optional attachment
// part and the closing boundary. The recipient goes into its header unchanged, so the caller must
// have refused control characters in it; compose() does.
std::string formatMail(const MailMessage& message, const std::optional<Attachment>& attachment, double wallTime)
{
    // "=_" cannot occur in base64 data, so no line of the encoded parts can be mistaken for the
    // boundary.
    const std::string boundary = "=_kalovex_" + randomHex(12);
    std::string text;
    text += "From: Kalovex Player <player@kalovex.invalid>\r\n";
    if (!message.recipient.empty())
        text += "To: " + message.recipient + "\r\n";
    text += "Subject: " + headerText(message.subject) + "\r\n";
    text += "Date: " + mailDate(wallTime) + "\r\n";
    text += "Message-ID: <" + randomHex(16) + "@kalovex.invalid>\r\n";
    text += "MIME-Version: 1.0\r\n";
    text += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n";
    text += "\r\n";
    text += "--" + boundary + "\r\n";
    text += "Content-Type: text/plain; charset=UTF-8\r\n";
    text += "Content-Transfer-Encoding: base64\r\n";
    text += "\r\n";
    text += base64Lines(message.body);
    if (attachment) {
        text += "--" + boundary + "\r\n";
        text += "Content-Type: application/octet-stream\r\n";
        text += "Content-Disposition: attachment; " + fileNameParameter(attachment->name) + "\r\n";
        text += "Content-Transfer-Encoding: base64\r\n";
        text += "\r\n";
        text += base64Lines(attachment->bytes);
    }
    text += "--" + boundary + "--\r\n";
    return text;
}

// The time gives one-second steps, so the random part tells apart mails written within the same
// second, as in "mail-20240131-120000-0a1b2c3d.eml".
std::string mailFileName(double wallTime)
{
    return "mail-" + utcText(wallTime, "%Y%m%d-%H%M%S") + "-" + randomHex(4) + ".eml";
}

nlohmann::json textOrNull(const std::string& text)
{
    return text.empty() ? nlohmann::json(nullptr) : nlohmann::json(text);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Programs and files

bool spawnProgram(const std::vector<std::string>& argv)
{
    // Runs argv[0], looked up in PATH, with the arguments passed as they are and no shell in
    // between. True means the program was started; its exit status is not reported.
    if (argv.empty() || argv[0].empty())
        return false;
    std::vector<char*> arguments;
    arguments.reserve(argv.size() + 1);
    // The pointers borrow from argv, which outlives the spawn call. The const_cast only meets the
    // C signature, and the list must end with a null pointer.
    for (const std::string& argument : argv)
        arguments.push_back(const_cast<char*>(argument.c_str()));
    arguments.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child reads end-of-file at once instead of competing for this process's terminal input.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);

    // The child starts with no blocked signals and the default handlers, whatever this
    // process has set up for itself.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t noSignals;
    sigemptyset(&noSignals);
    posix_spawnattr_setsigmask(&attributes, &noSignals);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGUSR1, SIGUSR2, SIGCHLD})
        sigaddset(&defaults, signalNumber);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    // The mask and the default handlers set above take effect only with these flags.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t child = 0;
    const int result = posix_spawnp(&child, argv[0].c_str(), &actions, &attributes, arguments.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns the error number itself and does not report through errno.
    if (result != 0)
        return false;

    // Reaped on the side so no zombie is left and the caller never waits.
    std::thread([child] {
        int status = 0;
        // Retried only when a signal interrupts the wait.
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

bool writeFileAtomically(const std::string& path, const std::string& bytes, unsigned mode, std::string* error)
{
    return ZPFileWrite::replaceFile(path, bytes, mode, error) == ZPFileWrite::Result::Written;
}

// ---------------------------------------------------------------------------------------
// HostShell

HostShell::HostShell() = default;

HostShell::HostShell(Config config) : config_(std::move(config)) {}

UrlRoute HostShell::route(const std::string& url)
{
    // The character check runs before the link is taken apart, so the later steps see link
    // characters only.
    if (url.empty() || url.size() > kMaxUrlLength || !hasOnlyUrlCharacters(url))
        return UrlRoute::Refused;
    const std::string scheme = schemeOf(url);
    // Also refuses a scheme with nothing behind it: "mailto:" has 7 characters, 6 + 1.
    if (scheme.empty() || url.size() == scheme.size() + 1)
        return UrlRoute::Refused;
    // schemeOf gives lower case, so the app's scheme matches however the link spells it. No host
    // is asked for here.
    if (scheme == kAppScheme)
        return UrlRoute::App;
    if (scheme == "http" || scheme == "https")
        return hasHost(url, scheme.size()) ? UrlRoute::External : UrlRoute::Refused;
    if (scheme == "mailto")
        return UrlRoute::External;
    // Schemes not named above, such as "file", are refused by default.
    return UrlRoute::Refused;
}

void HostShell::setAppUrlHandler(AppUrlHandler handler)
{
    // Applies to links opened from now on; a link already posted to the main loop keeps the
    // handler copied for it.
    std::lock_guard<std::mutex> lock(mutex_);
    appUrlHandler_ = std::move(handler);
}

bool HostShell::isInteractive() const
{
    // A value set in the configuration wins, even when it is false; the application is asked only
    // when none is set.
    if (config_.interactive)
        return *config_.interactive;
    return HostApplication::isRunning() && !HostApplication::options().headless;
}

bool HostShell::isOutboxOn() const
{
    if (config_.mailOutbox)
        return *config_.mailOutbox;
    return HostApplication::options().value("mail") == "outbox";
}

bool HostShell::openURL(const std::string& url)
{
    const UrlRoute where = route(url);
    // "launched" starts as false and turns true only after a program has started, so refused, app
    // and non-interactive records keep false.
    nlohmann::json record = {{"event", "openURL"}, {"url", journalledUrl(url)}, {"route", routeName(where)},
                             {"launched", false}};

    switch (where) {
    case UrlRoute::Refused:
        // The link itself stays out of the log: it may carry a token.
        ZPPrintLine("openURL: refused a link that is not a well-formed http, https, mailto or "
                              + std::string(kAppScheme) + " link");
        record.erase("url");
        services().journal->append(record);
        return false;

    case UrlRoute::App: {
        AppUrlHandler handler;
        {
            // The lock covers the copy alone. The handler later runs without it, so it may itself
            // call openURL or setAppUrlHandler without a deadlock.
            std::lock_guard<std::mutex> lock(mutex_);
            handler = appUrlHandler_;
        }
        services().journal->append(record);
        // Handler and link are captured by value because this call returns before they need to be
        // used. With no handler set, the delegate present when the task runs gets the link; with
        // neither, nothing happens although the call has returned true.
        HostRunLoop::main().post([handler, url] {
            if (handler) {
                handler(url);
            } else if (HostAppDelegate* delegate = HostApplication::delegate()) {
                delegate->openURL(url);
            }
        });
        return true;
    }

    case UrlRoute::External:
        break;
    }

    // Without a desktop to use, the link counts as handed on: the journal record stands in for the
    // launch.
    if (!isInteractive()) {
        services().journal->append(record);
        return true;
    }
    // Either way the result is a temporary, which the const reference keeps alive until the
    // function ends.
    const ProgramLauncher& launcher = config_.launcher ? config_.launcher : ProgramLauncher(spawnProgram);
    const bool launched = launcher({"xdg-open", schemeOf(url) == "mailto" ? plainMailtoLink(url) : url});
    record["launched"] = launched;
    // Written after the launch so the record carries its real outcome, failures included.
    services().journal->append(record);
    if (!launched)
        ZPPrintLine("openURL: could not start xdg-open");
    return launched;
}

bool HostShell::canOpenURL(const std::string& url)
{
    // Answers from the link's form alone, so openURL can still return false when xdg-open does not
    // start.
    return route(url) != UrlRoute::Refused;
}

bool HostShell::canSendMail()
{
    return isOutboxOn();
}

bool HostShell::compose(const MailMessage& message)
{
    // The same switch canSendMail reports, checked again for callers that did not ask first.
    if (!isOutboxOn()) {
        ZPPrintLine("Device cannot send emails");
        return false;
    }
    // The recipient is placed in the "To:" line as it is, where a line break would begin another
    // header. An empty recipient passes, and the mail then has no "To:" line.
    if (hasControlCharacters(message.recipient)) {
        ZPPrintLine("Mail not written: the recipient holds control characters");
        return false;
    }

    std::optional<Attachment> attachment;
    if (!message.attachmentPath.empty()) {
        if (std::optional<std::string> bytes = readRegularFile(message.attachmentPath))
            attachment = Attachment{lastPathComponent(message.attachmentPath), std::move(*bytes)};
        else
            ZPPrintLine("Mail attachment could not be read; the mail goes without it: "
                                  + message.attachmentPath);
    }

    // Read once, so the Date header and the file name show the same second.
    const double now = HostClock::current()->wallNow();
    const std::string text = formatMail(message, attachment, now);
    const std::string folder = config_.outboxFolder.empty() ? HostPaths::outbox() : config_.outboxFolder;
    HostPaths::makePrivateFolder(folder);
    const std::string path = folder + "/" + mailFileName(now);
    std::string error;
    // Mode 0600 lets only the owner read the mail.
    if (!writeFileAtomically(path, text, 0600, &error)) {
        ZPPrintLine("Mail not written: " + error);
        return false;
    }
    // Reached only after the write succeeded, so a "mail" record stands for a written file. The
    // body is not recorded.
    services().journal->append({
        {"event", "mail"},
        {"to", message.recipient},
        {"subject", message.subject},
        {"attachment", attachment ? nlohmann::json(attachment->name) : nlohmann::json(nullptr)},
        {"file", path},
    });
    return true;
}

void HostShell::share(const ShareRequest& request)
{
    // A copy, so an unreadable image can be dropped and is journalled as null, while the text and
    // link are still shared.
    std::string image = request.imagePath;
    if (!image.empty() && !isReadableFile(image)) {
        ZPPrintLine("Share: the image could not be loaded and is left out: " + image);
        image.clear();
    }
    services().journal->append({
        {"event", "share"},
        {"text", request.text},
        {"image", textOrNull(image)},
        {"url", textOrNull(request.url)},
    });

    // SDL's clipboard needs the video subsystem. The journal record above is made in either case.
    if (isInteractive() && SDL_WasInit(SDL_INIT_VIDEO) != 0) {
        std::string clip = request.text;
        // Text "Hi" with a link becomes two lines, and a link alone gets no leading line break.
        // The image is not put on the clipboard.
        if (!request.url.empty())
            clip += (clip.empty() ? "" : "\n") + request.url;
        if (SDL_SetClipboardText(clip.c_str()) == 0)
            ZPPrintLine("Share: the text was copied to the clipboard");
    }
}

std::shared_ptr<HostShell> makeLinuxShell()
{
    return std::make_shared<HostShell>();
}

}  // namespace zhost
