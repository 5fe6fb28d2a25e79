#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace zhost {

struct HostOptions;

// Which frames of a run are saved as PNG files, and where: the refreshes of --capture
// (out/frame-NNNNNN.png) and the script's screenshots (out/<name>). The view reads the pixels
// inside its swap and writes the files; this keeps the schedule. Loop thread only.
class HostCapture {
public:
    // Reads --capture (refresh numbers separated by commas) and --out (the folder; HOME/Logs
    // when not given). False, with a one-line reason, for a malformed --capture or an --out
    // folder that cannot be made; nothing is scheduled then.
    static bool configure(const HostOptions& options, std::string& error);
    // Forgets every pending capture (the end of a run).
    static void reset();

    // The script's screenshot: the next frame drawn goes to out/<fileName>. The name must be
    // a plain file name (isPlainFileName).
    static void requestScreenshot(const std::string& fileName);
    // No folder parts, not "." or "..", no control characters, at most 255 bytes.
    static bool isPlainFileName(const std::string& name);

    // One file to write for the frame being drawn.
    struct Due {
        std::string path;
        std::string name;
        std::int64_t requested = -1;  // the --capture refresh; -1 for a script screenshot
        bool treeWritten = false;     // its tree file (writeTrees) is beside it
    };
    // Inside the swap of the frame made at `refresh`: the files due now (captures at or before
    // this refresh that are still pending, and every screenshot asked for), taken off the list.
    static std::vector<Due> takeDue(std::uint64_t refresh);
    // True while anything is pending: the swap reads no pixels otherwise.
    static bool anythingPending();
    // A file is due with the frame made at `refresh` (a capture at or before it, or a
    // screenshot): that frame is drawn and presented even when nothing changed.
    static bool captureDue(std::uint64_t refresh);
    // A headless run's frame made at `refresh` that nothing saves: nobody sees its pixels.
    static bool frameUnseen(std::uint64_t refresh);
    // Also no frame of the kLookahead refreshes after it is saved: what is drawn now only for
    // the next frame (a transition's buffer) need not be drawn. The lookahead covers the
    // refreshes the display link may leave between two frames.
    static bool nextFramesUnseen(std::uint64_t refresh);
    static constexpr std::uint64_t kLookahead = 16;
    // The script's soonest refresh that may ask a screenshot or stop or start the frames
    // (UINT64_MAX: none; 0, as a script's run starts, until it has played a refresh).
    static void expectScriptChange(std::uint64_t refresh);

    // What a saved frame shows besides its pixels, as JSON text for a drawable of that size:
    // the screens' texts and buttons, so a check can hold each text against its pixels. A
    // higher layer installs it; without one no tree file is written. Kept across runs' resets.
    using FrameDescriber = std::function<std::string(int width, int height)>;
    static void setFrameDescriber(FrameDescriber describer);
    // The tree file beside a capture: "home.png" -> "home.tree.json" (another name gets
    // ".tree.json" added).
    static std::string treeFileName(const std::string& captureName);
    // Writes the describer's text beside each written file (described once for the frame);
    // the due files whose tree was written get treeWritten set. Nothing without a describer.
    static void writeTrees(std::vector<Due>& due, const std::vector<bool>& written, int width, int height);

    // Journals {"event": "screenshot", "file", "path", ("refresh"), ("tree")} for a written
    // file, or logs the failure.
    static void recordWritten(const Due& due, bool written);

    // The --capture value as refresh numbers; false for anything but whole numbers and commas.
    static bool parseCaptureList(const std::string& text, std::set<std::uint64_t>& refreshes);
    // The folder captures go to.
    static const std::string& outFolder();
};

}  // namespace zhost
