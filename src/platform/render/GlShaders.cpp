/*
 * Turns meshes, the sky and canvases into pixels through pairs of vertex and fragment shaders. The
 * lit and shadow shaders read position and model matrix from the same attribute slots, so one
 * vertex array serves both; slots 0 to 3 have to match the layout GpuCache::mesh sets up. The lit
 * fragment shader samples the depth the shadow pair wrote, so the shadow map must be drawn first.
 * Uniforms are looked up by name, so a rename here needs the same rename where they are set.
 */
#include "platform/render/GlShaders.h"

#include "platform/render/FrameDescription.h"

namespace tobbin::detail::shaders {

// The lit shader's light arrays are sized by hand.
static_assert(kMaxPointLights == 8);

// A mat4 attribute fills four slots, 4 to 7, which is why aTint sits at 8. Normals go through the
// inverse transpose so they stay perpendicular under uneven scale. With uWorldUv a floor, normal
// (0,1,0), takes world x and z, a wall facing x takes z and y, and one facing z takes x and y; on
// a tie y wins, then x. uTexST scales by xy, then shifts by zw.
const char* const litVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
layout(location = 4) in mat4 aModel;
layout(location = 8) in vec4 aTint;
uniform mat4 uViewProj;
uniform mat4 uShadowMatrix;
uniform vec4 uTexST;
uniform int uWorldUv;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
out vec4 vShadow;
out vec4 vTint;
void main() {
    vec4 world = aModel * vec4(aPosition, 1.0);
    vWorld = world.xyz;
    vNormal = transpose(inverse(mat3(aModel))) * aNormal;
    vTint = aTint;
    vec2 uv = aUv;
    if (uWorldUv != 0) {
        // Laid on the world: each face takes the two axes it spreads along.
        vec3 a = abs(mat3(aModel) * aNormal);
        uv = a.y >= max(a.x, a.z) ? world.xz : (a.x >= a.z ? world.zy : world.xy);
    }
    vUv = uv * uTexST.xy + uTexST.zw;
    vColor = aColor;
    vShadow = uShadowMatrix * world;
    gl_Position = uViewProj * world;
}
)";

// Bits of uFlags: 1 samples the texture, 2 lights the surface, 4 multiplies by vertex colour, 8
// takes the sun's shadow. uShadowMatrix must already map to 0..1, since sunShadow uses the result
// as map coordinates and counts what lies outside as lit. The bias is one texel facing the sun,
// about 2.7 at 60 degrees (tangent 1.73) and five at most. A point light with range 10 at distance
// 5 fades to 0.5 squared, a quarter. Equal fog ends switch fog off.
const char* const litFragment = R"(
precision highp float;
precision highp sampler2DShadow;
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
in vec4 vShadow;
in vec4 vTint;
uniform sampler2D uTexture;
uniform sampler2DShadow uShadowMap;
uniform vec3 uEmission;
uniform int uFlags;
uniform float uSmoothness;
uniform vec3 uCameraPos;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform float uShadowStrength;
uniform vec3 uAmbientSky;
uniform vec3 uAmbientGround;
uniform vec4 uFogColor;
uniform vec2 uFogRange;
uniform int uPointCount;
uniform vec4 uPointPos[8];
uniform vec3 uPointColor[8];
out vec4 fragColor;

float sunShadow(vec3 n) {
    vec3 p = vShadow.xyz / vShadow.w;
    if (p.z >= 1.0 || p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0) return 1.0;
    float texel = 1.0 / float(textureSize(uShadowMap, 0).x);
    // Slope-scaled: a surface the sun grazes needs a larger offset, or it shadows itself in
    // speckles. The tangent of the sun's angle to the surface grows exactly as that need does.
    float cosSun = clamp(abs(dot(n, uSunDir)), 0.05, 1.0);
    float bias = texel * (1.0 + min(4.0, sqrt(1.0 - cosSun * cosSun) / cosSun));
    float lit = 0.0;
    lit += texture(uShadowMap, vec3(p.xy + vec2(-0.5, -0.5) * texel, p.z - bias));
    lit += texture(uShadowMap, vec3(p.xy + vec2(0.5, -0.5) * texel, p.z - bias));
    lit += texture(uShadowMap, vec3(p.xy + vec2(-0.5, 0.5) * texel, p.z - bias));
    lit += texture(uShadowMap, vec3(p.xy + vec2(0.5, 0.5) * texel, p.z - bias));
    return lit * 0.25;
}

void main() {
    vec4 base = vTint;
    if ((uFlags & 1) != 0) base *= texture(uTexture, vec2(vUv.x, 1.0 - vUv.y));
    if ((uFlags & 4) != 0) base *= vColor;
    vec3 color = base.rgb;
    if ((uFlags & 2) != 0) {
        vec3 n = normalize(vNormal);
        if (!gl_FrontFacing) n = -n;
        vec3 toLight = -uSunDir;
        vec3 toEye = normalize(uCameraPos - vWorld);
        float shade = (uFlags & 8) != 0 ? mix(1.0, sunShadow(n), uShadowStrength) : 1.0;
        float diffuse = max(dot(n, toLight), 0.0);
        vec3 ambient = mix(uAmbientGround, uAmbientSky, n.y * 0.5 + 0.5);
        float shine = pow(max(dot(n, normalize(toLight + toEye)), 0.0), 8.0 + 120.0 * uSmoothness) * uSmoothness;
        vec3 lightSum = ambient + uSunColor * diffuse * shade;
        vec3 shineSum = uSunColor * shine * shade * step(0.0, diffuse);
        for (int i = 0; i < uPointCount; ++i) {
            vec3 d = uPointPos[i].xyz - vWorld;
            float dist = length(d);
            float fade = clamp(1.0 - dist / uPointPos[i].w, 0.0, 1.0);
            vec3 l = d / max(dist, 0.0001);
            lightSum += uPointColor[i] * max(dot(n, l), 0.0) * fade * fade;
        }
        color = base.rgb * lightSum + shineSum;
    }
    color += uEmission;
    if (uFogRange.y > uFogRange.x) {
        float f = clamp((length(uCameraPos - vWorld) - uFogRange.x) / (uFogRange.y - uFogRange.x), 0.0, 1.0);
        color = mix(color, uFogColor.rgb, f * uFogColor.a);
    }
    fragColor = vec4(color, base.a);
}
)";

// Multiplies in the same order as the lit shader, with the sun's matrix as uViewProj; normals, UVs
// and colours are not read.
const char* const shadowVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 4) in mat4 aModel;
uniform mat4 uViewProj;
void main() { gl_Position = uViewProj * (aModel * vec4(aPosition, 1.0)); }
)";

// Empty because the rasteriser writes the depth by itself.
const char* const shadowFragment = R"(
precision highp float;
void main() {}
)";

// Needs no vertex buffer: vertices 0, 1 and 2 become (-1,-1), (3,-1) and (-1,3), one triangle that
// covers the whole screen. Depth 1.0 puts it on the far plane.
const char* const skyVertex = R"(
out vec2 vNdc;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    vNdc = p;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

// The view ray runs from the pixel's near plane point to its far plane point, both taken back to
// world space. Powers below one make the colour change fastest near the horizon: at dir.y 0.1 the
// sky is already 25 percent uTop, and at -0.1 the ground is 45 percent uGround. The power of 900
// gives the small sun disc, the power of 12 its wide glow.
const char* const skyFragment = R"(
precision highp float;
in vec2 vNdc;
uniform mat4 uInvViewProj;
uniform vec3 uTop;
uniform vec3 uHorizon;
uniform vec3 uGround;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
out vec4 fragColor;
void main() {
    vec4 a = uInvViewProj * vec4(vNdc, -1.0, 1.0);
    vec4 b = uInvViewProj * vec4(vNdc, 1.0, 1.0);
    vec3 dir = normalize(b.xyz / b.w - a.xyz / a.w);
    vec3 c;
    if (dir.y >= 0.0) c = mix(uHorizon, uTop, pow(dir.y, 0.6));
    else c = mix(uHorizon, uGround, pow(-dir.y, 0.35));
    float sun = max(dot(dir, -uSunDir), 0.0);
    c += uSunColor * (pow(sun, 900.0) * 2.0 + pow(sun, 12.0) * 0.12);
    fragColor = vec4(c, 1.0);
}
)";

// Positions are in uScreen's units with the origin at the bottom left: on an 800 by 600 screen
// (400,300) lands at the centre, (0,0).
const char* const uiVertex = R"(
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
uniform float uDepth;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = vec4(aPosition / uScreen * 2.0 - 1.0, uDepth, 1.0);
}
)";

// Samples vUv as it comes, without the vertical flip the lit shader applies.
const char* const uiFragment = R"(
precision highp float;
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() { fragColor = vColor * texture(uTexture, vUv); }
)";

}  // namespace tobbin::detail::shaders
