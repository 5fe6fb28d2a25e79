// Lit sprite vertex: passes the world position for the lights and the sprite's rotation,
// which turns the normal map's normals with the sprite.
attribute vec2 texture;
attribute vec4 position;
attribute vec4 color;
attribute float rotation;

uniform mat4 projectionMatrix;
uniform mat4 textureMatrix;

varying vec2 vTexCoord;
varying vec4 vColor;
varying vec3 vWorldPosition;
varying vec2 vRotation;

void main()
{
    vTexCoord = (textureMatrix * vec4(texture, 0.0, 1.0)).xy;
    vColor = color;
    vWorldPosition = position.xyz;
    vRotation = vec2(cos(rotation), sin(rotation));
    gl_Position = projectionMatrix * vec4(position.xyz, 1.0);
}
