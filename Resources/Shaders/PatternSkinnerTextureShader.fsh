// Fills one zone of a pattern image with a nested pattern (SkinMap), placed and repeated.
precision mediump float;

uniform sampler2D RenderedMap;
uniform sampler2D Pattern;
uniform sampler2D SkinMap;
uniform int zone;
uniform mat3 skinOffsetMatrix;
uniform float shine;

varying vec2 vTexCoord;

// The pattern image marks its zones by number in blue; alpha below 2 marks no zone.
bool inZone(vec4 info)
{
    return info.a * 255.0 >= 1.5 && abs(info.b * 255.0 - float(zone)) < 0.5;
}

void main()
{
    vec4 rendered = texture2D(RenderedMap, vTexCoord);
    if (!inZone(texture2D(Pattern, vTexCoord))) {
        gl_FragColor = rendered;
        return;
    }
    vec4 nested = texture2D(SkinMap, fract((skinOffsetMatrix * vec3(vTexCoord, 1.0)).xy));
    gl_FragColor = vec4(nested.rgb * mix(0.9, 1.0, clamp(shine, 0.0, 1.0)), 1.0);
}
