attribute vec2 texture;
attribute vec4 position;

uniform mat4 projectionMatrix;

varying vec2 vTexCoord;

void main()
{
    vTexCoord = texture;
    gl_Position = projectionMatrix * vec4(position.xyz, 1.0);
}
