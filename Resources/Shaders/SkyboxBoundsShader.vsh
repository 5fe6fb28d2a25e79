// A screen-covering quad; each corner looks along its own direction, turned by the view. The
// rays look down -Z, as the scene's camera does: the view's turn (camera to world) then turns
// the sky with the level instead of against it.
attribute vec4 position;

uniform mat4 projectionMatrix;
uniform mat3 normalMatrix;
// Half the screen's width and height in pixels and the eye's distance for the view's field;
// until it is set (all zero) the corners look out at 45 degrees.
uniform vec3 aspectCorrection;

varying vec3 vDirection;

void main()
{
    vec3 ray = aspectCorrection.z > 0.0 ? vec3(position.xy * aspectCorrection.xy, -aspectCorrection.z)
                                        : vec3(position.xy, -1.0);
    vDirection = normalMatrix * ray;
    gl_Position = projectionMatrix * vec4(position.xyz, 1.0);
}
