// Ring vertices: texture coordinates on the unit circle, position in the node's plane.
attribute vec2 texture;
attribute vec4 position;

uniform mat4 projectionMatrix;
uniform mat4 modelViewMatrix;

varying vec2 vTexCoord;

void main()
{
    vTexCoord = texture;
    gl_Position = projectionMatrix * modelViewMatrix * vec4(position.xy, 0.0, 1.0);
}
