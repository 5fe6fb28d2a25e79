/*
 * Keeps the list of frames a run has to save and turns it into file names, tree files and journal
 * records. configure() fills the schedule from the options and scripts add screenshots to it; the
 * drawing side asks whether a frame matters, takes the due files with takeDue(), and reports back
 * once it has tried to write them. writeTrees() has to come before recordWritten(), which names a
 * tree file just for entries marked as having one. The state is process-wide and has no lock.
 */
#include "Platform/Host/HostCapture.h"

#include <charconv>
#include <cstdio>
#include <fstream>

#include <nlohmann/json.hpp>

#include "Foundation/ZPMessages.h"
#include "Platform/Host/HostOptions.h"
#include "Platform/Host/HostPaths.h"
#include "Platform/Host/HostServices.h"

namespace zhost {

namespace host_capture_detail {

struct Schedule {
    std::string folder;
    std::set<std::uint64_t> refreshes;
    std::vector<std::string> screenshots;
    bool headless = false;
    // The default means no change is expected, so it does not hold back nextFramesUnseen().
    std::uint64_t scriptChange = UINT64_MAX;
};

Schedule& schedule()
{
    static Schedule state;
    return state;
}

std::string captureFileName(std::uint64_t refresh)
{
    char name[48];
    // Padding to six digits makes names sort by refresh: 42 gives frame-000042.png. Longer numbers
    // simply grow wider, and the array has room for the 20 digits of the largest.
    std::snprintf(name, sizeof name, "frame-%06llu.png", static_cast<unsigned long long>(refresh));
    return name;
}

// Held apart from Schedule because reset() replaces that whole object and the describer has to
// outlast it.
HostCapture::FrameDescriber& describer()
{
    static HostCapture::FrameDescriber installed;
    return installed;
}

}  // namespace host_capture_detail

using host_capture_detail::schedule;

bool HostCapture::parseCaptureList(const std::string& text, std::set<std::uint64_t>& refreshes)
{
    refreshes.clear();
    std::size_t start = 0;
    // The test includes the position just past the text, so a trailing comma yields an empty last
    // piece and is refused: "5," fails, while "10,2,10" gives 2 and 10.
    while (start <= text.size()) {
        std::size_t comma = text.find(',', start);
        if (comma == std::string::npos)
            comma = text.size();
        const char* first = text.data() + start;
        const char* last = text.data() + comma;
        std::uint64_t refresh = 0;
        const auto result = std::from_chars(first, last, refresh);
        // A number must fill its whole piece, so signs, spaces and trailing letters fail, as does
        // a value too large for 64 bits.
        if (first == last || result.ec != std::errc() || result.ptr != last)
            return false;
        refreshes.insert(refresh);
        start = comma + 1;
    }
    return !refreshes.empty();
}

bool HostCapture::configure(const HostOptions& options, std::string& error)
{
    // Clearing first means a failure below leaves no captures from an earlier run behind.
    reset();
    std::set<std::uint64_t> refreshes;
    if (options.has("capture") && !parseCaptureList(options.value("capture"), refreshes)) {
        error = "Option --capture needs refresh numbers separated by commas, not \"" + options.value("capture") + "\"";
        return false;
    }
    std::string folder = options.value("out");
    if (folder.empty())
        folder = HostPaths::logs();
    // Names are joined with a slash later, so "out//" becomes "out"; the root folder "/" is kept.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    // Made up front, so a run that cannot save its frames fails at once rather than at the end.
    if ((options.has("out") || !refreshes.empty()) && !HostPaths::makePrivateFolder(folder)) {
        error = "Option --out: cannot make the folder \"" + folder + "\"";
        return false;
    }
    schedule().folder = folder;
    schedule().refreshes = std::move(refreshes);
    schedule().headless = options.headless;
    return true;
}

void HostCapture::reset()
{
    schedule() = host_capture_detail::Schedule();
}

const std::string& HostCapture::outFolder()
{
    // After a reset, or without configure(), the folder is empty and the default is filled in
    // here. The reference points into the schedule, so a later reset() empties the string behind
    // it.
    if (schedule().folder.empty())
        schedule().folder = HostPaths::logs();
    return schedule().folder;
}

bool HostCapture::isPlainFileName(const std::string& name)
{
    if (name.empty() || name.size() > 255 || name == "." || name == "..")
        return false;
    // Read as unsigned so that the bytes of UTF-8 names, 0x80 and up, are not taken for negative
    // values below 0x20.
    for (unsigned char c : name)
        if (c == '/' || c == '\\' || c < 0x20 || c == 0x7f)
            return false;
    return true;
}

void HostCapture::requestScreenshot(const std::string& fileName)
{
    if (!isPlainFileName(fileName)) {
        ZPLogMessage("HostCapture: a screenshot needs a plain file name, not \"" + fileName + "\"");
        return;
    }
    schedule().screenshots.push_back(fileName);
}

bool HostCapture::anythingPending()
{
    return !schedule().refreshes.empty() || !schedule().screenshots.empty();
}

bool HostCapture::captureDue(std::uint64_t refresh)
{
    const host_capture_detail::Schedule& state = schedule();
    // The set is ordered, so its first entry is the earliest pending capture and the one
    // comparison is enough.
    return !state.screenshots.empty() || (!state.refreshes.empty() && *state.refreshes.begin() <= refresh);
}

bool HostCapture::frameUnseen(std::uint64_t refresh)
{
    const host_capture_detail::Schedule& state = schedule();
    if (!state.headless || !state.screenshots.empty())
        return false;
    return state.refreshes.empty() || *state.refreshes.begin() > refresh;
}

bool HostCapture::nextFramesUnseen(std::uint64_t refresh)
{
    const host_capture_detail::Schedule& state = schedule();
    if (!frameUnseen(refresh))
        return false;
    // For refresh 100 the window ends at 116: a capture or script change at 116 still makes the
    // drawing necessary, one at 117 does not. A script change of 0 always fails the test.
    const std::uint64_t last = refresh + kLookahead;
    return (state.refreshes.empty() || *state.refreshes.begin() > last) && state.scriptChange > last;
}

void HostCapture::expectScriptChange(std::uint64_t refresh)
{
    schedule().scriptChange = refresh;
}

std::vector<HostCapture::Due> HostCapture::takeDue(std::uint64_t refresh)
{
    std::vector<Due> due;
    if (!anythingPending())
        return due;
    const std::string& folder = outFolder();
    // A capture whose refresh drew no frame (inactive, or between the link's frames) is
    // taken with the next frame that is drawn, under its own number.
    auto& refreshes = schedule().refreshes;
    // With 3, 7 and 20 pending at refresh 8, both 3 and 7 are taken and get the same frame's
    // pixels, while 20 waits.
    while (!refreshes.empty() && *refreshes.begin() <= refresh) {
        const std::uint64_t requested = *refreshes.begin();
        refreshes.erase(refreshes.begin());
        const std::string name = host_capture_detail::captureFileName(requested);
        due.push_back({folder + "/" + name, name, static_cast<std::int64_t>(requested)});
    }
    for (const std::string& name : schedule().screenshots)
        due.push_back({folder + "/" + name, name, -1});
    schedule().screenshots.clear();
    return due;
}

void HostCapture::setFrameDescriber(FrameDescriber describer)
{
    // The parameter hides the function of the same name, hence the qualified call.
    host_capture_detail::describer() = std::move(describer);
}

std::string HostCapture::treeFileName(const std::string& captureName)
{
    const std::string png = ".png";
    // The name must be longer than the ending, so a file called just ".png" becomes
    // ".png.tree.json" rather than losing its whole name.
    if (captureName.size() > png.size() && captureName.compare(captureName.size() - png.size(), png.size(), png) == 0)
        return captureName.substr(0, captureName.size() - png.size()) + ".tree.json";
    return captureName + ".tree.json";
}

void HostCapture::writeTrees(std::vector<Due>& due, const std::vector<bool>& written, int width, int height)
{
    const FrameDescriber& describe = host_capture_detail::describer();
    if (!describe)
        return;
    std::string text;
    bool described = false;
    for (std::size_t i = 0; i < due.size(); ++i) {
        if (i >= written.size() || !written[i])
            continue;
        // Described at the first file that was really written, so a frame whose writes all failed
        // costs no description, and several files of one frame share the same text.
        if (!described) {
            text = describe(width, height);
            described = true;
        }
        const std::string name = treeFileName(due[i].name);
        // Cutting the name off the end of the path leaves the folder and its slash: "out/home.png"
        // gives "out/", then "out/home.tree.json".
        const std::string path = due[i].path.substr(0, due[i].path.size() - due[i].name.size()) + name;
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << text << '\n';
        // Closed before the check, because buffered text may fail to reach the disk only at this
        // point.
        out.close();
        if (out)
            due[i].treeWritten = true;
        else
            ZPLogMessage("HostCapture: could not write " + path);
    }
}

void HostCapture::recordWritten(const Due& due, bool written)
{
    if (!written) {
        ZPLogMessage("HostCapture: could not write " + due.path);
        return;
    }
    nlohmann::json record = {{"event", "screenshot"}, {"file", due.name}, {"path", due.path}};
    // Script screenshots carry -1 and so get no refresh number in the journal.
    if (due.requested >= 0)
        record["refresh"] = due.requested;
    if (due.treeWritten)
        record["tree"] = treeFileName(due.name);
    services().journal->append(record);
}

}  // namespace zhost
