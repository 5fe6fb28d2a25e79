// The gallery: the real program, headless on the default window's size, plays the game's own
// navigation (tests/fixtures/scripts/gallery.txt) through every screen the home screen reaches
// and saves one capture per screen, named by the screen, with the tree file the capture code
// writes beside it. Each capture is then held against what its screens' trees show: every text
// can be seen, every text is tall enough to read, every button of a bundled layout says what
// it does; and the run's log has no missing sprite, unreadable size or missing picture.
//
// scripts/gallery.sh runs it and keeps the captures and the report in a folder of one's choice
// (KALOVEX_GALLERY_DIR); the report lists each screen with the checks it failed, and every
// failed check fails the test. frame-times.txt beside it has each screen's frame times (the
// program's --frame-times by the journal's screens), a measurement that fails nothing.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Contrast.h"
#include "FrameTimesRun.h"
#include "KalovexRun.h"
#include "LayoutPoints.h"
#include "LoopbackGameServer.h"
#include "TestFiles.h"
#include "TestPaths.h"

namespace gallery {

using nlohmann::json;

// The default window.
constexpr int kWidth = 1792;
constexpr int kHeight = 828;
// The smallest text a player can read in it, in pixels (its tallest glyph).
constexpr double kMinTextPixels = 12.0;

// The log lines of content the screens ask for and do not get.
const char* const kMissingKinds[] = {"does not exist", "has no finite value", "is not downloaded"};

// The capture files the script asks for, in its order.
std::vector<std::string> scriptCaptures(const std::string& script)
{
    std::vector<std::string> files;
    std::istringstream lines(script);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string timing, verb, file;
        words >> timing >> verb >> file;
        if (verb == "screenshot")
            files.push_back(file);
    }
    return files;
}

// The screen a capture is named after: "HomeScreenV2-end.png" -> "HomeScreenV2".
std::string screenOf(const std::string& file)
{
    const std::size_t cut = file.find_first_of("-.");
    return file.substr(0, cut);
}

struct Rgb {
    double r = 0, g = 0, b = 0;
};

double luminance(const Rgb& c) { return zptest::relativeLuminance(c.r / 255.0, c.g / 255.0, c.b / 255.0); }
double contrast(const Rgb& a, const Rgb& b) { return zptest::contrastRatio(luminance(a), luminance(b)); }
double distance(const unsigned char* p, const Rgb& c)
{
    return std::max({std::abs(p[0] - c.r), std::abs(p[1] - c.g), std::abs(p[2] - c.b)});
}

// How a label's box looks in the capture: the pixels of its own colour (its glyphs, blended
// with what is under them by its alpha) and the colour of the rest.
struct Ink {
    long area = 0;
    long ink = 0;
    long unlike = 0;  // pixels far from the text's colour: what is drawn under it
    Rgb under;
    Rgb text;
};

Ink inkOf(const zptest::PngImage& image, const json& label)
{
    Ink out;
    const json rect = label.value("rect", json::array());
    const json colour = label.value("color", json::array());
    if (rect.size() != 4 || colour.size() != 4)
        return out;
    const int x0 = std::max(0, rect[0].get<int>());
    const int y0 = std::max(0, rect[1].get<int>());
    const int x1 = std::min(image.width, x0 + rect[2].get<int>());
    const int y1 = std::min(image.height, y0 + rect[3].get<int>());
    const Rgb own{colour[0].get<double>() * 255.0, colour[1].get<double>() * 255.0, colour[2].get<double>() * 255.0};
    const double alpha = std::clamp(colour[3].get<double>(), 0.0, 1.0);
    // What is under the text: the pixels far from its own colour.
    Rgb sum;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const unsigned char* p = image.pixel(x, y);
            ++out.area;
            if (distance(p, own) > 96.0) {
                ++out.unlike;
                sum.r += p[0];
                sum.g += p[1];
                sum.b += p[2];
            }
        }
    if (out.unlike > 0)
        out.under = {sum.r / out.unlike, sum.g / out.unlike, sum.b / out.unlike};
    out.text = {own.r * alpha + out.under.r * (1 - alpha), own.g * alpha + out.under.g * (1 - alpha),
                own.b * alpha + out.under.b * (1 - alpha)};
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (distance(image.pixel(x, y), out.text) <= 40.0)
                ++out.ink;
    return out;
}

std::string quoted(const json& label) { return "\"" + label.value("text", "") + "\" (" + label.value("node", "") + ")"; }

std::string where(const json& node)
{
    const json rect = node.value("rect", json::array());
    std::ostringstream out;
    if (rect.size() == 4)
        out << " at " << rect[0] << "," << rect[1] << " " << rect[2] << "x" << rect[3];
    return out.str();
}

bool bundled(const std::string& package)
{
    return !package.empty() && std::filesystem::exists(zptest::builtBundleDir() + "/Packages/" + package + "+Data.yaml");
}

// The failed checks of one capture, one line each.
std::vector<std::string> checkCapture(const std::string& folder, const std::string& file, const json& tree)
{
    std::vector<std::string> failed;
    const zptest::PngImage image = zptest::readPng(folder + "/" + file);
    if (!image.ok() || image.width != kWidth || image.height != kHeight)
        return {"the capture is missing or not " + std::to_string(kWidth) + "x" + std::to_string(kHeight)};
    const json screens = tree.value("screens", json::array());
    // The capture's own screen and whatever is drawn over it.
    auto named = std::find_if(screens.begin(), screens.end(),
                              [&](const json& screen) { return screen.value("screen", "") == screenOf(file); });
    if (named == screens.end()) {
        std::string shown;
        for (const json& screen : screens)
            shown += " " + screen.value("screen", "");
        return {"the capture does not show " + screenOf(file) + " (shown:" + shown + ")"};
    }
    for (auto screen = named; screen != screens.end(); ++screen) {
        const std::string name = screen->value("screen", "");
        for (const json& label : screen->value("labels", json::array())) {
            const Ink ink = inkOf(image, label);
            // Glyphs cover a good part of their box: a text drawn where it can be seen leaves
            // pixels of its colour there, and leaves the rest of the box to what is under it.
            const bool seen = ink.ink >= std::max(4L, ink.area / 50) && ink.unlike >= ink.area / 10;
            if (!seen)
                failed.push_back("[visible] " + name + ": " + quoted(label) + where(label) + " cannot be seen: " +
                                 std::to_string(ink.ink) + " of " + std::to_string(ink.area) +
                                 " pixels in its colour, " + std::to_string(ink.unlike) + " unlike it");
            else if (contrast(ink.text, ink.under) < 3.0)
                failed.push_back("[contrast] " + name + ": " + quoted(label) + where(label) + " contrast " +
                                 std::to_string(contrast(ink.text, ink.under)).substr(0, 4) + ":1 against what is under it");
            const double pixels = label.value("pixelHeight", 0.0);
            if (pixels < kMinTextPixels)
                failed.push_back("[text size] " + name + ": " + quoted(label) + where(label) + " is " +
                                 std::to_string(pixels).substr(0, 4) + " px high");
        }
        for (const json& button : screen->value("buttons", json::array()))
            if (bundled(button.value("package", "")) && !button.value("hasLabel", false) && !button.value("hasIcon", false))
                failed.push_back("[button] " + name + ": " + button.value("node", "") + " of " + button.value("package", "") +
                                 where(button) + " has neither a label nor an icon");
    }
    return failed;
}

// The log's lines of the missing kinds: each distinct line once, with how often it came.
std::vector<std::string> missingContentLines(const std::string& log)
{
    std::map<std::string, int> counts;
    std::vector<std::string> order;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);)
        for (const char* kind : kMissingKinds)
            if (line.find(kind) != std::string::npos) {
                if (counts[line]++ == 0)
                    order.push_back(line);
                break;
            }
    std::vector<std::string> out;
    for (const std::string& line : order)
        out.push_back(std::to_string(counts[line]) + "x " + line);
    return out;
}

}  // namespace gallery

TEST(GallerySlowTest, EveryScreenIsReachedReadableWithItsButtonsLabelledAndNothingMissing)
{
    using nlohmann::json;
    const char* kept = std::getenv("KALOVEX_GALLERY_DIR");
    const std::string folder = kept && *kept ? std::string(kept) : zptest::freshFolder("gallery");
    std::filesystem::create_directories(folder);
    std::vector<std::string> missing;
    const std::string steps = zptest::expandLayoutTaps(zptest::readFile(zptest::fixturesDir() + "/scripts/gallery.txt"),
                                                       gallery::kWidth, gallery::kHeight, &missing);
    for (const std::string& tap : missing)
        ADD_FAILURE() << "gallery.txt: " << tap;
    const std::string script = zptest::welcomeRevealTaps(gallery::kWidth, gallery::kHeight) + steps + "+10 quit\n";
    zptest::writeFile(folder + "/gallery.txt", script);

    // KALOVEX_GALLERY_WINDOW=1 plays it in the window under a private X server, on the real
    // clock, for the frame times a player would see; the checks stay the same.
    zptest::InProcessGameServer server;
    const zptest::ProgramRun run = zptest::runForFrameTimes("gallery", gallery::kWidth, gallery::kHeight, 30000,
                                                            server.descriptorPath(), folder + "/gallery.txt", folder, 600);
    EXPECT_EQ(run.exitCode, 0) << "the run did not end by its script's quit";

    // One section per screen, the failed checks under it.
    std::ostringstream report;
    int failedScreens = 0;
    for (const std::string& file : gallery::scriptCaptures(script)) {
        std::vector<std::string> failed;
        const json shot = [&] {
            for (const json& line : zptest::journalEvents(run, "screenshot"))
                if (line.value("file", "") == file)
                    return line;
            return json();
        }();
        if (shot.is_null()) {
            failed.push_back("[capture] not made: the run never reached it");
        } else if (!shot.contains("tree")) {
            failed.push_back("[capture] no tree file beside it");
        } else {
            const json tree = json::parse(zptest::readFile(folder + "/" + shot["tree"].get<std::string>()), nullptr, false);
            if (!tree.is_object())
                failed.push_back("[capture] its tree file is not JSON");
            else
                failed = gallery::checkCapture(folder, file, tree);
        }
        report << file << ": " << (failed.empty() ? "ok" : std::to_string(failed.size()) + " failed") << "\n";
        for (const std::string& line : failed)
            report << "    " << line << "\n";
        if (!failed.empty())
            ++failedScreens;
        std::string text;
        for (const std::string& line : failed)
            text += "\n    " + line;
        if (!text.empty())
            ADD_FAILURE() << file << ":" << text;
    }
    const std::vector<std::string> missingContent = gallery::missingContentLines(run.log);
    report << "log: " << (missingContent.empty() ? "ok" : std::to_string(missingContent.size()) + " kinds of missing content")
           << "\n";
    for (const std::string& line : missingContent)
        report << "    [log] " << line << "\n";
    if (!missingContent.empty()) {
        std::string text;
        for (const std::string& line : missingContent)
            text += "\n    " + line;
        ADD_FAILURE() << "log lines of missing content:" << text;
    }
    zptest::writeFile(folder + "/gallery-report.txt", report.str());
    std::cout << "gallery: " << folder << " (" << failedScreens << " screens with failed checks; see gallery-report.txt)\n";
}
