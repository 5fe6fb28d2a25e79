precision mediump float;

uniform samplerCube SkyCubeMap;
uniform vec4 color;

varying vec3 vDirection;

void main()
{
    gl_FragColor = textureCube(SkyCubeMap, vDirection) * color;
}
