#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Foundation/Core/Geometry.h"

// How a batch of quads is blended over what is already drawn. Node JSON names "Normal",
// "Add" and "Emboss" map to 0, 1 and 2; skeleton slots use Multiply and Screen too.
enum class BlendModeType : int {
    Normal = 0,
    Add = 1,
    Emboss = 2,
    Multiply = 3,
    Screen = 4,
};

// One vertex of the sprite batch, 28 bytes, laid out for the shader attributes "texture",
// "position", "color" (normalised bytes) and "rotation".
struct ZPSpriteVertex {
    float u;
    float v;
    float x;
    float y;
    float z;
    unsigned char r;
    unsigned char g;
    unsigned char b;
    unsigned char a;
    float rotation;
};
static_assert(sizeof(ZPSpriteVertex) == 28, "the sprite batch expects 28-byte vertices");

// One ready-made quad of a sprite sheet. Shared by pointer between the sprite manager, nodes
// and particle emitters, which read its corners.
class ZPSprite {
public:
    // Corner order of both tables.
    enum Corner { RightBottom = 0, RightTop = 1, LeftBottom = 2, LeftTop = 3 };

    // A quad of width and height centred on the origin, with the texture coordinates of
    // rect inside a texture of textureSize (v grows downward in the image).
    static std::shared_ptr<ZPSprite> createWithRect(const std::string& resourceID, float width, float height,
                                                    const zcore::Rect& rect, const zcore::Size& textureSize);
    // A quad of width and height covering the whole texture: (1,1), (1,0), (0,1), (0,0).
    static std::shared_ptr<ZPSprite> createWholeTexture(const std::string& resourceID, float width, float height);

    // (|x0 + x1|, |y0 + y2|) over position corners 0, 1 and 2.
    zcore::Size getSize() const;

    std::string resourceID;
    // (u, v, 1) per corner.
    float textureCoordinates[4][3] = {};
    // (x, y, z, w) per corner.
    float positions[4][4] = {};

private:
    void setPositions(float width, float height);
};
