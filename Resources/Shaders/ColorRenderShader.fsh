precision mediump float;

// The sprites' colour without their coverage: any covered fragment is written nearly opaque,
// so the colour stays straight (not darkened toward the cleared background). The coverage
// is drawn by its own pass and joined by FBCombiner.
uniform sampler2D ColorMap;

varying vec2 vTexCoord;
varying vec4 vColor;

void main()
{
    vec4 base = texture2D(ColorMap, vTexCoord) * vColor;
    gl_FragColor = vec4(base.rgb, min(base.a * 16.0, 1.0));
}
