precision mediump float;

uniform vec4 color;
// Seconds since the node was made.
uniform float time;
// Radians: start and size of the band about X (x) and about Y (y).
uniform vec2 rotationStart;
uniform vec2 rotationSize;

varying vec3 vDirection;

void main()
{
    vec3 direction = normalize(vDirection);
    vec2 angles = vec2(asin(clamp(direction.y, -1.0, 1.0)), atan(direction.x, direction.z));
    vec2 inside = step(rotationStart, angles) * step(angles, rotationStart + rotationSize);
    if (inside.x * inside.y < 0.5)
        discard;
    float pulse = 0.75 + 0.25 * sin(time * 3.0);
    gl_FragColor = vec4(color.rgb, color.a * pulse);
}
