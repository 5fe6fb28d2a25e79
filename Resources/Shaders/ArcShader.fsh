precision mediump float;

// Window pixels: only the band between the two radii around the centre is drawn.
uniform vec2 center;
uniform float radiusMin;
uniform float radiusMax;
uniform float fade;
uniform vec4 colorChange;

varying vec2 vTexCoord;

void main()
{
    float distance = length(gl_FragCoord.xy - center);
    if (distance < radiusMin || distance > radiusMax)
        discard;
    gl_FragColor = vec4(colorChange.rgb, colorChange.a * fade);
}
