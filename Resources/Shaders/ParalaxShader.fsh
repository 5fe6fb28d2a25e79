precision mediump float;

// Four layers of one picture, each moved by its own matrix and cut to its window; layer 0
// is at the back.
uniform sampler2D ColorMap;
uniform mat4 textureLayersMatrix[4];
uniform vec2 textureMinimums[4];
uniform vec2 textureMaximums[4];
uniform vec3 cameraPosition;
uniform vec3 light1Position;
uniform vec3 light2Position;
uniform float light1Intensity;
uniform float light2Intensity;
uniform vec3 channelIntensities;
uniform float shine;
uniform vec4 colorChange;

varying vec2 vTexCoord;
varying vec4 vColor;
varying vec3 vWorldPosition;

// The lights and the camera stand thousands of units away: at medium precision (half floats
// on phones and on Mesa) the squared length of such a vector overflows and normalize() gives
// zero, which leaves only the ambient term. Scaled to its largest component first it cannot.
vec3 direction(vec3 v)
{
    float largest = max(max(abs(v.x), abs(v.y)), abs(v.z));
    return largest > 0.0 ? normalize(v / largest) : vec3(0.0, 0.0, 1.0);
}

vec2 light(vec3 lightPosition, float intensity, vec3 toEye)
{
    vec3 normal = vec3(0.0, 0.0, 1.0);
    vec3 toLight = direction(lightPosition - vWorldPosition);
    float diffuse = max(dot(normal, toLight), 0.0);
    float specular = pow(max(dot(reflect(-toLight, normal), toEye), 0.0), shine);
    return intensity * vec2(diffuse, specular);
}

void main()
{
    vec4 picture = vec4(0.0);
    for (int i = 0; i < 4; ++i) {
        vec2 uv = (textureLayersMatrix[i] * vec4(vTexCoord, 0.0, 1.0)).xy;
        vec2 inside = step(textureMinimums[i], uv) * step(uv, textureMaximums[i]);
        vec4 above = texture2D(ColorMap, clamp(uv, textureMinimums[i], textureMaximums[i])) * inside.x * inside.y;
        picture = above + picture * (1.0 - above.a);
    }
    picture *= vColor;
    vec3 toEye = direction(cameraPosition - vWorldPosition);
    vec2 lit = light(light1Position, light1Intensity, toEye) + light(light2Position, light2Intensity, toEye);
    vec3 rgb = picture.rgb * (channelIntensities.x + channelIntensities.y * lit.x)
             + vec3(channelIntensities.z * lit.y) * picture.a;
    gl_FragColor = vec4(rgb, picture.a) * colorChange;
}
