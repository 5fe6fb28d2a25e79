precision mediump float;

// Window pixels: only the band between the two radii around the centre is drawn, coloured by
// up to 8 stops spread over one repeat of the zone's transformed x coordinate.
uniform vec2 center;
uniform float radiusMin;
uniform float radiusMax;
uniform float fade;
uniform mat3 skinOffsetMatrix;
uniform vec4 colors[8];
uniform int colorCount;

varying vec2 vTexCoord;

vec4 arcGradientAt(float t)
{
    if (colorCount <= 1)
        return colors[0];
    float position = clamp(t, 0.0, 1.0) * float(colorCount - 1);
    float first = floor(position);
    vec4 a = colors[0];
    vec4 b = colors[0];
    for (int i = 0; i < 8; ++i) {
        if (float(i) == first)
            a = colors[i];
        if (float(i) == first + 1.0)
            b = colors[i];
    }
    if (first + 1.0 > float(colorCount - 1))
        b = a;
    return mix(a, b, position - first);
}

// The window pixel's distance from the centre. Arcs reach far past 256 pixels, where at medium
// precision (half floats on phones and on Mesa) the squared length overflows; scaled to its
// largest component first it cannot.
float distanceFromCenter()
{
    vec2 offset = gl_FragCoord.xy - center;
    float largest = max(abs(offset.x), abs(offset.y));
    return largest > 0.0 ? largest * length(offset / largest) : 0.0;
}

void main()
{
    float distance = distanceFromCenter();
    if (distance < radiusMin || distance > radiusMax)
        discard;
    float t = fract((skinOffsetMatrix * vec3(vTexCoord * 0.5 + 0.5, 1.0)).x);
    gl_FragColor = vec4(arcGradientAt(t).rgb, fade);
}
