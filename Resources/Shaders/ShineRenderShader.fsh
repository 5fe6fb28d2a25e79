precision mediump float;

// Coverage in red (and green and blue): white drawn with the sprite's alpha, so overlapping
// sprites add up as alpha does. FBCombiner takes the red channel as the picture's alpha.
uniform sampler2D ColorMap;

varying vec2 vTexCoord;
varying vec4 vColor;

void main()
{
    gl_FragColor = vec4(1.0, 1.0, 1.0, texture2D(ColorMap, vTexCoord).a * vColor.a);
}
