precision mediump float;

// The zone map the skinners and the zone picking read: the index of the node's item in red,
// the sprite's zone number in blue (green passes through), the sprite's coverage in alpha.
uniform sampler2D ColorMap;
uniform sampler2D SkinInfoMap;
uniform float guidIndex;

varying vec2 vTexCoord;
varying vec4 vColor;

void main()
{
    float coverage = texture2D(ColorMap, vTexCoord).a * vColor.a;
    vec4 zones = texture2D(SkinInfoMap, vTexCoord);
    gl_FragColor = vec4(guidIndex / 255.0, zones.g, zones.b, coverage);
}
