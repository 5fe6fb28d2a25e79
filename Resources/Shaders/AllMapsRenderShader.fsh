// Holds every map of an item group (colour, normal, unskinned colour, zone map); draws the colour.
precision mediump float;

uniform sampler2D ColorMap;

varying vec2 vTexCoord;

void main()
{
    gl_FragColor = texture2D(ColorMap, vTexCoord);
}
