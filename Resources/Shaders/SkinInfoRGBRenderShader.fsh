precision mediump float;

// The skin zones of the sprite in red and green, the index of the node's item in blue.
uniform sampler2D ColorMap;
uniform sampler2D SkinInfoMap;
uniform float guidIndex;

varying vec2 vTexCoord;
varying vec4 vColor;

void main()
{
    float coverage = texture2D(ColorMap, vTexCoord).a * vColor.a;
    vec2 zones = texture2D(SkinInfoMap, vTexCoord).rg;
    gl_FragColor = vec4(zones, guidIndex / 255.0, coverage);
}
