#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

#include <nlohmann/json.hpp>

namespace zptest {

// What one run of the built program left behind.
struct ProgramRun {
    int exitCode = -1;
    std::string log;                        // standard output and error
    std::vector<nlohmann::json> journal;    // the journal's lines, in order
    std::string home;                       // KALOVEX_HOME of the run
    long peakResidentKB = 0;                // the program's largest resident size
};

// Runs the built Kalovex with the arguments (shell words, quoted by the caller) on a home
// folder (a fresh one named after `name` when home is empty). The log goes to home/run.log,
// the journal to home/journal.jsonl. A stuck run is ended after limitSeconds (four minutes; a
// run through the whole game takes longer).
ProgramRun runKalovex(const std::string& name, const std::string& arguments, const std::string& home = "",
                      int limitSeconds = 240);

// A whole game played headless by a script against a loopback game server (its descriptor
// file), with the development app store file: width x height pixels, at most `frames` refreshes,
// the net latency 6 and seed 97 every such run uses, captures into outFolder. runOptions come
// first: "--headless" unless the run is in a window (on a display the caller provides).
ProgramRun runGameScript(const std::string& name, int width, int height, int frames, const std::string& serverDescriptor,
                         const std::string& scriptPath, const std::string& outFolder, int limitSeconds,
                         const std::string& runOptions = "--headless");

// The built Kalovex running in the background, as runKalovex starts it, for a test that
// drives it from outside (a window under a private X server) while it runs.
class KalovexProcess {
public:
    KalovexProcess(const std::string& name, const std::string& arguments);
    // Ends a run still going (SIGTERM, which quits it as closing the window does).
    ~KalovexProcess();
    KalovexProcess(const KalovexProcess&) = delete;
    KalovexProcess& operator=(const KalovexProcess&) = delete;

    bool running() const { return pid_ > 0; }
    const std::string& home() const { return home_; }
    // Waits up to `seconds` for a journal line of the event; false when none came (or the
    // program ended first).
    bool waitForJournalEvent(const std::string& event, double seconds);
    // Quits the program (SIGTERM) and collects what it left behind.
    ProgramRun finish();

private:
    std::string home_;
    pid_t pid_ = -1;
};

// Script lines that wait for the welcome reward's reveal a new player's first start-up brings,
// tap once per part of the shipped welcome reward (each tap after that part's animation), close
// the card-set progress screen its new cards bring and wait for the reveal to leave. A script
// on a fresh home puts them before touching the home screen.
// On a run of that size in pixels (the tours' 1334 x 750 unless given).
std::string welcomeRevealTaps(int width = 1334, int height = 750);

// The journal lines of one event, in order.
std::vector<nlohmann::json> journalEvents(const ProgramRun& run, const std::string& event);

// Where the run saved the screenshot of that file name; "" when it saved none.
std::string screenshotPath(const ProgramRun& run, const std::string& file);

// The screen manager's lines of one screen ("screen.shown" or "screen.hidden"), in order.
std::vector<nlohmann::json> screenEvents(const ProgramRun& run, const std::string& event, const std::string& screen);

// A PNG file read as 8-bit RGBA rows, top row first; empty (width 0) when it cannot be read.
// The mean red, green and blue of an area of a capture.
struct MeanColour {
    double r = 0, g = 0, b = 0;
    std::string describe() const;
};

struct PngImage {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgba;

    bool ok() const { return width > 0 && height > 0; }
    // The four bytes of the pixel at (x, y) from the top left.
    const unsigned char* pixel(int x, int y) const { return rgba.data() + (static_cast<std::size_t>(y) * width + x) * 4; }
    // How many different RGB colours the image holds (1 for a uniform image).
    std::size_t distinctColours() const;
    // The same within the rectangle [x0, x1) x [y0, y1), clipped to the image.
    std::size_t distinctColours(int x0, int y0, int x1, int y1) const;
    // How many pixels of the rectangle [x0, x1) x [y0, y1) differ in RGB from its first one:
    // something drawn there rather than a plain area.
    int pixelsUnlikeFirst(int x0, int y0, int x1, int y1) const;
    // The mean colour of the rectangle [x0, x1] x [y0, y1] (both ends in), clipped to the image.
    MeanColour meanColour(int x0, int y0, int x1, int y1) const;
};
PngImage readPng(const std::string& path);

}  // namespace zptest
