// Paints one zone of an item picture with a gradient of up to 20 stops along the transformed
// x coordinate. Fragments outside the zone keep the picture drawn so far.
precision mediump float;

uniform sampler2D RenderedMap;
uniform sampler2D BaseMap;
uniform sampler2D SkinInfoMap;
uniform int zone;
uniform int guidIndex;
uniform float alpha;
uniform float shine;
uniform mat3 skinOffsetMatrix;
uniform vec4 colors[20];
uniform int colorCount;

varying vec2 vTexCoord;

// Whether the zone map marks this fragment as the zone: blue is the zone number, red the
// part (guidIndex; 0 matches every part), alpha below 2 marks no zone.
bool inZone(vec4 info)
{
    if (info.a * 255.0 < 1.5)
        return false;
    if (abs(info.b * 255.0 - float(zone)) > 0.5)
        return false;
    return guidIndex == 0 || abs(info.r * 255.0 - float(guidIndex)) < 0.5;
}

float luminance(vec3 rgb)
{
    return dot(rgb, vec3(0.299, 0.587, 0.114));
}

// Stops spread evenly over one repeat of the transformed x coordinate.
vec4 gradientAt(float t)
{
    if (colorCount <= 1)
        return colors[0];
    float position = clamp(t, 0.0, 1.0) * float(colorCount - 1);
    float first = floor(position);
    vec4 a = colors[0];
    vec4 b = colors[0];
    for (int i = 0; i < 20; ++i) {
        if (float(i) == first)
            a = colors[i];
        if (float(i) == first + 1.0)
            b = colors[i];
    }
    if (first + 1.0 > float(colorCount - 1))
        b = a;
    return mix(a, b, position - first);
}

void main()
{
    vec4 rendered = texture2D(RenderedMap, vTexCoord);
    if (colorCount <= 0 || !inZone(texture2D(SkinInfoMap, vTexCoord))) {
        gl_FragColor = rendered;
        return;
    }
    vec4 base = texture2D(BaseMap, vTexCoord);
    float t = fract((skinOffsetMatrix * vec3(vTexCoord, 1.0)).x);
    vec3 paint = gradientAt(t).rgb * luminance(base.rgb) * mix(0.9, 1.0, clamp(shine, 0.0, 1.0));
    gl_FragColor = vec4(mix(base.rgb, paint, alpha), base.a);
}
