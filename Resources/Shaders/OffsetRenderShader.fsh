precision mediump float;

// The texture position (u in red, v in green) with the sprite's coverage, in one pass.
uniform sampler2D ColorMap;

varying vec2 vTexCoord;
varying vec4 vColor;

void main()
{
    gl_FragColor = vec4(vTexCoord, 0.0, texture2D(ColorMap, vTexCoord).a * vColor.a);
}
