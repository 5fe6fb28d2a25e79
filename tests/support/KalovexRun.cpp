/*
 * Starts the program under test in a home folder, waits for it, and gathers its exit code, peak
 * memory, log and journal for the test to examine. A run either goes straight through to its end,
 * or is held as a process that can be watched through its journal and then stopped. Further
 * helpers write input scripts, pick records out of the journal and measure the colours of PNG
 * captures.
 */
#include "KalovexRun.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <thread>
#include <fstream>
#include <cstdint>

#include <png.h>

#include "TestFiles.h"
#include "TestPaths.h"

namespace zptest {

namespace kalovex_run_detail {

// The home folder is wrapped in single quotes and so must not contain one. `arguments` goes to the
// shell unquoted, so callers quote their own paths. If the limit runs out, timeout exits with 124.
std::string commandFor(const std::string& home, const std::string& arguments, int limitSeconds = 240)
{
    // exec: the shell becomes timeout, which hands a SIGTERM on to the program and exits with
    // the program's own status.
    return "KALOVEX_HOME='" + home + "' exec timeout " + std::to_string(limitSeconds) + " '" + kalovexProgram() + "' " + arguments + " --journal '" + home +
           "/journal.jsonl' >'" + home + "/run.log' 2>&1";
}

// The shell running the command.
pid_t spawnShell(const std::string& command)
{
    // The child leaves with _exit if the shell can't be started, so it neither flushes the
    // parent's copied buffers nor runs its exit handlers. A failed fork returns -1, which callers
    // test for with pid > 0.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return pid;
}

// Waits for the shell; its resource use counts the program it waited for.
void collect(pid_t pid, ProgramRun& run)
{
    int status = 0;
    struct rusage usage {};
    pid_t waited = -1;
    do {
        // A signal may interrupt the wait before the child has ended, so it's repeated.
        waited = ::wait4(pid, &status, 0, &usage);
    } while (waited < 0 && errno == EINTR);
    // A process ended by a signal has no exit status, and exitCode then keeps its initial value.
    if (waited == pid && WIFEXITED(status))
        run.exitCode = WEXITSTATUS(status);
    run.peakResidentKB = usage.ru_maxrss;
    run.log = readFile(run.home + "/run.log");
    std::ifstream in(run.home + "/journal.jsonl");
    // The program has ended, so each line should be complete; one that isn't JSON throws here.
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            run.journal.push_back(nlohmann::json::parse(line));
}

}  // namespace kalovex_run_detail

// An empty `home` means a fresh folder; passing the home of an earlier run continues with the
// files it left. If the fork fails, the result holds only the home path.
ProgramRun runKalovex(const std::string& name, const std::string& arguments, const std::string& home, int limitSeconds)
{
    ProgramRun run;
    run.home = home.empty() ? freshFolder(name) : home;
    const pid_t pid =
        kalovex_run_detail::spawnShell(kalovex_run_detail::commandFor(run.home, arguments, limitSeconds));
    if (pid > 0)
        kalovex_run_detail::collect(pid, run);
    return run;
}

KalovexProcess::KalovexProcess(const std::string& name, const std::string& arguments) : home_(freshFolder(name))
{
    pid_ = kalovex_run_detail::spawnShell(kalovex_run_detail::commandFor(home_, arguments));
}

// Stops and reaps a program the test left running, so it doesn't outlive the test.
KalovexProcess::~KalovexProcess()
{
    if (pid_ > 0)
        finish();
}

// Rereads the journal from its start about every 100 ms, so an event written before the call
// counts as well. Returns false when the time is up or the program has ended.
bool KalovexProcess::waitForJournalEvent(const std::string& event, double seconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        std::ifstream in(home_ + "/journal.jsonl");
        for (std::string line; std::getline(in, line);) {
            // The program may be halfway through writing the last line; parsing without exceptions
            // skips it until a later round.
            const nlohmann::json record = nlohmann::json::parse(line, nullptr, false);
            if (record.is_object() && record.value("event", "") == event)
                return true;
        }
        // WNOWAIT only looks: the ended process stays waitable, so finish() can still collect its
        // status. While it runs, WNOHANG leaves si_pid at 0.
        siginfo_t ended {};
        if (pid_ <= 0 || ::waitid(P_PID, static_cast<id_t>(pid_), &ended, WEXITED | WNOHANG | WNOWAIT) != 0 ||
            ended.si_pid != 0)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

ProgramRun KalovexProcess::finish()
{
    ProgramRun run;
    run.home = home_;
    // Also covers a second call, which returns just the home path because the first set pid_ to
    // -1. Until collect reaps it, the process keeps its id even if it has ended, so the signal
    // can't reach a stranger.
    if (pid_ <= 0)
        return run;
    ::kill(pid_, SIGTERM);
    kalovex_run_detail::collect(pid_, run);
    pid_ = -1;
    return run;
}

// The paths are put in single quotes here, while `runOptions` is passed on as it stands. The
// latency and seed are the same for every scripted run.
ProgramRun runGameScript(const std::string& name, int width, int height, int frames, const std::string& serverDescriptor,
                         const std::string& scriptPath, const std::string& outFolder, int limitSeconds,
                         const std::string& runOptions)
{
    return runKalovex(name,
                      runOptions + " --size " + std::to_string(width) + "x" + std::to_string(height) + " --frames " +
                          std::to_string(frames) + " --net-latency 6 --seed 97 --game-server '" + serverDescriptor +
                          "' --store-file '" + sourceDir() + "/Resources/DevStore.json' --script '" + scriptPath +
                          "' --out '" + outFolder + "'",
                      "", limitSeconds);
}

// Builds the script lines that tap through the welcome reward, with one backdrop tap for each
// part. The number of parts is read from the server's own content file, so the script follows when
// the reward changes.
std::string welcomeRevealTaps(int width, int height)
{
    const nlohmann::json content =
        nlohmann::json::parse(readFile(sourceDir() + "/tools/game_server/content/rewards.json"));
    const nlohmann::json& reward = content.at("welcomeReward");
    // Each currency counts once whatever its amount, while stickers and cards count singly: coins,
    // no rubies, two stickers and one card make 1 + 0 + 2 + 1 = 4.
    const std::size_t parts = (reward.value("goldCoins", 0) > 0) + (reward.value("totalRubies", 0) > 0) +
                              reward.value("KaloSticker", nlohmann::json::array()).size() +
                              reward.value("KaloCollectableCards", nlohmann::json::array()).size();
    // Layout units (1500 high, the origin in the middle, Y up) to the run's pixels.
    const double unit = height / 1500.0;
    // Y is subtracted because pixels count downwards. At 540x960 a unit is 0.64 pixels, so -330
    // becomes 480 + 211.2, giving "270 691".
    auto at = [&](double y) {
        return std::to_string(width / 2) + " " + std::to_string(static_cast<long>(std::lround(height / 2.0 - y * unit)));
    };
    // A point the reveal's backdrop covers and the home screen leaves empty, 330 below the middle.
    const std::string backdrop = at(-330);
    std::string lines = "+0 await screen.shown screen RewardsReceivedScreen\n";
    for (std::size_t i = 0; i < parts; ++i)
        lines += "+200 down 1 " + backdrop + "\n+2 up 1 " + backdrop + "\n";
    // The progress screen's done button (640 below the middle) takes a tap once its rows have run.
    const std::string done = at(-640);
    return lines + "+0 await screen.shown screen RewardsReceivedProgressScreen\n"
                   "+150 down 1 " + done + "\n+2 up 1 " + done + "\n"
                   "+0 await screen.hidden screen RewardsReceivedProgressScreen\n"
                   "+0 await screen.hidden screen RewardsReceivedScreen\n";
}

// Keeps the journal's order, so a test can rely on the first match being the earliest.
std::vector<nlohmann::json> journalEvents(const ProgramRun& run, const std::string& event)
{
    std::vector<nlohmann::json> found;
    for (const nlohmann::json& record : run.journal)
        if (record.value("event", "") == event)
            found.push_back(record);
    return found;
}

// With several shots of the same file name the first one wins; with none the result is "".
std::string screenshotPath(const ProgramRun& run, const std::string& file)
{
    for (const nlohmann::json& shot : journalEvents(run, "screenshot"))
        if (shot.value("file", "") == file)
            return shot.value("path", "");
    return "";
}

std::vector<nlohmann::json> screenEvents(const ProgramRun& run, const std::string& event, const std::string& screen)
{
    std::vector<nlohmann::json> found;
    for (const nlohmann::json& record : journalEvents(run, event))
        if (record.value("screen", "") == screen)
            found.push_back(record);
    return found;
}

std::size_t PngImage::distinctColours() const
{
    return distinctColours(0, 0, width, height);
}

// Both corners are included, unlike in distinctColours: (0, 0, 1, 1) averages four pixels here and
// covers one there. The rectangle is clipped to the image, and alpha is ignored.
MeanColour PngImage::meanColour(int x0, int y0, int x1, int y1) const
{
    MeanColour mean;
    int count = 0;
    for (int y = std::max(y0, 0); y <= std::min(y1, height - 1); ++y)
        for (int x = std::max(x0, 0); x <= std::min(x1, width - 1); ++x, ++count) {
            const unsigned char* p = pixel(x, y);
            mean.r += p[0];
            mean.g += p[1];
            mean.b += p[2];
        }
    // A rectangle wholly outside the image has no pixels, and dividing by zero is avoided by
    // returning the initial mean.
    if (count) {
        mean.r /= count;
        mean.g /= count;
        mean.b /= count;
    }
    return mean;
}

std::string MeanColour::describe() const
{
    return std::to_string(r) + " " + std::to_string(g) + " " + std::to_string(b);
}

std::size_t PngImage::distinctColours(int x0, int y0, int x1, int y1) const
{
    // One bit per RGB colour (2 MB): a whole capture is counted in milliseconds even at -O0,
    // where a set of a million colours took about a second.
    std::vector<std::uint64_t> seen((1u << 24) / 64, 0);
    std::size_t count = 0;
    for (int y = std::max(y0, 0); y < std::min(y1, height); ++y)
        for (int x = std::max(x0, 0); x < std::min(x1, width); ++x) {
            const unsigned char* p = pixel(x, y);
            const unsigned colour = static_cast<unsigned>(p[0]) << 16 | static_cast<unsigned>(p[1]) << 8 | p[2];
            // The upper 18 bits of the colour choose the word and the lower 6 the bit: colour 65
            // is bit 1 of word 1. The count must be raised before the bit is set.
            std::uint64_t& word = seen[colour >> 6];
            const std::uint64_t bit = std::uint64_t{1} << (colour & 63);
            count += (word & bit) == 0;
            word |= bit;
        }
    return count;
}

// Returns 0 for an area of a single colour. The rectangle isn't clipped here and its first pixel
// is read before the loops, so it must lie inside the image and not be empty.
int PngImage::pixelsUnlikeFirst(int x0, int y0, int x1, int y1) const
{
    const unsigned char* first = pixel(x0, y0);
    int count = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const unsigned char* p = pixel(x, y);
            count += p[0] != first[0] || p[1] != first[1] || p[2] != first[2];
        }
    return count;
}

// A file that can't be read or decoded gives a default PngImage; the size and pixels are filled in
// only after the whole decode succeeds.
PngImage readPng(const std::string& path)
{
    PngImage image;
    png_image reader{};
    reader.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&reader, path.c_str()))
        return image;
    // Must come before PNG_IMAGE_SIZE, which depends on the format. Any PNG is converted to four
    // bytes a pixel, so 10x4 needs 160.
    reader.format = PNG_FORMAT_RGBA;
    std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(reader));
    if (!png_image_finish_read(&reader, nullptr, pixels.data(), 0, nullptr)) {
        png_image_free(&reader);
        return image;
    }
    image.width = static_cast<int>(reader.width);
    image.height = static_cast<int>(reader.height);
    image.rgba = std::move(pixels);
    return image;
}

}  // namespace zptest
