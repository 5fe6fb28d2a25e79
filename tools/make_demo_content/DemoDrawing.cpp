/*
 * Makes pictures and sounds from formulas and writes them through the zptool helpers. A picture is
 * a function from a point to a colour, with the origin in the middle and y pointing up, so one
 * drawing serves several pixel multipliers. Sprite sheets go through drawSheet; the zone, colour,
 * offset and normal sheets reuse the sprites' rectangles with another shape, so the frame table
 * from writeSheets fits them too. The writers return false at the first failure and leave files
 * already written in place.
 */
#include "DemoDrawing.h"

#include <cmath>
#include <cstdint>

#include <nlohmann/json.hpp>

#include "PackageFiles.h"

namespace demo_content {

// Derives a stable colour from the key's bytes, so a key keeps its colour between runs, which
// std::hash does not promise.
RGBA shadeForKey(const std::string& key)
{
    std::uint32_t hash = 2166136261u;
    // The unsigned char matters: a signed char would sign-extend bytes above 127 and change the
    // hash. The multiplication wraps modulo 2^32.
    for (const unsigned char c : key)
        hash = (hash ^ c) * 16777619u;
    // Each channel reads the hash from another bit offset and lands in 60 to 179, which leaves
    // room to lighten or darken it.
    return {static_cast<unsigned char>(60 + hash % 120), static_cast<unsigned char>(60 + (hash >> 8) % 120),
            static_cast<unsigned char>(60 + (hash >> 16) % 120), 255};
}

// The first part in the list that contains the point decides its colour, so parts listed earlier
// lie on top.
RGBA gunSideView(const std::vector<GunPart>& parts, RGBA shade, double edge, RGBA ground, double x, double y)
{
    // Edges are tested against the union of all parts, so no outline appears where two parts touch
    // or overlap.
    const auto inAny = [&parts](double px, double py) {
        for (const GunPart& part : parts)
            if (inRect(px, py, part.x0, part.y0, part.x1, part.y1))
                return true;
        return false;
    };
    for (const GunPart& part : parts) {
        if (!inRect(x, y, part.x0, part.y0, part.x1, part.y1))
            continue;
        // Steel parts ignore both the given shade and their tone. The namespace is spelled out
        // because the parameter hides the function of the same name.
        const RGBA base = part.steel ? RGBA{132, 136, 142, 255} : demo_content::shade(shade, part.tone);
        // The upper edge is tested first, so top corners come out light rather than dark. With
        // edge 0.5 and a lone part reaching up to y = 10, a point at 9.8 looks at 10.3, finds
        // nothing and is lightened.
        if (!inAny(x, y + edge))
            return demo_content::shade(base, 1.45);
        if (!inAny(x - edge, y) || !inAny(x + edge, y) || !inAny(x, y - edge))
            return demo_content::shade(base, 0.55);
        return base;
    }
    return ground;
}

bool writePreviewPictures(const std::filesystem::path& folder, const std::string& stem, int width1X, int height1X,
                          const std::function<RGBA(double x, double y)>& pixel, const std::vector<int>& multipliers)
{
    for (const int n : multipliers) {
        const int width = width1X * n;
        const int height = height1X * n;
        std::vector<unsigned char> rgba(static_cast<std::size_t>(width) * height * 4);
        for (int py = 0; py < height; ++py)
            for (int px = 0; px < width; ++px) {
                // Samples the pixel's centre, in 1X pixels whatever n is. For width1X 100 and n 2,
                // px 0 gives x = -49.75 and px 199 gives 49.75.
                const RGBA c = pixel((px + 0.5) / n - width1X / 2.0, height1X / 2.0 - (py + 0.5) / n);
                std::copy(c.begin(), c.end(), rgba.begin() + (static_cast<long>(py) * width + px) * 4);
            }
        std::string png;
        const std::string name = stem + "@ZP" + std::to_string(n) + "X.png";
        if (!zptool::encodePNG(rgba, width, height, png) || !zptool::writeFile(folder / name, png))
            return false;
    }
    return true;
}


// ---- sheets ----

// Draws the sprites into a sheet of widthPx x heightPx (at 1X) at multiplier n and pixels per
// millimetre ppm; each sprite fills its own rectangle only.
std::vector<unsigned char> drawSheet(const std::vector<Sprite>& sprites, int widthPx, int heightPx, int n, int ppm)
{
    const int width = widthPx * n;
    const int height = heightPx * n;
    // Starts fully transparent, so space outside the sprites stays clear.
    std::vector<unsigned char> rgba(static_cast<size_t>(width) * height * 4, 0);
    const double perMM = static_cast<double>(ppm) * n;
    for (const Sprite& sprite : sprites) {
        // Size in real pixels: 10 mm at ppm 4 and n 2 is 80.
        const int w = static_cast<int>(std::lround(sprite.widthMM * perMM));
        const int h = static_cast<int>(std::lround(sprite.heightMM * perMM));
        for (int py = 0; py < h; ++py)
            for (int px = 0; px < w; ++px) {
                const double x = (px + 0.5) / perMM - sprite.widthMM / 2.0;
                const double y = sprite.heightMM / 2.0 - (py + 0.5) / perMM;
                const RGBA c = sprite.shape(x, y);
                // left and top are 1X pixels and so scale by n, while py and px are already at
                // full scale. Nothing clips here: the whole sprite rectangle must lie inside the
                // sheet.
                const size_t at = (static_cast<size_t>(sprite.top * n + py) * width + sprite.left * n + px) * 4;
                // Copies alpha too instead of blending, so where rectangles overlap a later
                // sprite's clear pixels erase an earlier one.
                for (int k = 0; k < 4; ++k)
                    rgba[at + static_cast<size_t>(k)] = c[static_cast<size_t>(k)];
            }
    }
    return rgba;
}

// Frames are in 1X pixels and serve every multiplier. A whole widthMM * ppm (and height) keeps
// them in step with drawSheet, which rounds after multiplying by n.
std::string frameTable(const std::vector<Sprite>& sprites, int widthPx, int heightPx, int ppm)
{
    nlohmann::ordered_json frames = nlohmann::ordered_json::array();
    for (const Sprite& sprite : sprites)
        frames.push_back({{"filename", sprite.name + ".png"},
                          {"frame",
                           {{"x", sprite.left},
                            {"y", sprite.top},
                            {"w", std::lround(sprite.widthMM * ppm)},
                            {"h", std::lround(sprite.heightMM * ppm)}}}});
    const nlohmann::ordered_json sheet = {{"frames", frames}, {"meta", {{"size", {{"w", widthPx}, {"h", heightPx}}}}}};
    return sheet.dump(1) + "\n";
}

bool writeSheets(const std::filesystem::path& outDir, const std::string& resourceID, const std::vector<Sprite>& sprites,
                 int widthPx, int heightPx, int ppm, const std::vector<int>& multipliers)
{
    const std::string prefix = resourceID + "+SpriteMap";
    for (int n : multipliers) {
        std::string png;
        if (!zptool::encodePNG(drawSheet(sprites, widthPx, heightPx, n, ppm), widthPx * n, heightPx * n, png) ||
            !zptool::writeFile(outDir / (prefix + "@ZP" + std::to_string(n) + "X.png"), png))
            return false;
    }
    // One table covers all multipliers. It comes last, so a failed sheet returns before the table
    // is touched.
    return zptool::writeFile(outDir / (prefix + ".json"), frameTable(sprites, widthPx, heightPx, ppm));
}

// Sheets beside the colour sheets ("<resourceID>+SpriteMap<postfix>@ZP<n>X.png"), each sprite drawn
// as `derive` makes it from its own shape.
bool writeDerivedSheets(const std::filesystem::path& outDir, const std::string& resourceID, const std::string& postfix,
                        const std::vector<Sprite>& sprites, const std::function<Shape(const Sprite&)>& derive,
                        int widthPx, int heightPx, int ppm, const std::vector<int>& multipliers)
{
    std::vector<Sprite> derived;
    for (const Sprite& sprite : sprites) {
        Sprite copy = sprite;
        // derive runs once per sprite, not per pixel, and gets the untouched original; the copy
        // keeps its name and rectangle.
        copy.shape = derive(sprite);
        derived.push_back(std::move(copy));
    }
    const std::string prefix = resourceID + "+SpriteMap" + postfix;
    for (int n : multipliers) {
        std::string png;
        if (!zptool::encodePNG(drawSheet(derived, widthPx, heightPx, n, ppm), widthPx * n, heightPx * n, png) ||
            !zptool::writeFile(outDir / (prefix + "@ZP" + std::to_string(n) + "X.png"), png))
            return false;
    }
    return true;
}

bool writeZoneSheets(const std::filesystem::path& outDir, const std::string& resourceID,
                     const std::vector<Sprite>& sprites, const std::function<int(const std::string& sprite, double x, double y)>& zoneOf,
                     int widthPx, int heightPx, int ppm, const std::vector<int>& multipliers)
{
    const auto zones = [&zoneOf](const Sprite& sprite) -> Shape {
        // The sprite is captured by value, so the shape owns what it draws from. zoneOf is only
        // referenced, which holds because the sheets are finished before this function returns.
        return [&zoneOf, sprite](double x, double y) -> RGBA {
            // Only where the part itself is drawn solid: edges stay out of every zone.
            if (sprite.shape(x, y)[3] < 128)
                return kClear;
            const int zone = zoneOf(sprite.name, x, y);
            // The zone number is stored in the blue channel: zone 3 becomes {0, 0, 3, 255}.
            // Numbers must fit 1 to 255, as the cast would wrap 256 to 0; zero and below mean no
            // zone.
            return zone > 0 ? RGBA{0, 0, static_cast<unsigned char>(zone), 255} : kClear;
        };
    };
    // A skinner paints from the sheet's "-Color" copy and retains the group with every map it
    // knows, so a skinnable sheet ships them beside its zone map (the offsets are unused: flat).
    const auto same = [](const Sprite& sprite) -> Shape { return sprite.shape; };
    const auto noOffset = [](const Sprite& sprite) -> Shape {
        // Keeps the sprite's own alpha, so the offset sheet has the same outline as the colour
        // sheet.
        return [sprite](double x, double y) -> RGBA { return {128, 128, 0, sprite.shape(x, y)[3]}; };
    };
    return writeDerivedSheets(outDir, resourceID, "-SkinInfo", sprites, zones, widthPx, heightPx, ppm, multipliers) &&
           writeDerivedSheets(outDir, resourceID, "-Color", sprites, same, widthPx, heightPx, ppm, multipliers) &&
           writeDerivedSheets(outDir, resourceID, "-Offset", sprites, noOffset, widthPx, heightPx, ppm, multipliers);
}

bool writeNormalSheets(const std::filesystem::path& outDir, const std::string& resourceID,
                       const std::vector<Sprite>& sprites, int widthPx, int heightPx, int ppm,
                       const std::vector<int>& multipliers)
{
    // The same normal everywhere, with the sprite's alpha, so the outline matches the colour
    // sheet.
    const auto flat = [](const Sprite& sprite) -> Shape {
        return [sprite](double x, double y) -> RGBA {
            return {kFlatNormal[0], kFlatNormal[1], kFlatNormal[2], sprite.shape(x, y)[3]};
        };
    };
    return writeDerivedSheets(outDir, resourceID, "-Normal", sprites, flat, widthPx, heightPx, ppm, multipliers);
}

// ---- sounds ----

// A mechanical click: a tone under a fast decay with a little fixed noise, optionally a second,
// softer click later (a slide that reaches its stop). 16-bit mono, 44.1 kHz.
bool writeClick(const std::filesystem::path& path, double seconds, double tone, double decay, double secondAt)
{
    constexpr int kRate = 44100;
    const int count = static_cast<int>(kRate * seconds);
    std::vector<float> samples(static_cast<size_t>(count));
    // A fixed seed makes the noise, and so the samples, the same on every run.
    std::uint32_t state = 0x1234567u;
    for (int i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / kRate;
        state = state * 1664525u + 1013904223u;
        // Takes the upper 24 bits, since the low bits of such a generator repeat quickly, and maps
        // them to -1 up to just below 1.
        const double noise = static_cast<double>(state >> 8) / static_cast<double>(1u << 24) * 2.0 - 1.0;
        double v = std::exp(-t * decay) * (0.5 * std::sin(2.0 * M_PI * tone * t) + 0.25 * noise);
        // Zero or a negative secondAt means a single click.
        if (secondAt > 0.0 && t >= secondAt) {
            // Time restarts at the second click, so its tone begins at phase zero and its decay at
            // full strength.
            const double u = t - secondAt;
            v += 0.6 * std::exp(-u * decay * 1.5) * (0.5 * std::sin(2.0 * M_PI * tone * 1.6 * u) + 0.3 * noise);
        }
        // The clicks can reach 0.75 and 0.48, together 1.23, so the sum needs limiting.
        samples[static_cast<size_t>(i)] = static_cast<float>(std::clamp(v, -1.0, 1.0));
    }
    return zptool::writeMonoWave(path, samples, kRate);
}

bool writeShot(const std::filesystem::path& path, double seconds, double boomHz, double tailDecay)
{
    constexpr int kRate = 22050;
    const int count = static_cast<int>(kRate * seconds);
    std::vector<float> samples(static_cast<size_t>(count));
    // Must not be zero: the xor and shift steps below would then yield zero for ever.
    std::uint32_t state = 0x9E3779B9u;
    // State of a one-pole low-pass filter over the noise. Its coefficient falls from 0.95 at the
    // start to about 0.14 after 0.05 s, nearing 0.1.
    double dark = 0.0;
    for (int i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / kRate;
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        const double white = static_cast<double>(state) / 4294967296.0 * 2.0 - 1.0;
        // The crack is bright at first and darkens as the echo takes over.
        dark += (white - dark) * (0.1 + 0.85 * std::exp(-t * 60.0));
        const double crack = dark * std::exp(-t * tailDecay);
        // The phase term makes the pitch fall as boomHz * (1 - 1.2 t): 80 Hz is down to 32 Hz
        // after half a second. The boom decays more slowly than the crack and so outlasts it.
        const double boom = std::sin(2.0 * M_PI * boomHz * t * (1.0 - 0.6 * t)) * std::exp(-t * tailDecay * 0.6);
        // Ramps up from zero over 1.25 ms, about 28 samples, so the sound does not start with a
        // jump.
        const double attack = std::min(1.0, t * 800.0);
        samples[static_cast<size_t>(i)] = static_cast<float>(std::clamp(attack * (0.65 * crack + 0.4 * boom), -1.0, 1.0));
    }
    return zptool::writeMonoWave(path, samples, kRate);
}

}  // namespace demo_content
