precision mediump float;

// Where each fragment lies on its sprite's texture (u in red, v in green), written nearly
// opaque like the straight colour; the skinner places patterns by it.
uniform sampler2D ColorMap;

varying vec2 vTexCoord;
varying vec4 vColor;

void main()
{
    float coverage = texture2D(ColorMap, vTexCoord).a * vColor.a;
    gl_FragColor = vec4(vTexCoord, 0.0, min(coverage * 16.0, 1.0));
}
