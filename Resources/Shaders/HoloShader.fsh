precision mediump float;

uniform sampler2D ColorMap;
uniform sampler2D NormalMap;
// The hologram's rainbow strip, bound once at start-up.
uniform sampler2D HoloColorMap;
uniform vec3 cameraPosition;
uniform vec2 screenSize;
uniform vec3 light1Position;
uniform vec3 light2Position;
uniform float light1Intensity;
uniform float light2Intensity;
uniform vec3 channelIntensities;
uniform float shine;
uniform vec4 colorChange;
// Tilt in x and y, running time in z.
uniform vec3 holoOffset;
uniform vec2 holoPositionOffset;

varying vec2 vTexCoord;
varying vec4 vColor;
varying vec3 vWorldPosition;
varying vec2 vRotation;

// The lights and the camera stand thousands of units away: at medium precision (half floats
// on phones and on Mesa) the squared length of such a vector overflows and normalize() gives
// zero, which leaves only the ambient term. Scaled to its largest component first it cannot.
vec3 direction(vec3 v)
{
    float largest = max(max(abs(v.x), abs(v.y)), abs(v.z));
    return largest > 0.0 ? normalize(v / largest) : vec3(0.0, 0.0, 1.0);
}

vec2 light(vec3 lightPosition, float intensity, vec3 normal, vec3 toEye)
{
    vec3 toLight = direction(lightPosition - vWorldPosition);
    float diffuse = max(dot(normal, toLight), 0.0);
    float specular = pow(max(dot(reflect(-toLight, normal), toEye), 0.0), shine);
    return intensity * vec2(diffuse, specular);
}

void main()
{
    vec4 base = texture2D(ColorMap, vTexCoord) * vColor;
    vec3 n = texture2D(NormalMap, vTexCoord).xyz * 2.0 - 1.0;
    n.xy = vec2(n.x * vRotation.x - n.y * vRotation.y, n.x * vRotation.y + n.y * vRotation.x);
    n = normalize(n);
    vec3 toEye = direction(cameraPosition - vWorldPosition);
    vec2 lit = light(light1Position, light1Intensity, n, toEye) + light(light2Position, light2Intensity, n, toEye);
    vec2 screen = gl_FragCoord.xy / max(screenSize, vec2(1.0)) + holoPositionOffset;
    float band = fract(screen.x + screen.y + (holoOffset.x + holoOffset.y) * 0.01 + holoOffset.z * 0.05 + n.x * 0.25);
    vec3 holo = texture2D(HoloColorMap, vec2(band, 0.5)).rgb;
    vec3 rgb = base.rgb * (channelIntensities.x + channelIntensities.y * lit.x)
             + holo * channelIntensities.z * lit.y * base.a;
    gl_FragColor = vec4(rgb, base.a) * colorChange;
}
