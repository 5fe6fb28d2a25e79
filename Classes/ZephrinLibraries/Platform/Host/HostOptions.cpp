/*
 * Turns the command line and a few environment variables into one HostOptions value, or into a
 * one-line reason why it cannot. The argc form of parse only gathers strings for the vector form,
 * which works in two passes. The first sorts the arguments into the values map by looking their
 * names up in switchNames and valueNames; the second reads the typed fields out of that map and
 * checks their ranges. The folders are filled last, once the checks have passed.
 * fitDrawableToScale is a separate step that adjusts the width and height to the scale.
 */
#include "Platform/Host/HostOptions.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace zhost {

namespace {

std::string optionEnvText(const char* name)
{
    // getenv gives null for an unset variable, which a std::string must not be built from. Unset
    // and set-but-empty both come out empty, so the callers go on to their next choice in either
    // case.
    const char* text = std::getenv(name);
    return text ? std::string(text) : std::string();
}

// A whole decimal number with nothing around it.
template <typename Number>
bool parseWhole(const std::string& text, Number& out)
{
    // from_chars accepts a leading minus for a signed Number such as the int sides of parseSize,
    // so signs are refused before it runs.
    if (text.empty() || text.front() == '+' || text.front() == '-')
        return false;
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, out);
    // The number must reach the end of the text: "12a" stops at the a and is refused. One too
    // large for Number gives an error code and does not wrap.
    return result.ec == std::errc() && result.ptr == end;
}

bool parseSize(const std::string& text, int& width, int& height)
{
    // Splits at the first x only: "1792x828" gives 1792 and 828, while "1x2x3" fails because "2x3"
    // is not a whole number.
    const auto cross = text.find_first_of("xX");
    if (cross == std::string::npos)
        return false;
    // Read into locals so that the caller's width and height change only when both sides are good.
    int w = 0;
    int h = 0;
    if (!parseWhole(text.substr(0, cross), w) || !parseWhole(text.substr(cross + 1), h))
        return false;
    if (w < 1 || h < 1 || w > HostOptions::kMaxSide || h > HostOptions::kMaxSide)
        return false;
    width = w;
    height = h;
    return true;
}

std::string defaultHome()
{
    if (std::string home = optionEnvText("KALOVEX_HOME"); !home.empty())
        return home;
    if (std::string data = optionEnvText("XDG_DATA_HOME"); !data.empty())
        return data + "/kalovex";
    if (std::string user = optionEnvText("HOME"); !user.empty())
        return user + "/.local/share/kalovex";
    return ".local/share/kalovex";
}

std::string defaultBundle()
{
    if (std::string bundle = optionEnvText("KALOVEX_BUNDLE"); !bundle.empty())
        return bundle;
    std::error_code error;
    // The error_code form reports a link that cannot be read instead of throwing; the fallback is
    // then relative to the working directory.
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || program.empty())
        return "Resources";
    return (program.parent_path() / "Resources").string();
}

}  // namespace

std::string HostOptions::value(const std::string& name, const std::string& fallback) const
{
    const auto found = values.find(name);
    // A switch that was given is stored with an empty text, so it returns that and not the
    // fallback; has() is the test for a switch.
    return found != values.end() ? found->second : fallback;
}

// parse accepts a name only from this set or from valueNames, and asks this one first, so a name
// must stand in just one of them.
const std::set<std::string>& HostOptions::switchNames()
{
    static const std::set<std::string> names = {
        "headless", "no-dialogs", "focus-is-active", "resizable", "help", "dev-store", "torch",
    };
    return names;
}

const std::set<std::string>& HostOptions::valueNames()
{
    static const std::set<std::string> names = {
        "size",    "scale",      "device",      "device-size", "frames",       "script",
        "capture", "out",        "journal",     "store-file",  "audio-wave",   "keyboard-height",
        "safe-area", "memory-mb", "push-token", "mail",        "until-stage", "game-server",
        "demo-gun",
        "demo-input",
        "demo-range",
        "net-latency", "seed", "start-time", "frame-times",
    };
    return names;
}

bool HostOptions::fitDrawableToScale(HostOptions& options, std::string& error, std::string& note)
{
    // The same arithmetic as the views: points = pixels / scale, cut to whole points, and the
    // drawable is those points at the scale.
    const float scale = static_cast<float>(options.scale);
    // The casts cut toward zero. At scale 3, 1792x828 gives 597x276 points, which come back as
    // 1791x828 pixels, and the note reports the change. The scale must not be 0; parse keeps it
    // from 1 to 4.
    const int pointsWide = static_cast<int>(static_cast<float>(options.width) / scale);
    const int pointsHigh = static_cast<int>(static_cast<float>(options.height) / scale);
    const std::string given = std::to_string(options.width) + "x" + std::to_string(options.height);
    char scaleText[32];
    // %g writes 2 as "2" and 2.5 as "2.5", where std::to_string would add trailing zeros.
    std::snprintf(scaleText, sizeof scaleText, "%g", options.scale);
    // A side of 1 pixel at scale 2 is half a point and cuts to 0. The failure leaves options
    // unchanged. The least side is rounded up: at 2.5 it is 3 pixels.
    if (pointsWide < 1 || pointsHigh < 1) {
        error = "Option --size " + given + " has no room for a point at " + scaleText +
                " pixels a point: each side needs at least " + std::to_string(static_cast<int>(std::ceil(scale))) +
                " pixels";
        return false;
    }
    const int width = static_cast<int>(static_cast<float>(pointsWide) * scale);
    const int height = static_cast<int>(static_cast<float>(pointsHigh) * scale);
    // Cleared first, so after a success the note holds text only when the size changed.
    note.clear();
    if (width != options.width || height != options.height)
        note = "The drawable is " + std::to_string(width) + "x" + std::to_string(height) + ", not " + given +
               ": it holds whole points at " + scaleText + " pixels a point";
    options.width = width;
    options.height = height;
    return true;
}

std::string HostOptions::usage()
{
    std::string text = "Options:";
    for (const auto& name : switchNames())
        text += " --" + name;
    for (const auto& name : valueNames())
        text += " --" + name + " <value>";
    return text;
}

bool HostOptions::parse(int argc, char** argv, HostOptions& out, std::string& error)
{
    std::vector<std::string> arguments;
    // Starts after the program name. A null entry becomes an empty text, which the other form
    // refuses as an unexpected argument.
    for (int i = 1; i < argc && argv != nullptr; ++i)
        arguments.emplace_back(argv[i] ? argv[i] : "");
    return parse(arguments, out, error);
}

bool HostOptions::parse(const std::vector<std::string>& arguments, HostOptions& out, std::string& error)
{
    out = HostOptions();
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument.size() < 3 || argument.compare(0, 2, "--") != 0) {
            error = "Unexpected argument: \"" + argument + "\"";
            return false;
        }
        std::string name = argument.substr(2);
        std::string value;
        bool hasInlineValue = false;
        // Only the first "=" splits: "--out=a=b" has the value "a=b". "--out=" counts as a given,
        // empty value, so the next argument is not taken.
        if (const auto equals = name.find('='); equals != std::string::npos) {
            value = name.substr(equals + 1);
            name.resize(equals);
            hasInlineValue = true;
        }

        if (switchNames().count(name)) {
            if (hasInlineValue) {
                error = "Option --" + name + " takes no value";
                return false;
            }
            out.values[name] = "";
            continue;
        }
        if (!valueNames().count(name)) {
            error = "Unknown option: --" + name;
            return false;
        }
        if (!hasInlineValue) {
            if (i + 1 >= arguments.size()) {
                error = "Option --" + name + " needs a value";
                return false;
            }
            // The next argument is taken as it stands, even with leading dashes, and ++i keeps the
            // loop from reading it as an option.
            value = arguments[++i];
        }
        // A repeated option overwrites the earlier one. The checks below run after the loop, so
        // they see only the last value.
        out.values[name] = value;
    }

    out.headless = out.has("headless");
    if (out.has("size") && !parseSize(out.value("size"), out.width, out.height)) {
        error = "Option --size needs WIDTHxHEIGHT with both from 1 to " + std::to_string(kMaxSide) + ", not \""
                + out.value("size") + "\"";
        return false;
    }
    if (out.has("scale")) {
        const std::string& text = out.value("scale");
        double scale = 0.0;
        const auto result = std::from_chars(text.data(), text.data() + text.size(), scale);
        // Written as a negated range so that "nan", which from_chars can read, is refused too:
        // both comparisons are false for it.
        if (result.ec != std::errc() || result.ptr != text.data() + text.size() || !(scale >= 1.0 && scale <= 4.0)) {
            error = "Option --scale needs a number from 1 to 4, not \"" + text + "\"";
            return false;
        }
        out.scale = scale;
    }
    if (out.has("device")) {
        const std::string& device = out.value("device");
        if (device != "phone" && device != "tablet") {
            error = "Option --device needs phone or tablet, not \"" + device + "\"";
            return false;
        }
        out.tablet = device == "tablet";
    }
    // Zero is refused when typed, because the field's 0 already means no limit.
    if (out.has("frames") && (!parseWhole(out.value("frames"), out.frames) || out.frames == 0)) {
        error = "Option --frames needs a positive whole number, not \"" + out.value("frames") + "\"";
        return false;
    }
    if (out.has("net-latency") &&
        (!parseWhole(out.value("net-latency"), out.netLatency) || out.netLatency > kMaxNetLatency)) {
        error = "Option --net-latency needs a whole number of refreshes from 0 to " + std::to_string(kMaxNetLatency) +
                ", not \"" + out.value("net-latency") + "\"";
        return false;
    }
    if (out.has("seed") && !parseWhole(out.value("seed"), out.seed)) {
        error = "Option --seed needs a whole number from 0 to 18446744073709551615, not \"" + out.value("seed") + "\"";
        return false;
    }
    if (out.has("start-time") &&
        (!parseWhole(out.value("start-time"), out.startTime) || out.startTime > kLatestStartTime)) {
        error = "Option --start-time needs whole seconds since 1970 from 0 to " + std::to_string(kLatestStartTime) +
                ", not \"" + out.value("start-time") + "\"";
        return false;
    }
    out.home = defaultHome();
    out.bundle = defaultBundle();
    return true;
}

}  // namespace zhost
