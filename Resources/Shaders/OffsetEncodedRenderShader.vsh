// Sprite vertex: texture coordinates, position, colour; the rotation is not needed here.
attribute vec2 texture;
attribute vec4 position;
attribute vec4 color;

uniform mat4 projectionMatrix;

varying vec2 vTexCoord;
varying vec4 vColor;

void main()
{
    vTexCoord = texture;
    vColor = color;
    gl_Position = projectionMatrix * vec4(position.xyz, 1.0);
}
