/*
 * Describes the text lines and buttons visible on the shown screens as JSON, with rectangles in
 * drawable pixels, y down. describeShownScreens picks the screens the manager draws, and
 * describeScreen walks each one's render-ordered nodes. Projector carries world points through the
 * camera and the current GL viewport, so a GL context must be current. Text boxes are built from
 * the font's glyph quads, narrowed to the inked texels and then cut to what is visible. install
 * hands the whole to the host's frame capture.
 */
#include "Screens/ZPScreenDescription.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <vector>

#include <nlohmann/json.hpp>

#include "Foundation/Core/Mat4.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "Platform/Host/HostCapture.h"
#include "Rendering/ZPFont.h"
#include "Rendering/ZPOpenGLManager.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "Rendering/ZPPNG.h"
#include "Rendering/ZPTextureFile.h"
#include "Rendering/ZPTextureGroup.h"
#include "Rendering/ZPSprite.h"
#include "SceneGraph/NodeTouch.h"
#include "SceneGraph/ZPNodeController.h"
#include "Screens/ZPScreen.h"
#include "Screens/ZPScreenManager.h"
#include "Widgets/NodeButton.h"
#include "Widgets/NodeNineSprite.h"
#include "Widgets/NodeTextLabel.h"
#include "Widgets/NodeTextMultiLine.h"
#include "Widgets/NodeWebImage.h"

namespace ZPScreenDescription {

namespace zpscreen_description_detail {

using nlohmann::json;

// A box in drawable pixels, y down.
struct Box {
    // The edges start inverted, so the first added point sets all four and a box without points
    // counts as empty. lowest() is needed because min() of a double is the smallest positive
    // value.
    double x0 = std::numeric_limits<double>::max();
    double y0 = std::numeric_limits<double>::max();
    double x1 = std::numeric_limits<double>::lowest();
    double y1 = std::numeric_limits<double>::lowest();
    // A box without width or height is empty too, so a single point does not count as an area.
    bool empty() const { return x1 <= x0 || y1 <= y0; }
    void add(double x, double y)
    {
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
    }
    Box cut(const Box& other) const
    {
        Box out;
        // Boxes that do not overlap give inverted edges, which empty() detects: x 0 to 10 cut with
        // x 20 to 30 gives x0 = 20 and x1 = 10.
        out.x0 = std::max(x0, other.x0);
        out.y0 = std::max(y0, other.y0);
        out.x1 = std::min(x1, other.x1);
        out.y1 = std::min(y1, other.y1);
        return out;
    }
    json toJSON() const
    {
        // The order is left, top, width, height. The size is rounded on its own, not taken from
        // rounded edges: x from 10.4 to 20.6 gives left 10 and width 10. Callers check for an
        // empty box first, as its edges would be meaningless.
        return json::array({std::round(x0), std::round(y0), std::round(x1 - x0), std::round(y1 - y0)});
    }
};

// World points of one screen to drawable pixels, through its camera and the GL viewport.
class Projector {
public:
    Projector(const ZPOpenGLTransformation& camera, int height) : height_(height)
    {
        zcore::Vec3 eye;
        projection_ = camera.makeProjection(eye);
        // The zeros make valid() fail if GL writes nothing. The viewport is read once, so a
        // Projector holds only as long as the viewport stays the same.
        GLint viewport[4] = {0, 0, 0, 0};
        glGetIntegerv(GL_VIEWPORT, viewport);
        vx_ = viewport[0];
        vy_ = viewport[1];
        vw_ = viewport[2];
        vh_ = viewport[3];
    }
    bool valid() const { return vw_ > 0 && vh_ > 0; }
    // False for a point behind the camera.
    bool pixel(const zcore::Vec3& world, double& x, double& y) const
    {
        const zcore::Vec4 clip = projection_ * zcore::Vec4(world.x, world.y, world.z, 1.0f);
        // At w = 0 the division fails, and behind the camera it would mirror the point into view.
        // x and y are left untouched then.
        if (clip.w <= 0.0f)
            return false;
        // Clip coordinates run from -1 to 1 with y up, and GL counts pixels from the bottom. With
        // a viewport of 1024 by 768 at the origin and height 768, a y of 0.5 lies 576 above the
        // bottom, which gives 192 from the top.
        x = vx_ + (clip.x / clip.w * 0.5 + 0.5) * vw_;
        y = height_ - (vy_ + (clip.y / clip.w * 0.5 + 0.5) * vh_);
        return true;
    }
    // A scissor rectangle (GL pixels from the bottom left) in drawable pixels.
    Box scissor(const zcore::Rect& rect) const
    {
        Box box;
        // The top edge in y-down pixels comes from the rectangle's upper side: y 100 with height
        // 50 in a drawable 768 high spans 618 to 668.
        box.add(rect.origin.x, height_ - rect.origin.y - rect.size.height);
        box.add(rect.origin.x + rect.size.width, height_ - rect.origin.y);
        return box;
    }

private:
    zcore::Mat4 projection_;
    int height_ = 0;
    double vx_ = 0, vy_ = 0, vw_ = 0, vh_ = 0;
};

std::string packageOf(const NodeBase& node)
{
    const std::shared_ptr<ZPBaseResourceInfo> info = node.getBaseResourceSpecification();
    return info ? info->getBaseResourceID() : std::string();
}

// describeScreen skips just the node that fails this test, while partsOf skips everything below it
// as well.
bool draws(const NodeBase& node) { return !node.doNotRender() && node.getColor().w > 0.0f; }

// The font texture a font draws from, decoded once per file: its glyph cells keep empty room
// around the ink, so the texels tell where the ink of a quad lies.
struct GlyphTexture {
    ZPPixelBuffer pixels;
    int width = 0;
    int height = 0;
};

const GlyphTexture* glyphTextureOf(ZPFont* font)
{
    // Entries in a std::map do not move when others are added, so the returned pointers stay valid
    // for the rest of the run.
    static std::map<std::string, GlyphTexture> decoded;
    const auto& package = font->getPackage();
    ZPOpenGLManager* manager = ZPOpenGLManager::sharedManager();
    if (!package || !manager)
        return nullptr;
    const auto group = manager->getTextureGroup(package->getLoadedSpriteResourceID());
    // Only the first texture of the group is consulted. Null is no error for the callers:
    // inkOfQuad then takes the whole quad as ink.
    if (!group || group->textures.empty() || !group->textures.begin()->second)
        return nullptr;
    const std::string& path = group->textures.begin()->second->path;
    auto found = decoded.find(path);
    if (found == decoded.end()) {
        GlyphTexture texture;
        // A failed decode is stored as an entry without pixels, so the file is not tried again at
        // each capture; the return below turns such an entry into null.
        if (LoadPNG24(texture.pixels, path, &texture.width, &texture.height) != ZPPNGSuccess)
            texture = GlyphTexture{};
        found = decoded.emplace(path, std::move(texture)).first;
    }
    return found->second.pixels ? &found->second : nullptr;
}

// The part of a glyph quad (corners right-bottom, right-top, left-bottom, left-top) that holds
// ink, as fractions across (left to right) and up (bottom to top); the whole quad when the
// texture is unknown, nothing when the quad holds no ink.
bool inkOfQuad(const GlyphTexture* texture, const ZPSpriteVertex* q, double& s0, double& s1, double& t0, double& t1)
{
    s0 = t0 = 0.0;
    s1 = t1 = 1.0;
    if (!texture)
        return true;
    const double uLeft = q[2].u, uRight = q[0].u, vBottom = q[0].v, vTop = q[1].v;
    // Rounding outwards takes in texels the quad covers in part, and clamping keeps the index
    // inside the image. At width 256, u from 0.1 to 0.2 covers 25.6 to 51.2, so columns 25 to 51
    // are read. min and max allow for coordinates that run backwards.
    const int x0 = std::clamp(static_cast<int>(std::floor(std::min(uLeft, uRight) * texture->width)), 0, texture->width);
    const int x1 = std::clamp(static_cast<int>(std::ceil(std::max(uLeft, uRight) * texture->width)), 0, texture->width);
    const int y0 = std::clamp(static_cast<int>(std::floor(std::min(vBottom, vTop) * texture->height)), 0, texture->height);
    const int y1 = std::clamp(static_cast<int>(std::ceil(std::max(vBottom, vTop) * texture->height)), 0, texture->height);
    // These start outside 0 to 1 and inverted, so uMin stays above uMax if no inked texel is
    // found.
    double uMin = 2, uMax = -1, vMin = 2, vMax = -1;
    // Texels take four bytes with alpha last, and even the faintest alpha counts as ink. The far
    // edge uses x + 1 and y + 1, so a single inked texel still has a size.
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (texture->pixels[(static_cast<std::size_t>(y) * texture->width + x) * 4 + 3] > 0) {
                uMin = std::min(uMin, static_cast<double>(x) / texture->width);
                uMax = std::max(uMax, static_cast<double>(x + 1) / texture->width);
                vMin = std::min(vMin, static_cast<double>(y) / texture->height);
                vMax = std::max(vMax, static_cast<double>(y + 1) / texture->height);
            }
    if (uMin > uMax)
        return false;
    // Works for reversed ranges too: 0.375 between 0.5 and 0.25 gives -0.125 / -0.25 = 0.5. The
    // clamp drops the part of an edge texel that lies outside the quad.
    const auto across = [](double value, double from, double to) {
        return to == from ? 0.0 : std::clamp((value - from) / (to - from), 0.0, 1.0);
    };
    s0 = across(uMin, uLeft, uRight);
    s1 = across(uMax, uLeft, uRight);
    t0 = across(vMin, vBottom, vTop);
    t1 = across(vMax, vBottom, vTop);
    // When u runs right to left, the smaller u maps to the larger fraction, so the pair is put
    // back in order; the same goes for v below.
    if (s0 > s1)
        std::swap(s0, s1);
    if (t0 > t1)
        std::swap(t0, t1);
    return true;
}

// The glyphs' ink box of a line as the font drew it (at the position, through the matrix when
// given), in pixels; empty when it draws nothing.
Box glyphBox(ZPFont* font, const std::string& text, const zcore::Vec3& position, const zcore::Mat4* matrix,
             const Projector& projector, double& tallest)
{
    Box box;
    tallest = 0.0;
    if (!font || text.empty() || !font->hasFontData())
        return box;
    const GlyphTexture* texture = glyphTextureOf(font);
    // The quads are read back from ZPFont's static buffer, so they have to be used before glyphs
    // are filled again.
    const int glyphs = font->fillGlyphs(text, position, matrix);
    const ZPSpriteVertex* vertices = ZPFont::getGlyphBuffer();
    for (int n = 0; n < glyphs; ++n) {
        if (text[static_cast<std::size_t>(n)] == ' ')
            continue;
        // Each glyph has four vertices, and quad n is paired with text[n]; spaces are skipped but
        // still count in the numbering.
        const ZPSpriteVertex* q = vertices + 4 * n;
        double s0 = 0, s1 = 1, t0 = 0, t1 = 1;
        if (!inkOfQuad(texture, q, s0, s1, t0, t1))
            continue;
        // A point of the quad by its fractions across and up.
        const auto at = [q](double s, double t, float ZPSpriteVertex::*axis) {
            // Interpolates along the bottom and top edges by s, then between them by t, so slanted
            // quads work as well. With y 0 at the bottom and 20 at the top, t = 0.75 gives 15. The
            // member pointer picks x, y or z.
            const double bottom = q[2].*axis + s * (q[0].*axis - q[2].*axis);
            const double top = q[3].*axis + s * (q[1].*axis - q[3].*axis);
            return static_cast<float>(bottom + t * (top - bottom));
        };
        Box glyph;
        // All four ink corners are projected because rotation or perspective can make any of them
        // the outermost; corners behind the camera add nothing.
        for (const double s : {s0, s1})
            for (const double t : {t0, t1}) {
                double x = 0, y = 0;
                if (projector.pixel(zcore::Vec3(at(s, t, &ZPSpriteVertex::x), at(s, t, &ZPSpriteVertex::y),
                                                at(s, t, &ZPSpriteVertex::z)),
                                    x, y))
                    glyph.add(x, y);
            }
        // An empty glyph must not reach the line's box: its inverted extreme edges would stretch
        // the box across the whole number range.
        if (glyph.empty())
            continue;
        // The height is that of the tallest single glyph, taken before clipping, so a slanted line
        // or a cut one does not distort it.
        tallest = std::max(tallest, glyph.y1 - glyph.y0);
        box.add(glyph.x0, glyph.y0);
        box.add(glyph.x1, glyph.y1);
    }
    return box;
}

// One drawn text line of a screen: its glyphs cut to the view and the node's clipping.
void addLabel(json& labels, const NodeBase& node, const std::string& text, const Box& glyphs, double tallest,
              const Box& view, const Projector& projector)
{
    if (glyphs.empty())
        return;
    Box shown = glyphs.cut(view);
    const zcore::Rect clip = node.getClippingPlane();
    // A clipping width of zero stands for no clipping; cutting with it would drop the label.
    if (clip.size.width != 0.0f)
        shown = shown.cut(projector.scissor(clip));
    if (shown.empty())
        return;
    const zcore::Vec4 c = node.getColor();
    // The height keeps one decimal, so 12.34 becomes 12.3. "clipped" needs a loss of over half a
    // pixel on some side: a left edge moved from -0.4 to 0 does not count, one moved from -3 does.
    labels.push_back({{"node", node.getName()},
                      {"text", text},
                      {"package", packageOf(node)},
                      {"color", json::array({c.x, c.y, c.z, c.w})},
                      {"rect", shown.toJSON()},
                      {"pixelHeight", std::round(tallest * 10.0) / 10.0},
                      {"clipped", shown.x0 > glyphs.x0 + 0.5 || shown.y0 > glyphs.y0 + 0.5 || shown.x1 < glyphs.x1 - 0.5 ||
                                      shown.y1 < glyphs.y1 - 0.5}});
}

// Whether a node under a button shows a text, and whether one shows a picture of its own (not
// the button's background frame or its touch area).
void partsOf(NodeBase& node, bool& label, bool& icon)
{
    for (const std::shared_ptr<NodeBase>& child : node.getChildren()) {
        if (!child || !draws(*child))
            continue;
        if (auto text = std::dynamic_pointer_cast<NodeTextLabel>(child)) {
            // The flags are only ever raised, so the recursion adds to what the caller passed in.
            // Nodes below a label are not looked at.
            label = label || !text->getDrawText().empty();
            continue;
        }
        // Frames and touch areas do not count as icons, but their children are still searched,
        // since a label or picture may hang below them.
        const bool frame = std::dynamic_pointer_cast<NodeNineSprite>(child) || std::dynamic_pointer_cast<NodeNineSpriteMesh>(child) ||
                           std::dynamic_pointer_cast<NodeTouch>(child);
        if (!frame && (!child->getSprite().empty() || std::dynamic_pointer_cast<NodeWebImage>(child)))
            icon = true;
        partsOf(*child, label, icon);
    }
}

json describeScreen(ZPScreen& screen, int width, int height)
{
    json out = {{"screen", screen.name},
                {"layer", screen.screenLayer},
                {"coversBelow", screen.coversScreensBelow},
                {"labels", json::array()},
                {"buttons", json::array()}};
    // A screen without a tree, camera or usable viewport still gets an entry, with empty lists.
    if (!screen.nodeController || !screen.cameraTransform)
        return out;
    const Projector projector(*screen.cameraTransform, height);
    if (!projector.valid())
        return out;
    Box view;
    view.add(0, 0);
    view.add(width, height);
    for (const std::shared_ptr<NodeBase>& node : screen.nodeController->getRenderOrderedNodes()) {
        if (!node || !draws(*node))
            continue;
        if (auto label = std::dynamic_pointer_cast<NodeTextLabel>(node)) {
            double tallest = 0.0;
            // The label's glyphs are laid out at the origin and the world matrix puts them in
            // place, whereas the text block below passes a position and no matrix.
            const zcore::Mat4 world = label->getTransformation().worldMatrix;
            const Box glyphs =
                glyphBox(label->getFont().get(), label->getDrawText(), zcore::Vec3(0, 0, 0), &world, projector, tallest);
            addLabel(out["labels"], *label, label->getDrawText(), glyphs, tallest, view, projector);
        } else if (auto block = std::dynamic_pointer_cast<NodeTextMultiLine>(node)) {
            // Each line as the block draws it: at its place, one leading under the one before.
            const zcore::Vec3 at = block->getTransformation().getRawPosition();
            const auto& lines = block->getLines();
            const auto& fonts = block->getLineFonts();
            const auto& visible = block->getVisibleLineFonts();
            // Lines and fonts are parallel lists, so the loop ends with the shorter. A line whose
            // font is not among the visible ones is left out.
            for (std::size_t i = 0; i < lines.size() && i < fonts.size(); ++i) {
                if (std::find(visible.begin(), visible.end(), fonts[i]) == visible.end())
                    continue;
                double tallest = 0.0;
                // World y points up, so later lines subtract: with y 100 and leading 20, the line
                // at index 2 sits at 60.
                const zcore::Vec3 place(at.x, at.y - block->getLeading() * static_cast<float>(i), at.z);
                const Box glyphs = glyphBox(fonts[i].get(), lines[i], place, nullptr, projector, tallest);
                addLabel(out["labels"], *block, lines[i], glyphs, tallest, view, projector);
            }
        } else if (auto button = std::dynamic_pointer_cast<NodeButton>(node)) {
            const zcore::Size size = button->getSpriteSize();
            const zcore::Mat4 world = button->getTransformation().worldMatrix;
            Box box;
            // The button is centred on its own origin: 200 by 80 gives corners at 100 and 40 to
            // either side. All four are projected, so a rotated button gets its enclosing
            // rectangle.
            for (const auto& [cx, cy] : {std::pair{-0.5f, -0.5f}, {0.5f, -0.5f}, {-0.5f, 0.5f}, {0.5f, 0.5f}}) {
                zcore::Vec3 corner;
                world.transformVector(cx * size.width, cy * size.height, 0.0f, 1.0f, &corner);
                double x = 0, y = 0;
                if (projector.pixel(corner, x, y))
                    box.add(x, y);
            }
            if (box.cut(view).empty())
                continue;
            bool hasLabel = false;
            // A sprite on the button itself counts as an icon; partsOf can add one from its
            // children but never takes it back.
            bool hasIcon = !button->getSprite().empty();
            partsOf(*button, hasLabel, hasIcon);
            out["buttons"].push_back({{"node", button->getName()},
                                      {"package", packageOf(*button)},
                                      {"rect", box.cut(view).toJSON()},
                                      {"hasLabel", hasLabel},
                                      {"hasIcon", hasIcon}});
        }
    }
    return out;
}

}  // namespace zpscreen_description_detail

std::string describeShownScreens(int width, int height)
{
    using namespace zpscreen_description_detail;
    // The range the manager draws: from the top down to the first screen that covers the
    // rest, drawn lowest first.
    std::vector<ZPScreen*> drawn;
    // The stack is listed from the top down, while the output runs from the lowest drawn screen
    // up. With A over B over C and B covering, the result lists B, then A.
    for (ZPScreen* screen : ZPScreenManager::sharedManager()->getActiveScreens()) {
        drawn.push_back(screen);
        if (screen->coversScreensBelow)
            break;
    }
    std::reverse(drawn.begin(), drawn.end());
    json out = {{"width", width}, {"height", height}, {"screens", json::array()}};
    for (ZPScreen* screen : drawn)
        if (screen && screen->isScreenLoaded())
            out["screens"].push_back(describeScreen(*screen, width, height));
    return out.dump(1);
}

// Registers the function only; the screens are read afresh at each call, with the size the capture
// passes in.
void install() { zhost::HostCapture::setFrameDescriber(describeShownScreens); }

}  // namespace ZPScreenDescription
