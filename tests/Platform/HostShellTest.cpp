/*
 * Exercises the host shell, which opens links, writes mail and shares items, and the function that
 * starts programs. Most link tests swap in a launcher that only notes its argument lists, then
 * compare those and the fake journal with what the link should have caused. Mail tests compose
 * into a fresh outbox folder, read the one file written there and take it apart with the small
 * MIME parser below. The fake services are installed before a shell is used, because their journal
 * is where the outcomes are read.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "FakeServices.h"
#include "Foundation/Core/Base64.h"
#include "Platform/Host/HostPaths.h"
#include "Platform/Host/HostRunLoop.h"
#include "Platform/Host/HostShell.h"
#include "Platform/ZPPlatform.h"
#include "TempHome.h"
#include "TestFiles.h"

using zptest::freshFolder;
using zptest::readFile;
using zptest::writeFile;

namespace {

using zhost::HostShell;
using zhost::UrlRoute;

// A folder that does not exist gives an empty list through the error code instead of an exception,
// so it looks the same as an empty folder. The order of the names is unspecified.
std::vector<std::string> filesIn(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        names.push_back(entry.path().filename().string());
    return names;
}

// Encoded text may be folded over several lines, so line breaks and spaces are taken out before
// decoding.
std::string decodeBase64(std::string text)
{
    std::string compact;
    for (char c : text) {
        if (c != '\r' && c != '\n' && c != ' ')
            compact.push_back(c);
    }
    unsigned char* out = nullptr;
    const unsigned int length =
        zcore::base64Decode(reinterpret_cast<const unsigned char*>(compact.data()), compact.size(), &out);
    // Built from pointer and length, so zero bytes inside an attachment survive. The copy must be
    // made before the buffer is freed.
    std::string bytes(reinterpret_cast<char*>(out), length);
    std::free(out);
    return bytes;
}

// Records what would have been started.
struct RecordingLauncher {
    // Held by shared pointer so that copies of the launcher, and the function it hands out, all
    // add to the list the test looks at.
    std::shared_ptr<std::vector<std::vector<std::string>>> calls =
        std::make_shared<std::vector<std::vector<std::string>>>();
    bool result = true;

    // The returned function shares the call list but copies the result, so result must be set
    // before get() is called; a later change has no effect on it.
    zhost::ProgramLauncher get() const
    {
        auto record = calls;
        bool answer = result;
        return [record, answer](const std::vector<std::string>& argv) {
            record->push_back(argv);
            return answer;
        };
    }
};

// Calls launcher.get() at once, so the launcher has to be set up fully before it is passed in. The
// outbox is off, which leaves these shells for links and sharing.
HostShell::Config shellConfig(bool interactive, const RecordingLauncher& launcher)
{
    HostShell::Config config;
    config.interactive = interactive;
    config.mailOutbox = false;
    config.launcher = launcher.get();
    return config;
}

// ---------------------------------------------------------------------------------------
// Links

struct RouteCase {
    const char* url;
    UrlRoute route;
};

const std::vector<RouteCase> kRouteCases = {
    {"https://example.com/a?b=1&c=2#top", UrlRoute::External},
    {"http://example.com", UrlRoute::External},
    {"HTTPS://Example.COM/Path", UrlRoute::External},
    {"https://user@example.com:8443/x", UrlRoute::External},
    {"https://[::1]:8080/", UrlRoute::External},
    {"https://apps.apple.com/app/id123?action=write-review", UrlRoute::External},
    {"mailto:support@example.com", UrlRoute::External},
    {"kalovex://OpenClan?ClanTag=AB%20C&InviteCode=XY", UrlRoute::App},
    {"KALOVEX://OpenClan", UrlRoute::App},
    // Schemes that are not handed on.
    {"javascript:alert(1)", UrlRoute::Refused},
    {"JavaScript://example.com/%0Aalert(1)", UrlRoute::Refused},
    {"file:///etc/passwd", UrlRoute::Refused},
    {"data:text/html,hello", UrlRoute::Refused},
    {"ftp://example.com/a", UrlRoute::Refused},
    {"discord://", UrlRoute::Refused},
    // Characters a shell would act on, or that no link holds.
    {"https://example.com/$(reboot)", UrlRoute::Refused},
    {"https://example.com/`id`", UrlRoute::Refused},
    {"https://example.com/a;rm%20-rf", UrlRoute::Refused},
    {"https://example.com/'x'", UrlRoute::Refused},
    {"https://example.com/a|b", UrlRoute::Refused},
    {"https://example.com/a b", UrlRoute::Refused},
    {"https://example.com/\nx", UrlRoute::Refused},
    {"https://example.com/\"x\"", UrlRoute::Refused},
    {"https://example.com/%zz", UrlRoute::Refused},
    {"https://example.com/%4", UrlRoute::Refused},
    // Not well formed.
    {"", UrlRoute::Refused},
    {"http://", UrlRoute::Refused},
    {"https:///path", UrlRoute::Refused},
    {"https:example.com", UrlRoute::Refused},
    {"https://:443/", UrlRoute::Refused},
    {"-https://example.com", UrlRoute::Refused},
    {"kalovex:", UrlRoute::Refused},
    {"example.com", UrlRoute::Refused},
};

TEST(HostShellLinks, RouteAndCanOpenFollowTheAllowList)
{
    // The shell is not interactive, which shows that the answer of canOpenURL does not depend on
    // whether a program could be started.
    HostShell shell(shellConfig(false, RecordingLauncher{}));
    for (const RouteCase& c : kRouteCases) {
        SCOPED_TRACE(c.url);
        // route() is static and decides from the text alone; canOpenURL must agree with it for
        // every row.
        EXPECT_EQ(HostShell::route(c.url), c.route);
        EXPECT_EQ(shell.canOpenURL(c.url), c.route != UrlRoute::Refused);
    }
}

TEST(HostShellLinks, InteractiveLaunchesXdgOpenWithTheLinkAsOneArgument)
{
    zptest::FakeServices fakes = zptest::FakeServices::install();
    RecordingLauncher launcher;
    HostShell shell(shellConfig(true, launcher));

    const std::string url = "https://example.com/a?b=1&c=two%20words#frag";
    EXPECT_TRUE(shell.openURL(url));
    ASSERT_EQ(launcher.calls->size(), 1u);
    // The link travels as one element of the argument list with its "&", "%20" and "#" unchanged,
    // so no quoting is involved.
    EXPECT_EQ(launcher.calls->at(0), (std::vector<std::string>{"xdg-open", url}));

    const auto records = fakes.journal->events("openURL");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]["url"], "https://example.com/a");  // query and fragment stay out
    EXPECT_EQ(records[0]["route"], "external");
    EXPECT_EQ(records[0]["launched"], true);
}

TEST(HostShellLinks, HeadlessJournalsAndNeverStartsAProgram)
{
    zptest::FakeServices fakes = zptest::FakeServices::install();
    RecordingLauncher launcher;
    HostShell shell(shellConfig(false, launcher));

    // Headless opening still counts as success for the caller. Only the "launched" field in the
    // journal tells that nothing was started.
    EXPECT_TRUE(shell.openURL("https://example.com/store"));
    EXPECT_TRUE(shell.openURL("mailto:support@example.com"));
    EXPECT_TRUE(launcher.calls->empty());

    const auto records = fakes.journal->events("openURL");
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0]["url"], "https://example.com/store");
    EXPECT_EQ(records[0]["launched"], false);
    EXPECT_EQ(records[1]["route"], "external");
}

TEST(HostShellLinks, RefusedLinksStartNothingAndStayOutOfTheLog)
{
    zptest::FakeServices fakes = zptest::FakeServices::install();
    RecordingLauncher launcher;
    // Interactive on purpose: an accepted link would reach the launcher here, so the empty call
    // list at the end is meaningful.
    HostShell shell(shellConfig(true, launcher));

    const std::vector<std::string> refused = {
        "javascript:alert(document.cookie)",
        "file:///etc/passwd",
        "https://example.com/$(touch%20pwned)",
        "https://example.com/`id`;secret-token",
    };
    for (const std::string& url : refused) {
        SCOPED_TRACE(url);
        // Captured once per link, so each log is checked against the link that caused it.
        testing::internal::CaptureStdout();
        EXPECT_FALSE(shell.openURL(url));
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_NE(log.find("openURL: refused"), std::string::npos);
        EXPECT_EQ(log.find(url), std::string::npos) << "the link may carry a token";
    }
    EXPECT_TRUE(launcher.calls->empty());
    const auto records = fakes.journal->events("openURL");
    // A refusal leaves exactly one record per link, which is why the count is compared with the
    // list of inputs.
    ASSERT_EQ(records.size(), refused.size());
    for (const auto& record : records)
        EXPECT_EQ(record["route"], "refused");
}

// A mailto link goes on with its recipients, subject and body only: a header such as
// attach= must not make the mail program pick up a file of the app.
TEST(HostShellLinks, MailtoLinksKeepOnlyRecipientsSubjectAndBody)
{
    zptest::FakeServices fakes = zptest::FakeServices::install();
    RecordingLauncher launcher;
    HostShell shell(shellConfig(true, launcher));
    struct Case {
        std::string url;
        std::string launched;
    };
    // A path inside the app's home, the kind of file an attach header could name.
    const std::string items = zptest::processHome().file("Library/items.json");
    // In the third row the field names are matched without case, "Attachment" and "cc" are
    // dropped, and the first of the two subjects wins. The result is rebuilt as subject, then
    // body, with lower-case names, giving "?subject=s&body=b". A fragment or a bare "?"
    // disappears, while the scheme keeps its spelling.
    const std::vector<Case> cases = {
        {"mailto:x@y.example?attach=" + items, "mailto:x@y.example"},
        {"mailto:x@y.example?subject=Hi%20there&attach=" + items + "&body=Text", "mailto:x@y.example?subject=Hi%20there&body=Text"},
        {"mailto:a@b.example,c@d.example?Attachment=/etc/passwd&BODY=b&cc=e@f.example&subject=s&subject=t",
         "mailto:a@b.example,c@d.example?subject=s&body=b"},
        {"MAILTO:x@y.example?body=one&bcc=spy@z.example#frag", "MAILTO:x@y.example?body=one"},
        {"mailto:x@y.example", "mailto:x@y.example"},
        {"mailto:x@y.example?", "mailto:x@y.example"},
        // Other links go on whole.
        {"https://example.com/a?attach=x", "https://example.com/a?attach=x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        // The list is shared by all cases, and each one expects exactly one launch.
        launcher.calls->clear();
        EXPECT_TRUE(shell.openURL(c.url));
        ASSERT_EQ(launcher.calls->size(), 1u);
        EXPECT_EQ(launcher.calls->at(0), (std::vector<std::string>{"xdg-open", c.launched}));
    }
}

// Links are journalled without the query and fragment (tokens, OAuth states, mail headers),
// refused ones without the link at all.
TEST(HostShellLinks, TheJournalKeepsNoSecretsOfLinks)
{
    zptest::FakeServices fakes = zptest::FakeServices::install();
    RecordingLauncher launcher;
    HostShell shell(shellConfig(true, launcher));
    // The main loop is not run in this test, so the record of the app link must be written by
    // openURL itself and not by the handler.
    shell.setAppUrlHandler([](const std::string&) {});
    EXPECT_TRUE(shell.openURL("https://discord.example/oauth2/authorize?client_id=1&state=s3cr3t#access_token=t0k3n"));
    EXPECT_TRUE(shell.openURL("mailto:x@y.example?body=s3cr3t"));
    EXPECT_TRUE(shell.openURL("kalovex://OpenClan?InviteCode=s3cr3t"));
    EXPECT_FALSE(shell.openURL("file:///etc/passwd?token=s3cr3t"));

    const auto records = fakes.journal->events("openURL");
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[0]["url"], "https://discord.example/oauth2/authorize");
    EXPECT_EQ(records[1]["url"], "mailto:x@y.example");
    EXPECT_EQ(records[2]["url"], "kalovex://OpenClan");
    // The key must be absent altogether, not merely null or empty.
    EXPECT_FALSE(records[3].contains("url"));
    EXPECT_EQ(records[3]["route"], "refused");
    for (const auto& record : records) {
        // Searching the dumped record covers all its fields, including ones this test does not
        // name.
        const std::string text = record.dump();
        EXPECT_EQ(text.find("s3cr3t"), std::string::npos) << text;
        EXPECT_EQ(text.find("t0k3n"), std::string::npos) << text;
    }
}

TEST(HostShellLinks, AFailedLaunchIsReported)
{
    zptest::FakeServices fakes = zptest::FakeServices::install();
    RecordingLauncher launcher;
    // Has to come before shellConfig, because get() copies the value.
    launcher.result = false;
    HostShell shell(shellConfig(true, launcher));

    testing::internal::CaptureStdout();
    EXPECT_FALSE(shell.openURL("https://example.com"));
    EXPECT_NE(testing::internal::GetCapturedStdout().find("could not start xdg-open"), std::string::npos);
    // A headless run records the same false, but there openURL returns true; the return value
    // tells the two apart.
    EXPECT_EQ(fakes.journal->events("openURL").at(0)["launched"], false);
}

TEST(HostShellLinks, AppSchemeIsRoutedInProcessOnTheMainLoop)
{
    zptest::FakeServices fakes = zptest::FakeServices::install();
    RecordingLauncher launcher;
    HostShell shell(shellConfig(true, launcher));
    std::vector<std::string> received;
    // The handler refers to the local list, so the loop has to run while that list still exists,
    // as it does below.
    shell.setAppUrlHandler([&received](const std::string& url) { received.push_back(url); });

    const std::string url = "kalovex://OpenClan?ClanTag=AB%20C&InviteCode=XY";
    EXPECT_TRUE(shell.openURL(url));
    EXPECT_TRUE(received.empty()) << "handed over on the main loop, not inside the call";
    // One turn of the main loop is enough to deliver the link, and it arrives with its query
    // whole, unlike in the journal.
    zhost::HostRunLoop::main().runOnce();
    EXPECT_EQ(received, std::vector<std::string>{url});
    EXPECT_TRUE(launcher.calls->empty());
    EXPECT_EQ(fakes.journal->events("openURL").at(0)["route"], "app");
}

TEST(HostShellLinks, ZPPlatformGoesThroughTheInstalledOpener)
{
    zptest::FakeServices fakes = zptest::FakeServices::install();
    RecordingLauncher launcher;
    zhost::Services replacements;
    replacements.urlOpener = std::make_shared<HostShell>(shellConfig(false, launcher));
    // Replaces only the opener; the fake journal installed above stays in place and receives the
    // records.
    zhost::installForTest(std::move(replacements));

    EXPECT_TRUE(ZPPlatform::canOpenURL("https://example.com"));
    EXPECT_FALSE(ZPPlatform::canOpenURL("discord://"));
    ZPPlatform::openURL("https://example.com/page");
    const auto records = fakes.journal->events("openURL");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]["url"], "https://example.com/page");
}

TEST(HostShellSpawn, ArgumentsReachTheProgramVerbatimWithoutAShell)
{
    const std::string folder = freshFolder("spawn");
    // A shell would split this at ";" and "|" and run the parts inside "$(...)" and the backticks.
    // Passed on verbatim, it is simply one odd file name.
    const std::string name = "a;b $(echo x) `id` | c";
    ASSERT_TRUE(zhost::spawnProgram({"touch", folder + "/" + name}));

    // spawnProgram may return before touch has created the file, so the test polls for up to ten
    // seconds and goes on as soon as the file appears.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!std::filesystem::exists(folder + "/" + name) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Comparing the whole folder also catches extra files, which a name split into several
    // arguments could leave behind.
    EXPECT_EQ(filesIn(folder), std::vector<std::string>{name});
}

TEST(HostShellSpawn, AMissingProgramOrNoArgumentsIsAFailure)
{
    EXPECT_FALSE(zhost::spawnProgram({}));
    EXPECT_FALSE(zhost::spawnProgram({""}));
    // The failure to find the program must come back through the return value, not only show up in
    // a child process.
    EXPECT_FALSE(zhost::spawnProgram({"kalovex-no-such-program-here"}));
}

// ---------------------------------------------------------------------------------------
// Mail

// One part of a multipart message: its header lines and its decoded body.
struct MailPart {
    // Kept with the line break that ends the last header line.
    std::string headers;
    std::string body;
};

struct ParsedMail {
    std::string headers;
    std::vector<MailPart> parts;
};

// Splits a multipart message at its boundary lines. It relies on CRLF line ends, a quoted boundary
// and Base64 bodies. The checks inside use EXPECT, which records a failure and carries on, since
// ASSERT cannot be used in a function that returns a value.
ParsedMail parseMail(const std::string& text)
{
    ParsedMail mail;
    const std::size_t headerEnd = text.find("\r\n\r\n");
    EXPECT_NE(headerEnd, std::string::npos);
    // The extra 2 keeps the CRLF of the last header line, which headerValue needs to find where
    // that value ends.
    mail.headers = text.substr(0, headerEnd + 2);
    const std::string marker = "boundary=\"";
    const std::size_t at = mail.headers.find(marker);
    EXPECT_NE(at, std::string::npos);
    // Takes the text between the quotes and puts "--" in front, because a delimiter line in the
    // body is the boundary with those two dashes.
    const std::string boundary =
        "--" + mail.headers.substr(at + marker.size(), mail.headers.find('"', at + marker.size()) - at - marker.size());
    std::size_t position = text.find(boundary + "\r\n", headerEnd);
    while (position != std::string::npos) {
        const std::size_t start = position + boundary.size() + 2;
        // The CRLF before a delimiter belongs to the delimiter, so searching for both together
        // keeps it out of the part.
        const std::size_t next = text.find("\r\n" + boundary, start);
        if (next == std::string::npos)
            break;
        const std::string part = text.substr(start, next - start);
        const std::size_t split = part.find("\r\n\r\n");
        // The blank line sits at split: 2 more characters complete the last header line, and the
        // body starts 4 characters on.
        mail.parts.push_back({part.substr(0, split + 2), decodeBase64(part.substr(split + 4))});
        // Two dashes right after the boundary mark the end of the message. Otherwise next + 2
        // steps over the CRLF to the start of the delimiter that opens the next part.
        position = text.compare(next + 2 + boundary.size(), 2, "--") == 0 ? std::string::npos : next + 2;
    }
    EXPECT_NE(text.find(boundary + "--\r\n"), std::string::npos) << "closing boundary";
    return mail;
}

// The value of a header line, unfolded.
std::string headerValue(const std::string& headers, const std::string& name)
{
    // The CRLF put in front lets the first header be found by the same search as the others, and
    // keeps a name from matching in the middle of a line.
    const std::string all = "\r\n" + headers;
    const std::size_t at = all.find("\r\n" + name + ": ");
    // A missing header and an empty one both give an empty string, so the callers test for
    // presence with empty().
    if (at == std::string::npos)
        return std::string();
    std::string value;
    // The 4 stands for the leading CRLF plus the colon and space: for "To" the value starts 6
    // characters after the match.
    std::size_t position = at + name.size() + 4;
    for (;;) {
        const std::size_t end = all.find("\r\n", position);
        value += all.substr(position, end - position);
        // A line that begins with a space continues the value; any other line, or the end of the
        // headers, finishes it.
        if (end + 2 >= all.size() || all[end + 2] != ' ')
            return value;
        // Skips CRLF and the one space, so folded pieces are joined without a gap: "ab", CRLF, "
        // cd" reads as "abcd".
        position = end + 3;
    }
}

// Decodes a run of RFC 2047 "B" words.
std::string decodeEncodedWords(const std::string& value)
{
    std::string out;
    std::size_t position = 0;
    while ((position = value.find("=?UTF-8?B?", position)) != std::string::npos) {
        // 10 is the length of the "=?UTF-8?B?" prefix.
        const std::size_t start = position + 10;
        const std::size_t end = value.find("?=", start);
        out += decodeBase64(value.substr(start, end - start));
        position = end + 2;
    }
    // A value without encoded words comes back unchanged, so plain subjects can go through the
    // same check. Text between encoded words is dropped.
    return out.empty() ? value : out;
}

class HostShellMail : public testing::Test {
protected:
    // Each test gets a fresh outbox folder and a headless shell that may write mail, so the files
    // found there come from that test alone.
    void SetUp() override
    {
        fakes_ = zptest::FakeServices::install();
        outbox_ = freshFolder("outbox");
        HostShell::Config config;
        config.interactive = false;
        config.mailOutbox = true;
        config.outboxFolder = outbox_;
        shell_ = std::make_unique<HostShell>(config);
    }

    // Reads the single mail in the outbox. The test must have composed exactly one by then; any
    // other count records a failure and gives an empty string.
    std::string onlyMail()
    {
        const std::vector<std::string> files = filesIn(outbox_);
        EXPECT_EQ(files.size(), 1u);
        // EXPECT does not stop the function, so this guards the files[0] below against an empty
        // list.
        if (files.size() != 1)
            return std::string();
        EXPECT_EQ(files[0].substr(files[0].size() - 4), ".eml");
        return readFile(outbox_ + "/" + files[0]);
    }

    zptest::FakeServices fakes_;
    std::string outbox_;
    std::unique_ptr<HostShell> shell_;
};

TEST_F(HostShellMail, OutboxMessageCarriesRecipientSubjectBodyAndAttachment)
{
    // Holds each byte value from 0 to 255 once, including zero, CR and LF, so any text conversion
    // on the way would show.
    std::string attachmentBytes;
    for (int i = 0; i < 256; ++i)
        attachmentBytes.push_back(static_cast<char>(i));
    const std::string attachmentPath = freshFolder("attach") + "/report.log";
    writeFile(attachmentPath, attachmentBytes);

    // Subject and body both contain characters outside ASCII, which have to survive the header
    // encoding and the body encoding separately.
    const zhost::MailMessage message{"support@example.com", "Feedback \xE2\x9C\x93 from a player",
                                     "Line one\nLine two \xC3\xBC\n", attachmentPath};
    ASSERT_TRUE(shell_->canSendMail());
    ASSERT_TRUE(shell_->compose(message));

    const std::string text = onlyMail();
    const ParsedMail mail = parseMail(text);
    EXPECT_EQ(headerValue(mail.headers, "To"), "support@example.com");
    EXPECT_EQ(decodeEncodedWords(headerValue(mail.headers, "Subject")), message.subject);
    EXPECT_EQ(headerValue(mail.headers, "MIME-Version"), "1.0");
    EXPECT_FALSE(headerValue(mail.headers, "Date").empty());
    EXPECT_FALSE(headerValue(mail.headers, "From").empty());

    ASSERT_EQ(mail.parts.size(), 2u);
    EXPECT_NE(mail.parts[0].headers.find("Content-Type: text/plain; charset=UTF-8"), std::string::npos);
    // The line ends come back as plain "\n", exactly as given, because the body is compared after
    // decoding.
    EXPECT_EQ(mail.parts[0].body, message.body);
    EXPECT_NE(mail.parts[1].headers.find("Content-Type: application/octet-stream"), std::string::npos);
    EXPECT_NE(mail.parts[1].headers.find("filename=\"report.log\""), std::string::npos);
    EXPECT_EQ(mail.parts[1].body, attachmentBytes);

    const auto records = fakes_.journal->events("mail");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]["to"], "support@example.com");
    // Only the file name is journalled, not the folder it came from.
    EXPECT_EQ(records[0]["attachment"], "report.log");
}

TEST_F(HostShellMail, EmptyAttachmentPathAttachesNothing)
{
    ASSERT_TRUE(shell_->compose({"a@example.com", "Hello", "Body", ""}));
    const ParsedMail mail = parseMail(onlyMail());
    ASSERT_EQ(mail.parts.size(), 1u);
    EXPECT_EQ(mail.parts[0].body, "Body");
    // The key is present with a null value, so a reader can tell "no attachment" from a record
    // that says nothing about it.
    EXPECT_TRUE(fakes_.journal->events("mail").at(0)["attachment"].is_null());
}

TEST_F(HostShellMail, UnreadableAttachmentIsLeftOutWithALogLine)
{
    testing::internal::CaptureStdout();
    // The mail still succeeds without the file. The missing attachment shows only in the log line
    // and in the single part of the message.
    ASSERT_TRUE(shell_->compose({"a@example.com", "Hello", "Body", outbox_ + "/missing.log"}));
    EXPECT_NE(testing::internal::GetCapturedStdout().find("attachment could not be read"), std::string::npos);
    EXPECT_EQ(parseMail(onlyMail()).parts.size(), 1u);
}

TEST_F(HostShellMail, NoTextOfTheMessageCanAddHeaderLines)
{
    // A recipient with a line break is refused outright.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(shell_->compose({"a@example.com\r\nBcc: victim@example.com", "Hi", "Body", ""}));
    // Ends the capture, which has to be done before another one can start; the text itself is not
    // checked.
    testing::internal::GetCapturedStdout();
    // Also needed by the second half: onlyMail() below expects a single file, so the refused mail
    // must have left none.
    EXPECT_TRUE(filesIn(outbox_).empty());
    const auto refused = fakes_.journal->events("mail.refused");
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0]["reason"], "recipient");

    // A subject with one is encoded, so it stays the subject.
    const std::string subject = "Hi\r\nBcc: victim@example.com";
    ASSERT_TRUE(shell_->compose({"a@example.com", subject, "Body", ""}));
    const ParsedMail mail = parseMail(onlyMail());
    // Looks in the raw headers, where an unencoded line break would have turned the rest of the
    // subject into a header of its own.
    EXPECT_EQ(mail.headers.find("\r\nBcc:"), std::string::npos);
    // Decoding gives back the full subject, line break included, so nothing was cut off to reach
    // the result above.
    EXPECT_EQ(decodeEncodedWords(headerValue(mail.headers, "Subject")), subject);
}

TEST_F(HostShellMail, OutboxFileIsPrivate)
{
    ASSERT_TRUE(shell_->compose({"a@example.com", "Hello", "Body", ""}));
    const std::vector<std::string> files = filesIn(outbox_);
    ASSERT_EQ(files.size(), 1u);
    // The struct keyword is needed because a function of the same name exists.
    struct stat info {};
    ASSERT_EQ(::stat((outbox_ + "/" + files[0]).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(HostShellMailRefused, WithoutAMailAccountNothingIsShownAndTheLineIsLogged)
{
    zptest::FakeServices fakes = zptest::FakeServices::install();
    // The host's own composer, as it is by default: no --mail=outbox.
    auto shell = zhost::makeLinuxShell();
    zhost::Services replacements;
    replacements.mailComposer = shell;
    // Only the composer is replaced, so the refusal still ends up in the fake journal.
    zhost::installForTest(std::move(replacements));
    ASSERT_FALSE(shell->canSendMail());

    testing::internal::CaptureStdout();
    ZPPlatform::createEmail("support@example.com", "Subject", "Body", "");
    const std::string log = testing::internal::GetCapturedStdout();
    // Compared as a whole, so any further output, such as the subject or recipient, would fail the
    // test.
    EXPECT_EQ(log, "Device cannot send emails\n");
    EXPECT_TRUE(fakes.journal->events("mail").empty());
    // The outcome is journalled all the same, without the mail's contents.
    const auto refused = fakes.journal->events("mail.refused");
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0]["reason"], "cannot send mail");
    EXPECT_FALSE(refused[0].contains("to"));
    // Holds whether the default outbox folder is empty or was never created, since filesIn gives
    // an empty list for both.
    EXPECT_TRUE(filesIn(zhost::HostPaths::outbox()).empty());
}

// ---------------------------------------------------------------------------------------
// Share sheet

TEST(HostShellShare, JournalHoldsTheItemsThatAreThere)
{
    zptest::FakeServices fakes = zptest::FakeServices::install();
    HostShell shell(shellConfig(false, RecordingLauncher{}));
    const std::string image = freshFolder("share") + "/gun.png";
    writeFile(image, "png bytes");

    struct Case {
        std::string text;
        std::string image;
        std::string url;
        nlohmann::json expectedImage;
        nlohmann::json expectedUrl;
    };
    // Text is journalled as given, even when empty, while an empty image or link becomes null. A
    // path to an image that does not exist also becomes null, and the share still goes through.
    const std::vector<Case> cases = {
        {"Only text", "", "", nullptr, nullptr},
        {"With all", image, "https://example.com/gun", image, "https://example.com/gun"},
        {"Link only", "", "https://example.com", nullptr, "https://example.com"},
        {"Missing image", image + ".missing", "", nullptr, nullptr},
        {"", "", "", nullptr, nullptr},
    };
    // One capture spans all cases; the image message looked for below fits the row whose path does
    // not exist.
    testing::internal::CaptureStdout();
    for (const Case& c : cases)
        shell.share({c.text, c.image, c.url});
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("image could not be loaded"), std::string::npos);

    const auto records = fakes.journal->events("share");
    ASSERT_EQ(records.size(), cases.size());
    // Records are matched by position, so the journal must hold one per share call, in call order.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].text);
        EXPECT_EQ(records[i]["text"], cases[i].text);
        EXPECT_EQ(records[i]["image"], cases[i].expectedImage);
        EXPECT_EQ(records[i]["url"], cases[i].expectedUrl);
    }
}

TEST(HostShellShare, ZPPlatformSharesThroughTheInstalledSheet)
{
    zptest::FakeServices fakes = zptest::FakeServices::install();
    zhost::Services replacements;
    replacements.shareSheet = std::make_shared<HostShell>(shellConfig(false, RecordingLauncher{}));
    zhost::installForTest(std::move(replacements));

    // Empty strings here mean "no image" and "no link", and must arrive in the journal as null.
    ZPPlatform::socialShareMessage("Look at my gun", "", "");
    const auto records = fakes.journal->events("share");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]["text"], "Look at my gun");
    EXPECT_TRUE(records[0]["image"].is_null());
    EXPECT_TRUE(records[0]["url"].is_null());
}

}  // namespace
