#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace zhost {

// The program's command line and environment: how it runs (interactive or headless), the
// drawable size, when to stop, and where the app's data and resources live.
//
// Accepted forms are "--name value" and "--name=value" for options with a value and
// "--name" for switches. A name the host does not know, a switch given a value, a missing
// or malformed value, or a bare argument is an error: a mistyped option must not be
// silently ignored.
struct HostOptions {
    static constexpr int kDefaultWidth = 1792;
    static constexpr int kDefaultHeight = 828;
    static constexpr int kMaxSide = 16384;

    // Off-screen drawable and virtual clock.
    bool headless = false;
    // Drawable size in pixels.
    int width = kDefaultWidth;
    int height = kDefaultHeight;
    // Pixels per point of the main screen: its bounds are width / scale x height / scale
    // points (--scale; without it 2 as on the phone off screen, and in a window what the
    // display gives: HostApplication settles it before the launch).
    double scale = 2.0;
    // The device idiom (--device phone|tablet).
    bool tablet = false;
    // The run ends after this many display refreshes; 0 = no limit.
    std::uint64_t frames = 0;
    // Headless runs: the refreshes between asking the network and handing its answer to the
    // main thread (--net-latency), and the seed of the game's randomness (--seed).
    static constexpr std::uint64_t kDefaultNetLatency = 6;
    static constexpr std::uint64_t kMaxNetLatency = 3600;
    std::uint64_t netLatency = kDefaultNetLatency;
    std::uint64_t seed = 1;
    // Headless runs: the wall time (whole seconds since 1970) the virtual clock reads at the
    // launch (--start-time); without it the system's time then. Up to 2100-01-01.
    static constexpr std::uint64_t kLatestStartTime = 4102444800;
    std::uint64_t startTime = 0;

    // The app's data folder: $KALOVEX_HOME, else $XDG_DATA_HOME/kalovex, else
    // ~/.local/share/kalovex.
    std::string home;
    // The read-only resources: $KALOVEX_BUNDLE, else "Resources" beside the program.
    std::string bundle;

    // --dev-store: refused with one line in a release build, which makes no purchases; a
    // development build answers from its local store file anyway (HostStore.h).
    // --torch: the device has a torch, a recorder that journals its levels (HostDevice.h);
    // without it the torch set-up fails and the torch stays dark.
    // --game-server <file>: the descriptor a local game server wrote (ZPLocalGameServer.h).
    // --demo-gun <key>: the game's debug hook that ends the start-up on a gun's firing screen.
    // --demo-input <title>: the game's debug hook that ends the start-up on the input form.

    // Every option given, by name without the dashes: switches with "" as the value.
    // Options other parts of the host read (script, capture, journal ...) are found here.
    std::map<std::string, std::string> values;

    bool has(const std::string& name) const { return values.count(name) != 0; }
    // The option's value, or fallback when it was not given.
    std::string value(const std::string& name, const std::string& fallback = std::string()) const;

    // Parses the arguments after the program name and reads the environment. On failure
    // returns false with a one-line reason in error; out is then unspecified.
    static bool parse(const std::vector<std::string>& arguments, HostOptions& out, std::string& error);
    static bool parse(int argc, char** argv, HostOptions& out, std::string& error);

    // Fits the drawable to the scale: the views are sized in whole points, so a side that is
    // not a whole number of points is drawn a little smaller; width and height become what is
    // drawn, and note says so. False, with the reason, when a side would get no point at all.
    static bool fitDrawableToScale(HostOptions& options, std::string& error, std::string& note);

    // The options the host knows, for the usage text.
    static std::string usage();
    // Names of the switches and of the options that take a value.
    static const std::set<std::string>& switchNames();
    static const std::set<std::string>& valueNames();
};

}  // namespace zhost
