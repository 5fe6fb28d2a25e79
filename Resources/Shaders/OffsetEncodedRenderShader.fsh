#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif

// Where each fragment lies on the delivered picture (the texture the skinners paint and place
// stickers on; it is this frame buffer read back top row first, so v runs from the top), about
// ten bits per coordinate: u in red (low byte) and green (high byte), v in blue (low) and alpha
// (high). The value is
// (4 h + l / 64) / 1024; for an odd h the low byte runs backwards, so neighbouring texels
// differ in one byte only. Drawn without blending: a blended code means nothing, so a
// fragment is either the sprite's (coverage above half) or left as it was.
uniform sampler2D ColorMap;
// The target frame buffer's size in pixels: the fragment's own texture position on it.
uniform vec2 pictureSize;

varying vec2 vTexCoord;
varying vec4 vColor;

vec2 encode(float t)
{
    float scaled = clamp(t, 0.0, 1.0) * 256.0;
    float high = min(floor(scaled), 255.0);
    float low = min(floor((scaled - high) * 256.0), 255.0);
    if (mod(high, 2.0) > 0.5)
        low = 255.0 - low;
    return vec2(low, high) / 255.0;
}

void main()
{
    if (texture2D(ColorMap, vTexCoord).a * vColor.a <= 0.5)
        discard;
    vec2 at = vec2(gl_FragCoord.x / pictureSize.x, 1.0 - gl_FragCoord.y / pictureSize.y);
    gl_FragColor = vec4(encode(at.x), encode(at.y));
}
