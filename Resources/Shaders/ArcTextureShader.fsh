precision mediump float;

// Window pixels: only the band between the two radii around the centre is drawn, coloured
// from the zone's rendered pattern placed by the zone's own transform.
uniform vec2 center;
uniform float radiusMin;
uniform float radiusMax;
uniform float fade;
uniform mat3 skinOffsetMatrix;
uniform sampler2D ColorMap;

varying vec2 vTexCoord;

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
    vec2 uv = (skinOffsetMatrix * vec3(vTexCoord * 0.5 + 0.5, 1.0)).xy;
    vec4 pattern = texture2D(ColorMap, fract(uv));
    gl_FragColor = vec4(pattern.rgb, pattern.a * fade);
}
