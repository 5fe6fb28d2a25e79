// Fills one zone of a pattern image with a gradient of up to 20 stops.
precision mediump float;

uniform sampler2D RenderedMap;
uniform sampler2D Pattern;
uniform int zone;
uniform mat3 skinOffsetMatrix;
uniform vec4 colors[20];
uniform int colorCount;

varying vec2 vTexCoord;

// The pattern image marks its zones by number in blue; alpha below 2 marks no zone.
bool inZone(vec4 info)
{
    return info.a * 255.0 >= 1.5 && abs(info.b * 255.0 - float(zone)) < 0.5;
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
    if (colorCount <= 0 || !inZone(texture2D(Pattern, vTexCoord))) {
        gl_FragColor = rendered;
        return;
    }
    float t = fract((skinOffsetMatrix * vec3(vTexCoord, 1.0)).x);
    gl_FragColor = vec4(gradientAt(t).rgb, 1.0);
}
