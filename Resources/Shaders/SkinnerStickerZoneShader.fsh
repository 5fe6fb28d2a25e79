// Paints the footprint of one sticker in stickerColor; the rest keeps the picture so far.
precision mediump float;

uniform sampler2D RenderedMap;
uniform sampler2D SkinInfoMap;
uniform sampler2D StickerAlphaMap;
uniform int guidIndex;
uniform mat3 stickerOffsetMatrix;
uniform vec4 stickerColor;

varying vec2 vTexCoord;

// The sticker image point of this fragment, and how much of it the sticker covers (red x
// alpha of the alpha map, nothing outside the image or outside the group's zone).
float coverage(out vec2 at)
{
    at = (stickerOffsetMatrix * vec3(vTexCoord, 1.0)).xy;
    if (at.x < 0.0 || at.x > 1.0 || at.y < 0.0 || at.y > 1.0)
        return 0.0;
    vec4 info = texture2D(SkinInfoMap, vTexCoord);
    if (info.a * 255.0 < 1.5 || abs(info.b * 255.0 - float(guidIndex)) > 0.5)
        return 0.0;
    vec4 mask = texture2D(StickerAlphaMap, at);
    return mask.r * mask.a;
}

void main()
{
    vec4 rendered = texture2D(RenderedMap, vTexCoord);
    vec2 at;
    float covered = coverage(at);
    gl_FragColor = covered > 0.5 ? stickerColor : rendered;
}
