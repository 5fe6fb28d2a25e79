// Skinner passes: positions are clip space, texture coordinates are the picture's own.
attribute vec2 texture;
attribute vec4 position;
attribute vec4 color;

uniform mat4 projectionMatrix;

varying vec2 vTexCoord;

void main()
{
    vTexCoord = texture;
    gl_Position = projectionMatrix * vec4(position.xyz, 1.0);
}
