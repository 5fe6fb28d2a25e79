precision mediump float;

// The normal map premultiplied by coverage (the pass blends ONE, ONE_MINUS_SRC_ALPHA), so
// overlapping sprites cover each other's normals.
uniform sampler2D ColorMap;
uniform sampler2D NormalMap;

varying vec2 vTexCoord;
varying vec4 vColor;

void main()
{
    float coverage = texture2D(ColorMap, vTexCoord).a * vColor.a;
    gl_FragColor = vec4(texture2D(NormalMap, vTexCoord).rgb * coverage, coverage);
}
