// Paints one zone of an item picture with a rendered pattern (SkinMap), placed by
// skinOffsetMatrix and repeated. Fragments outside the zone keep the picture drawn so far.
precision mediump float;

uniform sampler2D RenderedMap;
uniform sampler2D BaseMap;
uniform sampler2D SkinInfoMap;
uniform sampler2D SkinMap;
uniform int zone;
uniform int guidIndex;
uniform float alpha;
uniform float shine;
uniform mat3 skinOffsetMatrix;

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

void main()
{
    vec4 rendered = texture2D(RenderedMap, vTexCoord);
    if (!inZone(texture2D(SkinInfoMap, vTexCoord))) {
        gl_FragColor = rendered;
        return;
    }
    vec4 base = texture2D(BaseMap, vTexCoord);
    vec2 at = fract((skinOffsetMatrix * vec3(vTexCoord, 1.0)).xy);
    vec4 pattern = texture2D(SkinMap, at);
    // Less shine, a little duller paint.
    vec3 paint = pattern.rgb * luminance(base.rgb) * mix(0.9, 1.0, clamp(shine, 0.0, 1.0));
    gl_FragColor = vec4(mix(base.rgb, paint, alpha * pattern.a), base.a);
}
