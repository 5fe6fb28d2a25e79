// The demo attachments' packages and the pictures the selection screen fetches for them:
//   KaloAttachment+<key>+SpriteMap@ZP<n>X.png (n = 1, 2, 4) and SpriteMap.json: the attachment's
//       sprites at four pixels per millimetre times n, and the "-Normal" sheets that light previews
//   KaloAttachment+<key>+Data.yaml: no skin zones (nothing of theirs is painted), the "Attach"
//       node (base width, attach type) and its clusters per orientation: the rail scope "Up" and "Left", the suppressor "Left", the
//       charm "Up", the grip "Down"
//   KaloAttachment+<key>+Package.yaml: version 1; the row comes from the game server's content
//       (attachments.json)
// and, into the web folder, KaloAttachment+<key>+FactoryPreviewV<versionAvailable>@ZP<n>X.png:
// the attachment's side view on a clear ground, 32 x 16 pixels at 1X.
#include <cmath>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "DemoDrawing.h"
#include "PackageFiles.h"

namespace demo_content {

namespace demo_attachments_detail {

constexpr int kAttachmentPixelsPerMM = 4;

// The scope: a dark tube with a lens at its front (left) and a mount foot.
RGBA scopeShape(double x, double y)
{
    if (inRect(x, y, -4.0, -5.0, 4.0, -2.0))
        return {40, 40, 44, 255};
    if (!inRect(x, y, -12.0, -2.0, 12.0, 5.0))
        return kClear;
    if (x < -10.5)
        return {90, 160, 220, 255};
    return y > 3.5 ? RGBA{70, 72, 80, 255} : RGBA{46, 48, 54, 255};
}

// The scope seen from its side on a left rail: a short block.
RGBA scopeSideShape(double x, double y)
{
    return inRect(x, y, -5.0, -5.0, 5.0, 5.0) ? RGBA{46, 48, 54, 255} : kClear;
}

// The suppressor: a long matt cylinder with rings.
RGBA suppressorShape(double x, double y)
{
    if (!inRect(x, y, -16.0, -3.5, 16.0, 3.5))
        return kClear;
    if (static_cast<int>(std::floor((x + 16.0) / 4.0)) % 2 == 0 && std::abs(y) > 3.0)
        return {30, 30, 30, 255};
    return {52, 54, 50, 255};
}

// The charm: a gold ring with a red gem.
RGBA charmShape(double x, double y)
{
    const double r = std::hypot(x, y + 1.0);
    if (r < 2.5)
        return {200, 30, 40, 255};
    if (r < 4.0)
        return {218, 176, 60, 255};
    if (inRect(x, y, -0.6, 2.8, 0.6, 5.0))
        return {180, 150, 60, 255};
    return kClear;
}

// The vertical grip: a rail clamp on top, a ribbed handle below it.
RGBA gripShape(double x, double y)
{
    if (inRect(x, y, -6.0, 11.0, 6.0, 15.0))
        return {44, 46, 50, 255};
    if (!inRect(x, y, -4.0, -15.0, 4.0, 11.0))
        return kClear;
    return static_cast<int>(std::floor((y + 15.0) / 3.0)) % 2 == 0 ? RGBA{34, 34, 36, 255} : RGBA{58, 60, 62, 255};
}

struct DemoAttachment {
    const char* key;
    std::vector<Sprite> sprites;
    int sheetWidth, sheetHeight;
    const char* dataYaml;
    Shape preview;  // in millimetres, for the factory picture
    double previewMM;  // the picture's width in millimetres
};

const std::vector<DemoAttachment>& demoAttachments()
{
    static const std::vector<DemoAttachment> attachments = {
        {"RedDot",
         {{"ScopeBody", 24, 10, 0, 0, scopeShape}, {"ScopeSide", 10, 10, 96, 0, scopeSideShape}},
         160, 40,
         "# Drawn by make_demo_content (attachments.cpp): a rail scope, 20 mm of rail.\n"
         "SkinZones: {}\n"
         "Nodes:\n"
         "  Attach: {Type: Attach, BaseWidth: 20, AttachType: Rail_Up, DisplayOrientation: Up, DisplayName: Red Dot Sight}\n"
         "AttachmentClusters:\n"
         "  Attach:\n"
         "    Up:\n"
         "      Nodes:\n"
         "        - {Name: ScopeBody, Type: Base, Sprite: ScopeBody, Position: {X: 0, Y: 4, Z: 0}}\n"
         "    Left:\n"
         "      Nodes:\n"
         "        - {Name: ScopeSide, Type: Base, Sprite: ScopeSide, Position: {X: -4, Y: 0, Z: 0}}\n",
         scopeShape, 32.0},
        {"Suppressor",
         {{"SuppressorBody", 32, 7, 0, 0, suppressorShape}},
         128, 28,
         "# Drawn by make_demo_content (attachments.cpp): a muzzle suppressor on one point.\n"
         "SkinZones: {}\n"
         "Nodes:\n"
         "  Attach: {Type: Attach, BaseWidth: 1, AttachType: Muzzle_Left, DisplayOrientation: Left, DisplayName: Suppressor}\n"
         "AttachmentClusters:\n"
         "  Attach:\n"
         "    Left:\n"
         "      Nodes:\n"
         "        - {Name: SuppressorBody, Type: Base, Sprite: SuppressorBody, Position: {X: -16, Y: 0, Z: 0}}\n",
         suppressorShape, 40.0},
        {"LuckyCharm",
         {{"CharmBody", 10, 12, 0, 0, charmShape}},
         40, 48,
         "# Drawn by make_demo_content (attachments.cpp): a charm on one point.\n"
         "SkinZones: {}\n"
         "Nodes:\n"
         "  Attach: {Type: Attach, BaseWidth: 1, AttachType: Charm_Up, DisplayOrientation: Up, DisplayName: Lucky Charm}\n"
         "AttachmentClusters:\n"
         "  Attach:\n"
         "    Up:\n"
         "      Nodes:\n"
         "        - {Name: CharmBody, Type: Base, Sprite: CharmBody, Position: {X: 0, Y: -5, Z: 0}}\n",
         charmShape, 14.0},
        {"VerticalGrip",
         {{"GripBody", 14, 30, 0, 0, gripShape}},
         56, 120,
         "# Drawn by make_demo_content (attachments.cpp): a vertical grip under a grip mount.\n"
         "SkinZones: {}\n"
         "Nodes:\n"
         "  Attach: {Type: Attach, BaseWidth: 12, AttachType: Grip_Down, DisplayOrientation: Down, DisplayName: Vertical Grip}\n"
         "AttachmentClusters:\n"
         "  Attach:\n"
         "    Down:\n"
         "      Nodes:\n"
         "        - {Name: GripBody, Type: Base, Sprite: GripBody, Position: {X: 0, Y: -15, Z: 0}}\n",
         // Laid on its side, as the factory picture is wide.
         [](double x, double y) { return gripShape(-y, x); }, 36.0},
    };
    return attachments;
}

bool drawAttachment(const std::filesystem::path& outDir, const DemoAttachment& attachment)
{
    const std::string id = std::string("KaloAttachment+") + attachment.key;
    return writeSheets(outDir, id, attachment.sprites, attachment.sheetWidth, attachment.sheetHeight,
                       kAttachmentPixelsPerMM, {1, 2, 4}) &&
           writeNormalSheets(outDir, id, attachment.sprites, attachment.sheetWidth, attachment.sheetHeight,
                             kAttachmentPixelsPerMM, {1, 2, 4}) &&
           zptool::writeFile(outDir / (id + "+Data.yaml"), attachment.dataYaml) &&
           zptool::writeFile(outDir / (id + "+Package.yaml"),
                             "# Drawn by make_demo_content (attachments.cpp); the row comes from the game server.\n"
                             "Version: 1\nPixelsPerMillimeter: 4\nResolutions: [1, 2, 4]\n");
}

constexpr int kPreviewWidth = 32;
constexpr int kPreviewHeight = 16;

bool writePreview(const std::filesystem::path& path, const DemoAttachment& attachment, int n)
{
    const int width = kPreviewWidth * n;
    const int height = kPreviewHeight * n;
    const double mmPerPixel = attachment.previewMM / width;
    std::vector<unsigned char> rgba(static_cast<std::size_t>(width) * height * 4);
    for (int py = 0; py < height; ++py)
        for (int px = 0; px < width; ++px) {
            const double x = (px + 0.5 - width / 2.0) * mmPerPixel;
            const double y = (height / 2.0 - py - 0.5) * mmPerPixel;
            const RGBA c = attachment.preview(x, y);
            std::copy(c.begin(), c.end(), rgba.begin() + (static_cast<long>(py) * width + px) * 4);
        }
    std::string png;
    return zptool::encodePNG(rgba, width, height, png) && zptool::writeFile(path, png);
}

std::string text(const nlohmann::json& row, const char* column)
{
    const auto found = row.find(column);
    if (found == row.end())
        return std::string();
    if (found->is_string())
        return found->get<std::string>();
    return found->is_number() ? std::to_string(found->get<long long>()) : std::string();
}

}  // namespace demo_attachments_detail

void addAttachmentPackages(PackageDrawers& drawers)
{
    for (const auto& attachment : demo_attachments_detail::demoAttachments())
        drawers[std::string("KaloAttachment+") + attachment.key] = [&attachment](const std::filesystem::path& outDir) {
            return demo_attachments_detail::drawAttachment(outDir, attachment);
        };
}

bool writeAttachmentPreviews(const std::filesystem::path& webDir, const nlohmann::json& content)
{
    using namespace demo_attachments_detail;
    const auto tables = content.find("tables");
    if (tables == content.end() || !tables->is_object() || !tables->contains("KaloAttachment"))
        return true;
    std::error_code folderError;
    std::filesystem::create_directories(webDir, folderError);
    for (const nlohmann::json& row : (*tables)["KaloAttachment"])
        for (const DemoAttachment& attachment : demoAttachments()) {
            if (text(row, "key") != attachment.key)
                continue;
            const std::string version = text(row, "versionAvailable").empty() ? "1" : text(row, "versionAvailable");
            for (const int n : {1, 2, 4, 8})
                if (!writePreview(webDir / (std::string("KaloAttachment+") + attachment.key + "+FactoryPreviewV" +
                                            version + "@ZP" + std::to_string(n) + "X.png"),
                                  attachment, n))
                    return false;
        }
    return true;
}

}  // namespace demo_content
