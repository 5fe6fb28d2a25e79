precision mediump float;

uniform sampler2D ColorMap;
uniform sampler2D NormalMap;
uniform vec3 cameraPosition;
uniform vec3 light1Position;
uniform vec3 light2Position;
uniform float light1Intensity;
uniform float light2Intensity;
uniform vec3 channelIntensities;
uniform float shine;
uniform vec4 colorChange;
// 0..1: shifts the rainbow across the surface.
uniform float timeOffset;

varying vec2 vTexCoord;
varying vec4 vColor;
varying vec3 vWorldPosition;
varying vec2 vRotation;

vec3 spectrum(float hue)
{
    vec3 k = fract(vec3(hue) + vec3(0.0, 2.0 / 3.0, 1.0 / 3.0)) * 6.0 - 3.0;
    return clamp(abs(k) - 1.0, 0.0, 1.0);
}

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
    float hue = vTexCoord.x + vTexCoord.y + timeOffset;
    vec3 tint = mix(spectrum(hue), spectrum(hue + 0.5), clamp(n.x * 0.5 + 0.5, 0.0, 1.0));
    vec3 rgb = base.rgb * (channelIntensities.x + channelIntensities.y * lit.x)
             + tint * channelIntensities.z * lit.y * base.a;
    gl_FragColor = vec4(rgb, base.a) * colorChange;
}
