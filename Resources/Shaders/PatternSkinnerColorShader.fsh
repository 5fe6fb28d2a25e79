// Fills one zone of a pattern image with a colour; the rest keeps the composition so far.
precision mediump float;

uniform sampler2D RenderedMap;
uniform sampler2D Pattern;
uniform int zone;
uniform vec4 newColor;

varying vec2 vTexCoord;

// The pattern image marks its zones by number in blue; alpha below 2 marks no zone.
bool inZone(vec4 info)
{
    return info.a * 255.0 >= 1.5 && abs(info.b * 255.0 - float(zone)) < 0.5;
}

void main()
{
    vec4 rendered = texture2D(RenderedMap, vTexCoord);
    gl_FragColor = inZone(texture2D(Pattern, vTexCoord)) ? vec4(newColor.rgb, 1.0) : rendered;
}
