precision mediump float;

// The colour pass and the coverage pass, rendered apart so blending cannot spoil either.
uniform sampler2D ColorMap;
uniform sampler2D AlphaMap;

varying vec2 vTexCoord;

void main()
{
    gl_FragColor = vec4(texture2D(ColorMap, vTexCoord).rgb, texture2D(AlphaMap, vTexCoord).r);
}
