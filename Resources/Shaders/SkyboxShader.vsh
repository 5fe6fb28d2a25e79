// A screen-covering quad; each corner looks along its own direction, turned by the view.
attribute vec4 position;

uniform mat4 projectionMatrix;
uniform mat3 normalMatrix;

varying vec3 vDirection;

void main()
{
    vDirection = normalMatrix * vec3(position.xy, 1.0);
    gl_Position = projectionMatrix * vec4(position.xyz, 1.0);
}
