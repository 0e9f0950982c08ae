/*
 * Holds the GLSL text of the built-in materials and engine passes and hands it out as C strings.
 * Each source carries both stages behind VERTEX and FRAGMENT, and further switches such as
 * SIMPLE_LIGHTING pick cheaper paths, so the defines have to be set before the text is compiled.
 * Material, shadow and fallback bodies are joined to kCommon on first request and kept in
 * function-local statics, while the blit text goes out as it stands. Callers borrow pointers that
 * stay valid until statics are destroyed at exit, and must not free them.
 */
#include "platform/render/BuiltinShaders_local.h"

#include <string>

// Sections: shared code, lit kinds, unlit kinds, sky, engine passes.
//
// Every built-in source starts with kCommon: the frame block, the standard vertex transform (plain,
// instanced, skinned or billboard) and the lighting (GGX sun with cascaded shadows, point lights, three-colour
// ambient, linear fog). Literals are written as floats because GLSL ES converts nothing implicitly.

namespace render_detail {
namespace {

// --- Shared code ---
const char* kCommon = R"GLSL(
#define PI 3.14159265
layout(std140) uniform FrameData {
    mat4 u_View;
    mat4 u_Proj;
    mat4 u_ViewProj;
    mat4 u_InvViewProj;
    vec4 u_CameraPos;
    vec4 u_CameraForward;
    vec4 u_FogColor;
    vec4 u_FogParams;
    vec4 u_AmbientSky;
    vec4 u_AmbientEquator;
    vec4 u_AmbientGround;
    vec4 u_SunDirection;
    vec4 u_SunColor;
    vec4 u_ShadowParams;
    vec4 u_ShadowParams2;
    vec4 u_ShadowTexel;
    mat4 u_ShadowMatrix[2];
    vec4 u_ShadowCascade[2];
    vec4 u_PointPosRange[8];
    vec4 u_PointColor[8];
    vec4 u_Counts;
    vec4 u_Screen;
};

// The sun's shadow at a point: read by fragments, and by vertices of surfaces drawn many times over.
uniform float u_ReceiveShadows;
uniform sampler2DShadow u_ShadowMap;

float sunShadowTaps(vec3 p, vec3 geometricNormal, bool soft) {
    if (u_ShadowParams.y < 0.5 || u_ReceiveShadows < 0.5) return 1.0;
    float depth = dot(p - u_CameraPos.xyz, u_CameraForward.xyz);
    if (depth > u_ShadowParams2.x) return 1.0;
    int c = (u_ShadowParams.y > 1.5 && depth > u_ShadowParams2.z) ? 1 : 0;
    vec4 cas = u_ShadowCascade[c];
    // Pushing the receiver along its normal by a few texels keeps a surface from shadowing itself.
    vec3 q = p + geometricNormal * (cas.x * u_ShadowParams2.y);
    vec3 uvz = (u_ShadowMatrix[c] * vec4(q, 1.0)).xyz;
    if (uvz.x < cas.z || uvz.x > cas.w || uvz.y < 0.0 || uvz.y > 1.0 || uvz.z > 1.0) return 1.0;
    uvz.z -= cas.y;
    uvz.x = clamp(uvz.x, cas.z + 1.5 * u_ShadowTexel.x, cas.w - 1.5 * u_ShadowTexel.x);
    uvz.y = clamp(uvz.y, 1.5 * u_ShadowTexel.y, 1.0 - 1.5 * u_ShadowTexel.y);
    float s = 0.0;
#ifndef SIMPLE_LIGHTING
    if (soft) {
        // Four filtered taps a texel apart: each compares a 2 x 2 block, so the edge is blurred over a
        // 3 x 3 texel footprint at less than half the cost of nine taps.
        vec2 o = 0.75 * u_ShadowTexel.xy;
        s = texture(u_ShadowMap, vec3(uvz.xy + vec2(-o.x, -o.y), uvz.z)) +
            texture(u_ShadowMap, vec3(uvz.xy + vec2(o.x, -o.y), uvz.z)) +
            texture(u_ShadowMap, vec3(uvz.xy + vec2(-o.x, o.y), uvz.z)) +
            texture(u_ShadowMap, vec3(uvz.xy + vec2(o.x, o.y), uvz.z));
        s *= 0.25;
    } else
#endif
    {
        s = texture(u_ShadowMap, uvz);
    }
    float fade = clamp((depth - u_ShadowParams.w) / max(u_ShadowParams2.x - u_ShadowParams.w, 0.001), 0.0, 1.0);
    s = mix(s, 1.0, fade);
    return mix(1.0, s, u_ShadowParams.x);
}

#ifdef SIMPLE_LIGHTING
// The lower quality draws one cascade: there the shadow map's coordinates come from the vertices. The
// light's projection is affine, so they interpolate exactly, as does the fade towards the shadow distance
// (w), and a fragment only reads the map.
#ifdef VERTEX
out vec4 vShadowCoord;
#else
in vec4 vShadowCoord;
#endif
vec4 sunShadowCoord(vec3 p, vec3 geometricNormal) {
    vec4 cas = u_ShadowCascade[0];
    vec3 uvz = (u_ShadowMatrix[0] * vec4(p + geometricNormal * (cas.x * u_ShadowParams2.y), 1.0)).xyz;
    float depth = dot(p - u_CameraPos.xyz, u_CameraForward.xyz);
    return vec4(uvz.xy, uvz.z - cas.y, (depth - u_ShadowParams.w) / max(u_ShadowParams2.x - u_ShadowParams.w, 0.001));
}
// The shadow at coordinates from sunShadowCoord with one cascade. Within the shadow distance a point
// always lies inside the tile, and beyond it the fade is complete.
float sunShadowAt(vec4 sc) {
    if (u_ShadowParams.y < 0.5 || u_ReceiveShadows < 0.5) return 1.0;
    float s = texture(u_ShadowMap, vec3(sc.xy, min(sc.z, 1.0)));
    return mix(1.0, mix(s, 1.0, clamp(sc.w, 0.0, 1.0)), u_ShadowParams.x);
}
// With two cascades p and its normal pick one per fragment.
float sunShadowFrom(vec4 sc, vec3 p, vec3 geometricNormal) {
    if (u_ShadowParams.y > 1.5 && u_ReceiveShadows > 0.5) return sunShadowTaps(p, geometricNormal, false);
    return sunShadowAt(sc);
}
#endif

// Ambient, fog and point lights: read by fragments, and by vertices of surfaces lit per vertex.
uniform int u_LightMask;

vec3 ambientLight(vec3 n) {
    float y = clamp(n.y, -1.0, 1.0);
    return y > 0.0 ? mix(u_AmbientEquator.rgb, u_AmbientSky.rgb, y) : mix(u_AmbientEquator.rgb, u_AmbientGround.rgb, -y);
}

float fogFactor(vec3 p) {
    if (u_FogColor.w < 0.5) return 1.0;
    float d = length(p - u_CameraPos.xyz);
    return clamp((u_FogParams.y - d) * u_FogParams.z, 0.0, 1.0);
}

vec3 applyFog(vec3 c, vec3 p) { return mix(u_FogColor.rgb, c, fogFactor(p)); }

// Diffuse light of the point lights at p with normal n (white surface).
vec3 pointDiffuse(vec3 n, vec3 p) {
    vec3 c = vec3(0.0);
    int count = int(u_Counts.x);
    for (int i = 0; i < 8; i++) {
        if (i >= count) break;
        if ((u_LightMask & (1 << i)) == 0) continue;
        vec3 d = u_PointPosRange[i].xyz - p;
        float r = u_PointPosRange[i].w;
        float x = dot(d, d) / (r * r);
        if (x >= 1.0) continue;
        float w = 1.0 - x * x;
        c += u_PointColor[i].rgb * (w * w / (1.0 + 25.0 * x)) * clamp(dot(n, normalize(d)), 0.0, 1.0);
    }
    return c;
}

// Diffuse light only, with the sun's shadow given: for surfaces drawn many times over (grass).
vec3 shadeDiffuse(vec3 albedo, vec3 n, vec3 p, float sunShade) {
    vec3 c = albedo * ambientLight(n);
    if (u_SunDirection.w > 0.5) {
        float NoL = clamp(dot(n, u_SunDirection.xyz), 0.0, 1.0);
        c += albedo * u_SunColor.rgb * NoL * sunShade;
    }
    return c + albedo * pointDiffuse(n, p);
}

#ifdef VERTEX
in vec3 aPosition;
in vec3 aNormal;
in vec4 aTangent;
in vec4 aColor;
in vec2 aUV;
#if defined(INSTANCED) || defined(BILLBOARD)
in vec4 aInstance0;
in vec4 aInstance1;
in vec4 aInstance2;
in vec4 aInstance3;
#endif
#ifndef INSTANCED
uniform mat4 u_Model;
uniform mat3 u_NormalMatrix;
#endif
#ifdef SKINNED
in vec4 aJoints;
in vec4 aWeights;
uniform sampler2D u_Bones;
mat4 boneMatrix(float index) {
    int r = int(index + 0.5);
    return mat4(texelFetch(u_Bones, ivec2(0, r), 0), texelFetch(u_Bones, ivec2(1, r), 0),
                texelFetch(u_Bones, ivec2(2, r), 0), texelFetch(u_Bones, ivec2(3, r), 0));
}
#endif
out vec3 vWorldPos;
out vec3 vNormal;
out vec4 vTangent;
out vec4 vColor;
out vec2 vUV;

// World position of the vertex; also writes every varying.
vec4 standardVertex() {
    vColor = aColor;
    vUV = aUV;
#if defined(BILLBOARD)
    // Camera-facing quad from gl_VertexID: centre and size in aInstance0, linear colour in aInstance1.
    vec2 corner = vec2(float(gl_VertexID & 1), float((gl_VertexID >> 1) & 1));
    vec3 right = vec3(u_View[0][0], u_View[1][0], u_View[2][0]);
    vec3 up = vec3(u_View[0][1], u_View[1][1], u_View[2][1]);
    vec4 world = vec4(aInstance0.xyz + (right * (corner.x - 0.5) + up * (corner.y - 0.5)) * aInstance0.w, 1.0);
    vNormal = normalize(u_CameraPos.xyz - world.xyz);
    vTangent = vec4(right, 1.0);
    vColor = aInstance1;
    vUV = corner;
#elif defined(SKINNED)
    mat4 skin = boneMatrix(aJoints.x) * aWeights.x + boneMatrix(aJoints.y) * aWeights.y +
                boneMatrix(aJoints.z) * aWeights.z + boneMatrix(aJoints.w) * aWeights.w;
    vec4 world = skin * vec4(aPosition, 1.0);
    mat3 nm = mat3(skin);
    vNormal = normalize(nm * aNormal);
    vTangent = vec4(normalize(nm * aTangent.xyz), aTangent.w);
#elif defined(INSTANCED)
    mat4 m = mat4(aInstance0, aInstance1, aInstance2, aInstance3);
    vec4 world = m * vec4(aPosition, 1.0);
    mat3 nm = mat3(m);
    vNormal = normalize(nm * aNormal);
    vTangent = vec4(normalize(nm * aTangent.xyz), aTangent.w);
#else
    vec4 world = u_Model * vec4(aPosition, 1.0);
    vNormal = normalize(u_NormalMatrix * aNormal);
    vTangent = vec4(normalize(mat3(u_Model) * aTangent.xyz), aTangent.w);
#endif
    vWorldPos = world.xyz;
    return world;
}
#endif

#ifdef FRAGMENT
in vec3 vWorldPos;
in vec3 vNormal;
in vec4 vTangent;
in vec4 vColor;
in vec2 vUV;
out vec4 fragColor;

struct Surface {
    vec3 albedo;
    float alpha;
    vec3 normal;
    float metallic;
    float smoothness;
    vec3 emission;
};

float sunShadow(vec3 p, vec3 geometricNormal) { return sunShadowTaps(p, geometricNormal, u_ShadowParams.z > 0.5); }

// One light's diffuse and GGX specular, scaled so that a white surface facing a light of radiance 1 is 1.
vec3 lightTerm(Surface s, vec3 V, vec3 L, vec3 radiance) {
    vec3 N = s.normal;
    float NoL = clamp(dot(N, L), 0.0, 1.0);
    if (NoL <= 0.0) return vec3(0.0);
    vec3 H = normalize(V + L);
    float NoV = max(dot(N, V), 0.0001);
    float NoH = clamp(dot(N, H), 0.0, 1.0);
    float VoH = clamp(dot(V, H), 0.0, 1.0);
    float rough = max(1.0 - s.smoothness, 0.045);
    float a = rough * rough;
    float a2 = a * a;
    float d = (NoH * a2 - NoH) * NoH + 1.0;
    float D = a2 / (PI * d * d);
    float gv = NoL * sqrt(NoV * NoV * (1.0 - a2) + a2);
    float gl = NoV * sqrt(NoL * NoL * (1.0 - a2) + a2);
    float Vis = 0.5 / max(gv + gl, 0.00001);
    vec3 f0 = mix(vec3(0.04), s.albedo, s.metallic);
    vec3 F = f0 + (1.0 - f0) * pow(1.0 - VoH, 5.0);
    vec3 diffuse = s.albedo * (1.0 - s.metallic) * (1.0 - F);
    return (diffuse + PI * D * Vis * F) * radiance * NoL;
}

vec3 ambientTerm(Surface s, vec3 V) {
    vec3 N = s.normal;
    float NoV = max(dot(N, V), 0.0001);
    vec3 f0 = mix(vec3(0.04), s.albedo, s.metallic);
    vec3 F = f0 + (max(vec3(s.smoothness), f0) - f0) * pow(1.0 - NoV, 5.0);
    vec3 R = reflect(-V, N);
    // Without reflection probes the ambient colours stand in for the environment; rough surfaces see the
    // colour around their normal, smooth ones the colour their reflection points to.
    vec3 env = mix(ambientLight(N), ambientLight(R), s.smoothness);
    vec3 diffuse = s.albedo * (1.0 - s.metallic) * ambientLight(N) * (1.0 - F);
    return diffuse + env * F;
}

#ifdef SIMPLE_LIGHTING
// The lower quality: diffuse sun and lamps and the ambient colours, no specular highlights. Metals keep a
// tint of their environment so that they do not turn black.
vec3 shade(Surface s, vec3 p, vec3 geometricNormal) {
    vec3 N = s.normal;
    vec3 diffuse = s.albedo * (1.0 - s.metallic);
    vec3 c = diffuse * ambientLight(N) + s.albedo * s.metallic * ambientLight(reflect(normalize(p - u_CameraPos.xyz), N)) + s.emission;
    if (u_SunDirection.w > 0.5) {
        float NoL = clamp(dot(N, u_SunDirection.xyz), 0.0, 1.0);
        if (NoL > 0.0) c += (diffuse + s.albedo * s.metallic * 0.5) * u_SunColor.rgb * NoL * sunShadow(p, geometricNormal);
    }
    return c + s.albedo * pointDiffuse(N, p);
}
#else
vec3 shade(Surface s, vec3 p, vec3 geometricNormal) {
    vec3 V = normalize(u_CameraPos.xyz - p);
    vec3 c = ambientTerm(s, V) + s.emission;
    if (u_SunDirection.w > 0.5) {
        vec3 sun = lightTerm(s, V, u_SunDirection.xyz, u_SunColor.rgb);
        if (dot(sun, sun) > 0.0) c += sun * sunShadow(p, geometricNormal);
    }
    int count = int(u_Counts.x);
    for (int i = 0; i < 8; i++) {
        if (i >= count) break;
        if ((u_LightMask & (1 << i)) == 0) continue;
        vec3 d = u_PointPosRange[i].xyz - p;
        float r = u_PointPosRange[i].w;
        float x = dot(d, d) / (r * r);
        if (x >= 1.0) continue;
        float w = 1.0 - x * x;
        float atten = w * w / (1.0 + 25.0 * x);
        c += lightTerm(s, V, normalize(d), u_PointColor[i].rgb * atten);
    }
    return c;
}
#endif

vec3 faceNormal() {
    vec3 n = normalize(vNormal);
    return gl_FrontFacing ? n : -n;
}
#endif
)GLSL";

// --- Lit kinds ---
const char* kLit = R"GLSL(
// #pass 0 Forward
#ifdef SIMPLE_LIGHTING
// The lower quality lights per vertex: ambient, the metal's tint of its environment and the sun without its
// shadow come from the vertices; a fragment reads its texture and the shadow map and adds the lamps. The
// world's props are low-poly, with faces of one normal, so the picture is the same without specular
// highlights or normal maps. Without lamps and with one shadow cascade (NO_LAMPS) a fragment needs neither
// its position nor its normal: every value the vertices hand on costs the rasteriser's triangle setup.
uniform float _Metallic;
#ifdef VERTEX
out vec3 vLight; // ambient and environment, white surface
out float vSun;  // the sun's share without its shadow (times u_SunColor)
out float vFog;  // 1 clear, 0 fog colour
#else
in vec3 vLight;
in float vSun;
in float vFog;
#endif
#endif
#ifdef VERTEX
void main() {
    vec4 world = standardVertex();
    gl_Position = u_ViewProj * world;
#ifdef SIMPLE_LIGHTING
    vec3 n = vNormal;
    float m = clamp(_Metallic, 0.0, 1.0);
    vLight = (1.0 - m) * ambientLight(n) + m * ambientLight(reflect(normalize(world.xyz - u_CameraPos.xyz), n));
    vSun = u_SunDirection.w > 0.5 ? clamp(dot(n, u_SunDirection.xyz), 0.0, 1.0) * (1.0 - 0.5 * m) : 0.0;
    vFog = fogFactor(world.xyz);
    vShadowCoord = sunShadowCoord(world.xyz, n);
#endif
}
#endif
#ifdef FRAGMENT
uniform vec4 _Color;
uniform sampler2D _MainTex;
uniform vec4 _MainTex_ST;
uniform vec4 _EmissionColor;
uniform sampler2D _EmissionMap;
uniform vec4 _EmissionMap_ST;
uniform float _Cutoff;
#ifndef SIMPLE_LIGHTING
uniform float _Metallic;
uniform float _Glossiness;
uniform sampler2D _BumpMap;
uniform float _BumpMap_Present;
uniform float _BumpScale;
#endif
void main() {
    vec2 uv = vUV * _MainTex_ST.xy + _MainTex_ST.zw;
    vec4 base = texture(_MainTex, uv) * _Color;
#ifdef ALPHATEST
    if (base.a < _Cutoff) discard;
#endif
    vec3 emission = _EmissionColor.rgb * texture(_EmissionMap, vUV * _EmissionMap_ST.xy + _EmissionMap_ST.zw).rgb;
#ifdef SIMPLE_LIGHTING
#ifdef NO_LAMPS
    vec3 light = vLight + u_SunColor.rgb * (vSun * sunShadowAt(vShadowCoord));
#else
    vec3 light = vLight + u_SunColor.rgb * (vSun * sunShadowFrom(vShadowCoord, vWorldPos, vNormal));
    if (u_Counts.x > 0.5) light += pointDiffuse(normalize(vNormal), vWorldPos);
#endif
    fragColor = vec4(mix(u_FogColor.rgb, base.rgb * light + emission, vFog), base.a);
#else
    vec3 g = faceNormal();
    vec3 n = g;
    if (_BumpMap_Present > 0.5) {
        vec3 t = normalize(vTangent.xyz - g * dot(g, vTangent.xyz));
        vec3 b = cross(g, t) * vTangent.w;
        vec3 tn = texture(_BumpMap, uv).xyz * 2.0 - 1.0;
        tn.xy *= _BumpScale;
        n = normalize(t * tn.x + b * tn.y + g * max(tn.z, 0.001));
    }
    Surface s;
    s.albedo = base.rgb;
    s.alpha = base.a;
    s.normal = n;
    s.metallic = _Metallic;
    s.smoothness = _Glossiness;
    s.emission = emission;
    vec3 c = shade(s, vWorldPos, g);
    fragColor = vec4(applyFog(c, vWorldPos), base.a);
#endif
}
#endif
)GLSL";

// The simple vertex path multiplies out the chain of mixes that the full fragment path runs layer
// by layer, so a change to the layer order has to be made in both. With r = g = 0.5 and the other
// weights 0, keepGBA is 0.5: the base keeps 0.25, the first layer gets 0.25 and the second 0.5,
// just as two successive mixes give. A mean colour divided by _MainTex_Mean becomes a factor on
// the base picture, and the floor of 0.02 keeps it finite for a black base.
const char* kTerrain = R"GLSL(
// #pass 0 Forward
uniform float _Layer0_Present;
uniform float _Layer1_Present;
uniform float _Layer2_Present;
uniform float _Layer3_Present;
#ifdef SIMPLE_LIGHTING
// The lower quality lights the ground per vertex and reads two textures per pixel instead of five: the base
// and the first layer (rock on every world) keep their own pictures; the other three layers are close kin of
// the base (lighter grass, banks, dry grass) and tint the base's picture with their average colours. Ground
// cells are a metre or two across and carry no normal maps, so per-vertex light looks the same.
uniform vec4 _MainTex_Mean;
uniform vec4 _Layer1_Mean;
uniform vec4 _Layer2_Mean;
uniform vec4 _Layer3_Mean;
#ifdef VERTEX
out vec3 vBaseTint; // what the base texture is multiplied by
out float vRock;    // the first layer's weight
out vec3 vLight;    // ambient and lamps, white surface
out float vSun;     // the sun's share without its shadow (times u_SunColor)
out float vFog;     // 1 clear, 0 fog colour
#else
in vec3 vBaseTint;
in float vRock;
in vec3 vLight;
in float vSun;
in float vFog;
#endif
#endif
#ifdef VERTEX
void main() {
    vec4 world = standardVertex();
    gl_Position = u_ViewProj * world;
#ifdef SIMPLE_LIGHTING
    // The layers laid in order r, g, b, a over the base, as coefficients of each layer's colour.
    vec4 w = clamp(aColor, 0.0, 1.0) * vec4(_Layer0_Present, _Layer1_Present, _Layer2_Present, _Layer3_Present);
    float keepA = 1.0 - w.a, keepBA = (1.0 - w.b) * keepA, keepGBA = (1.0 - w.g) * keepBA;
    vec3 kin = w.g * keepBA * _Layer1_Mean.rgb + w.b * keepA * _Layer2_Mean.rgb + w.a * _Layer3_Mean.rgb;
    vBaseTint = vec3((1.0 - w.r) * keepGBA) + kin / max(_MainTex_Mean.rgb, vec3(0.02));
    vRock = w.r * keepGBA;
    vec3 n = normalize(vNormal);
    vLight = ambientLight(n) + pointDiffuse(n, world.xyz);
    vSun = u_SunDirection.w > 0.5 ? clamp(dot(n, u_SunDirection.xyz), 0.0, 1.0) : 0.0;
    vFog = fogFactor(world.xyz);
    vShadowCoord = sunShadowCoord(world.xyz, n);
#endif
}
#endif
#ifdef FRAGMENT
uniform vec4 _Color;
uniform sampler2D _MainTex;
uniform vec4 _MainTex_ST;
uniform sampler2D _Layer0;
uniform vec4 _Layer0_ST;
#ifndef SIMPLE_LIGHTING
uniform sampler2D _Layer1;
uniform sampler2D _Layer2;
uniform sampler2D _Layer3;
uniform vec4 _Layer1_ST;
uniform vec4 _Layer2_ST;
uniform vec4 _Layer3_ST;
uniform float _Metallic;
uniform float _Glossiness;
#endif
void main() {
#ifdef SIMPLE_LIGHTING
    vec3 albedo = texture(_MainTex, vUV * _MainTex_ST.xy + _MainTex_ST.zw).rgb * vBaseTint +
                  texture(_Layer0, vUV * _Layer0_ST.xy + _Layer0_ST.zw).rgb * vRock;
    // The sun's normal offset needs no unit normal: the bias is a few texels either way.
#ifdef NO_LAMPS
    float shadow = sunShadowAt(vShadowCoord);
#else
    float shadow = sunShadowFrom(vShadowCoord, vWorldPos, vNormal);
#endif
    vec3 c = albedo * _Color.rgb * (vLight + u_SunColor.rgb * (vSun * shadow));
    fragColor = vec4(mix(u_FogColor.rgb, c, vFog), 1.0);
#else
    // Each vertex-colour channel lays one detail layer over the base, in the order r, g, b, a.
    vec3 albedo = texture(_MainTex, vUV * _MainTex_ST.xy + _MainTex_ST.zw).rgb;
    vec4 w = clamp(vColor, 0.0, 1.0);
    // A layer with no weight here is not sampled at all: most of the ground shows one or two. Gradients
    // come from outside the branches, where they are defined.
    vec2 gx = dFdx(vUV), gy = dFdy(vUV);
    if (_Layer0_Present > 0.5 && w.r > 0.004) albedo = mix(albedo, textureGrad(_Layer0, vUV * _Layer0_ST.xy + _Layer0_ST.zw, gx * _Layer0_ST.xy, gy * _Layer0_ST.xy).rgb, w.r);
    if (_Layer1_Present > 0.5 && w.g > 0.004) albedo = mix(albedo, textureGrad(_Layer1, vUV * _Layer1_ST.xy + _Layer1_ST.zw, gx * _Layer1_ST.xy, gy * _Layer1_ST.xy).rgb, w.g);
    if (_Layer2_Present > 0.5 && w.b > 0.004) albedo = mix(albedo, textureGrad(_Layer2, vUV * _Layer2_ST.xy + _Layer2_ST.zw, gx * _Layer2_ST.xy, gy * _Layer2_ST.xy).rgb, w.b);
    if (_Layer3_Present > 0.5 && w.a > 0.004) albedo = mix(albedo, textureGrad(_Layer3, vUV * _Layer3_ST.xy + _Layer3_ST.zw, gx * _Layer3_ST.xy, gy * _Layer3_ST.xy).rgb, w.a);
    vec3 n = faceNormal();
    Surface s;
    s.albedo = albedo * _Color.rgb;
    s.alpha = 1.0;
    s.normal = n;
    s.metallic = _Metallic;
    s.smoothness = _Glossiness;
    s.emission = vec3(0.0);
    fragColor = vec4(applyFog(shade(s, vWorldPos, n), vWorldPos), 1.0);
#endif
}
#endif
)GLSL";

const char* kWater = R"GLSL(
// #pass 0 Forward
#ifdef VERTEX
uniform float _WaveScale;
uniform float _WaveSpeed;
void main() {
    vec4 w = standardVertex();
    // Two crossing swells; the normal follows their slope.
    float t = u_CameraPos.w * _WaveSpeed;
    float a = w.x * 0.35 + t * 1.1;
    float b = w.z * 0.27 - t * 1.4;
    w.y += _WaveScale * (sin(a) + 0.7 * sin(b));
    vec3 n = normalize(vec3(-_WaveScale * 0.35 * cos(a), 1.0, -_WaveScale * 0.7 * 0.27 * cos(b)));
    vNormal = normalize(vNormal + n - vec3(0.0, 1.0, 0.0));
    vWorldPos = w.xyz;
    gl_Position = u_ViewProj * w;
}
#endif
#ifdef FRAGMENT
uniform vec4 _Color;
uniform vec4 _DeepColor;
uniform float _Glossiness;
uniform float _WaveSpeed;
uniform sampler2D _MainTex;
uniform vec4 _MainTex_ST;
uniform float _MainTex_Present;
void main() {
    vec3 n = normalize(vNormal);
    if (_MainTex_Present > 0.5) {
        // The ripple texture holds a normal map; two layers drift against each other.
        float t = u_CameraPos.w * _WaveSpeed * 0.03;
        vec2 uv = vWorldPos.xz * 0.1 * _MainTex_ST.xy;
        vec3 r1 = texture(_MainTex, uv + vec2(t, t * 0.6)).xyz * 2.0 - 1.0;
        vec3 r2 = texture(_MainTex, uv * 1.7 - vec2(t * 0.8, -t)).xyz * 2.0 - 1.0;
        n = normalize(n + vec3(r1.x + r2.x, 0.0, r1.y + r2.y) * 0.35);
    }
    vec3 V = normalize(u_CameraPos.xyz - vWorldPos);
    float NoV = clamp(dot(n, V), 0.0, 1.0);
    float fresnel = 0.02 + 0.98 * pow(1.0 - NoV, 5.0);
    // Looking down shows the shallow colour, grazing views the deep one and the sky's reflection.
    vec4 body = mix(_Color, _DeepColor, clamp(1.0 - NoV, 0.0, 1.0));
    Surface s;
    s.albedo = body.rgb;
    s.alpha = body.a;
    s.normal = n;
    s.metallic = 0.0;
    s.smoothness = _Glossiness;
    s.emission = vec3(0.0);
    vec3 c = shade(s, vWorldPos, n);
    c = mix(c, ambientLight(reflect(-V, n)), fresnel * 0.6);
    float alpha = clamp(max(body.a, fresnel), 0.0, 1.0);
    fragColor = vec4(applyFog(c, vWorldPos), alpha);
}
#endif
)GLSL";

const char* kGrass = R"GLSL(
// #pass 0 Forward
#ifdef VERTEX
uniform float _Wind;
out float vSun;
#ifdef SIMPLE_LIGHTING
// The lower quality lights each blade per vertex: blades are a few centimetres wide and overlap many
// times over, so every fragment only reads its texture and applies what the vertices give.
out vec3 vLight; // white surface, the sun's shadow included
out float vFog;
#endif
void main() {
    vec4 w = standardVertex();
    // One shadow lookup per vertex instead of one per fragment of every overlapping blade.
    vSun = sunShadowTaps(w.xyz, vec3(0.0, 1.0, 0.0), false);
    // Tips sway with a wave that travels over the field; roots stay put.
    float sway = _Wind * aUV.y * sin(u_CameraPos.w * 1.7 + w.x * 0.35 + w.z * 0.27);
    w.x += sway;
    w.z += sway * 0.6;
    vWorldPos = w.xyz;
    gl_Position = u_ViewProj * w;
#ifdef SIMPLE_LIGHTING
    vLight = shadeDiffuse(vec3(1.0), normalize(vNormal), w.xyz, vSun);
    vFog = fogFactor(w.xyz);
#endif
}
#endif
#ifdef FRAGMENT
uniform vec4 _Color;
uniform sampler2D _MainTex;
uniform vec4 _MainTex_ST;
uniform float _Cutoff;
in float vSun;
#ifdef SIMPLE_LIGHTING
in vec3 vLight;
in float vFog;
#endif
void main() {
    vec4 c = texture(_MainTex, vUV * _MainTex_ST.xy + _MainTex_ST.zw) * _Color;
    // Alpha sharpened around the cut-off: with multisampling it becomes coverage (smooth blade edges
    // without blending); without, the cut falls at _Cutoff.
    float a = (c.a - _Cutoff) / max(fwidth(c.a), 0.0001) + 0.5;
    if (a <= 0.0) discard;
    // Darker near the root, where the blades shade each other.
    vec3 albedo = c.rgb * mix(0.55, 1.0, clamp(vUV.y, 0.0, 1.0));
#ifdef SIMPLE_LIGHTING
    fragColor = vec4(mix(u_FogColor.rgb, albedo * vLight, vFog), clamp(a, 0.0, 1.0));
#else
    vec3 n = normalize(vNormal);
    fragColor = vec4(applyFog(shadeDiffuse(albedo, n, vWorldPos, vSun), vWorldPos), clamp(a, 0.0, 1.0));
#endif
}
#endif
)GLSL";

// --- Unlit kinds ---
const char* kUnlit = R"GLSL(
// #pass 0 Forward
#ifdef VERTEX
void main() { gl_Position = u_ViewProj * standardVertex(); }
#endif
#ifdef FRAGMENT
uniform vec4 _Color;
uniform sampler2D _MainTex;
uniform vec4 _MainTex_ST;
uniform float _Cutoff;
void main() {
    vec4 c = texture(_MainTex, vUV * _MainTex_ST.xy + _MainTex_ST.zw) * _Color;
#ifdef ALPHATEST
    if (c.a < _Cutoff) discard;
#endif
    fragColor = vec4(applyFog(c.rgb, vWorldPos), c.a);
}
#endif
)GLSL";

// Fog is left out, so a glow keeps its strength regardless of distance. vColor is the third factor
// of the product: for a billboard standardVertex fills it from aInstance1, which lets the quads of
// one draw carry their own tints, while for a mesh it is the vertex colour. Alpha is the same
// product, and no fragment is discarded.
const char* kGlow = R"GLSL(
// #pass 0 Forward
#ifdef VERTEX
void main() { gl_Position = u_ViewProj * standardVertex(); }
#endif
#ifdef FRAGMENT
uniform vec4 _Color;
uniform sampler2D _MainTex;
uniform vec4 _MainTex_ST;
void main() { fragColor = texture(_MainTex, vUV * _MainTex_ST.xy + _MainTex_ST.zw) * _Color * vColor; }
#endif
)GLSL";

// Fog must not be mixed into an additive particle, since its colour would be added to a background
// that already has fog and brighten it. _Blend above 0.5 therefore only scales the colour: at a
// fog factor of 0.25 an additive particle adds a quarter of its light, whereas a blended one shows
// a quarter of its own colour and three quarters fog. Alpha is left alone in both cases. With fog
// switched off fogFactor returns 1 and neither branch changes the colour.
const char* kParticle = R"GLSL(
// #pass 0 Forward
#ifdef VERTEX
void main() { gl_Position = u_ViewProj * standardVertex(); }
#endif
#ifdef FRAGMENT
uniform vec4 _Color;
uniform sampler2D _MainTex;
uniform vec4 _MainTex_ST;
uniform float _Blend;
void main() {
    vec4 c = texture(_MainTex, vUV * _MainTex_ST.xy + _MainTex_ST.zw) * _Color * vColor;
    float f = fogFactor(vWorldPos);
    // Alpha-blended particles take the fog colour; additive ones fade out instead.
    c.rgb = _Blend > 0.5 ? c.rgb * f : mix(u_FogColor.rgb, c.rgb, f);
    fragColor = c;
}
#endif
)GLSL";

// --- Sky ---
const char* kSky = R"GLSL(
// #pass 0 Forward
#ifdef VERTEX
uniform float u_SkyFullscreen;
out vec3 vDir;
void main() {
    if (u_SkyFullscreen > 0.5) {
        // The full-screen quad at the far plane; its view rays come from the inverse view-projection.
        gl_Position = vec4(aPosition.xy, 1.0, 1.0);
        vec4 far = u_InvViewProj * vec4(aPosition.xy, 1.0, 1.0);
        vDir = far.xyz / far.w - u_CameraPos.xyz;
        vWorldPos = u_CameraPos.xyz + vDir;
    } else {
        vec4 w = standardVertex();
        vDir = w.xyz - u_CameraPos.xyz;
        gl_Position = u_ViewProj * w;
    }
}
#endif
#ifdef FRAGMENT
in vec3 vDir;
uniform vec4 _SkyTop;
uniform vec4 _SkyHorizon;
uniform vec4 _SkyBottom;
uniform vec4 _SunColor;
uniform float _SunSize;
uniform float _Exposure;
uniform float _StarDensity;
uniform sampler2D _MainTex;
uniform vec4 _MainTex_ST;
uniform float _MainTex_Present;
float hash(vec3 p) {
    p = fract(p * vec3(443.897, 441.423, 437.195));
    p += dot(p, p.yzx + 19.19);
    return fract((p.x + p.y) * p.z);
}
void main() {
    vec3 d = normalize(vDir);
    float y = d.y;
    vec3 c = y > 0.0 ? mix(_SkyHorizon.rgb, _SkyTop.rgb, pow(y, 0.45))
                     : mix(_SkyHorizon.rgb, _SkyBottom.rgb, pow(-y, 0.35));
#ifndef SIMPLE_LIGHTING
    if (_StarDensity > 0.0 && y > 0.0) {
        // Stars on a fine grid of directions; density is the share of cells that hold one.
        vec3 cell = floor(d * 300.0);
        float h = hash(cell);
        if (h < _StarDensity * 0.02) {
            vec3 centre = (cell + 0.5) / 300.0;
            float k = 1.0 - clamp(length(d - normalize(centre)) * 300.0, 0.0, 1.0);
            c += vec3(0.8, 0.85, 1.0) * k * k * (0.5 + hash(cell + 7.0)) * clamp(y * 4.0, 0.0, 1.0);
        }
    }
#endif
    if (_MainTex_Present > 0.5) {
        vec2 uv = vec2(atan(d.x, d.z) / (2.0 * PI) + 0.5, asin(clamp(y, -1.0, 1.0)) / PI + 0.5);
#ifdef SIMPLE_LIGHTING
        // The lower quality reads the full-size picture: a view spans a fifth of the panorama, so it is
        // magnified nearly everywhere, and a CPU rasteriser takes a slow path for per-pixel gradients.
        vec4 t = textureLod(_MainTex, uv * _MainTex_ST.xy + _MainTex_ST.zw, 0.0);
#else
        // The longitude wraps at the back: take the derivatives across the seam from its other side.
        vec2 dx = dFdx(uv);
        vec2 dy = dFdy(uv);
        if (abs(dx.x) > 0.5) dx.x -= sign(dx.x);
        if (abs(dy.x) > 0.5) dy.x -= sign(dy.x);
        vec4 t = textureGrad(_MainTex, uv * _MainTex_ST.xy + _MainTex_ST.zw, dx * _MainTex_ST.xy, dy * _MainTex_ST.xy);
#endif
        c = mix(c, t.rgb, t.a);
    }
    if (u_SunDirection.w > 0.5) {
        float cosA = clamp(dot(d, u_SunDirection.xyz), -1.0, 1.0);
#ifdef SIMPLE_LIGHTING
        // The lower quality: the disc's edge by the cosine (no arc cosine per pixel) and the halo's wide
        // term by multiplication; the sky's stars are left out.
        float disc = smoothstep(cos(radians(_SunSize)), cos(radians(_SunSize * 0.8)), cosA);
        float c2 = max(cosA, 0.0) * max(cosA, 0.0);
        float c4 = c2 * c2;
        float glow = pow(max(cosA, 0.0), 600.0 / max(_SunSize, 0.05)) * 0.6 + c4 * c4 * c4 * 0.12;
#else
        float angle = degrees(acos(cosA));
        float disc = 1.0 - smoothstep(_SunSize * 0.8, _SunSize, angle);
        float glow = pow(max(cosA, 0.0), 600.0 / max(_SunSize, 0.05)) * 0.6 + pow(max(cosA, 0.0), 12.0) * 0.12;
#endif
        c += _SunColor.rgb * (disc * 6.0 + glow);
    }
    fragColor = vec4(c * _Exposure, 1.0);
}
#endif
)GLSL";

// --- Engine passes ---
const char* kBlit = R"GLSL(
// #pass 0 Copy
#ifdef VERTEX
in vec2 aPos;
out vec2 vUV;
void main() { vUV = aPos * 0.5 + 0.5; gl_Position = vec4(aPos, 0.0, 1.0); }
#endif
#ifdef FRAGMENT
in vec2 vUV;
out vec4 fragColor;
uniform sampler2D _MainTex;
void main() { fragColor = texture(_MainTex, vUV); }
#endif
// #pass 1 Encode
#ifdef VERTEX
in vec2 aPos;
out vec2 vUV;
void main() { vUV = aPos * 0.5 + 0.5; gl_Position = vec4(aPos, 0.0, 1.0); }
#endif
#ifdef FRAGMENT
in vec2 vUV;
out vec4 fragColor;
uniform sampler2D _MainTex;
// The sRGB curve from three square roots (within 0.4 of a byte step of the exact power): a CPU rasteriser
// computes a power per channel from a logarithm and an exponential, many times the cost.
vec3 encode(vec3 c) {
    c = clamp(c, 0.0, 1.0);
    vec3 s1 = sqrt(c), s2 = sqrt(s1), s3 = sqrt(s2);
    vec3 hi = 0.585122381 * s1 + 0.783140355 * s2 - 0.368262736 * s3;
    return mix(hi, c * 12.92, vec3(lessThanEqual(c, vec3(0.0031308))));
}
void main() {
    ivec2 p = ivec2(gl_FragCoord.xy);
    vec4 c = texelFetch(_MainTex, p, 0);
    fragColor = vec4(encode(c.rgb), 1.0);
}
#endif
// #pass 2 EncodeStretched
#ifdef VERTEX
in vec2 aPos;
out vec2 vUV;
void main() { vUV = aPos * 0.5 + 0.5; gl_Position = vec4(aPos, 0.0, 1.0); }
#endif
#ifdef FRAGMENT
in vec2 vUV;
out vec4 fragColor;
uniform sampler2D _MainTex;
// The sRGB curve from three square roots (within 0.4 of a byte step of the exact power): a CPU rasteriser
// computes a power per channel from a logarithm and an exponential, many times the cost.
vec3 encode(vec3 c) {
    c = clamp(c, 0.0, 1.0);
    vec3 s1 = sqrt(c), s2 = sqrt(s1), s3 = sqrt(s2);
    vec3 hi = 0.585122381 * s1 + 0.783140355 * s2 - 0.368262736 * s3;
    return mix(hi, c * 12.92, vec3(lessThanEqual(c, vec3(0.0031308))));
}
// A picture drawn at a lower render scale, filtered up to the window as it is encoded.
void main() { fragColor = vec4(encode(texture(_MainTex, vUV).rgb), 1.0); }
#endif
)GLSL";

// The projection is whatever u_ViewProj the frame block holds during this pass, so the light's
// matrix has to be there when casters are drawn. Going through standardVertex gives skinned and
// instanced casters the same pose as in the lit pass; movement that a body adds in its own main,
// such as the water's swell, is not repeated here. The alpha test uses the same texture, tiling,
// colour and cut-off as kLit, because otherwise holes in a lit surface would still cast a solid
// shadow.
const char* kShadow = R"GLSL(
// #pass 0 ShadowCaster
#ifdef VERTEX
void main() { gl_Position = u_ViewProj * standardVertex(); }
#endif
#ifdef FRAGMENT
uniform vec4 _Color;
uniform sampler2D _MainTex;
uniform vec4 _MainTex_ST;
uniform float _Cutoff;
void main() {
#ifdef ALPHATEST
    if ((texture(_MainTex, vUV * _MainTex_ST.xy + _MainTex_ST.zw) * _Color).a < _Cutoff) discard;
#endif
    fragColor = vec4(1.0);
}
#endif
)GLSL";

// Paints magenta without reading a texture, a light or a material property, so it draws the same
// whatever a material has set. The vertices still go through standardVertex, which keeps the
// object in its place and pose. It is joined to kCommon as well, so a mistake there breaks this
// source along with the others.
const char* kFallback = R"GLSL(
// #pass 0 Fallback
#ifdef VERTEX
void main() { gl_Position = u_ViewProj * standardVertex(); }
#endif
#ifdef FRAGMENT
void main() { fragColor = vec4(1.0, 0.0, 1.0, 1.0); }
#endif
)GLSL";

// Joins kCommon and one body into a single source. The order matters: GLSL wants uniforms,
// varyings and functions declared ahead of their use in the body's main. A body shares one global
// scope with kCommon, so it must not declare vUV, fragColor or another name that already stands
// there. Neither part contains a #version line or defines a stage, so these have to go in front of
// the result before it is compiled.
std::string withCommon(const char* body) {
    // The explicit std::string is needed because two char pointers cannot be added.
    return std::string(kCommon) + body;
}

} // namespace

// Maps a kind to its complete source. The result is null where no built-in text exists, so callers
// have to test it before use; otherwise repeated calls with one kind give the same pointer.
const char* builtinSource(ShaderKind kind) {
    // The first call builds all eight strings, even if it asks for Custom, and later calls only
    // pick one. C++ makes other threads wait while a local static is being initialized, so a first
    // use from two threads at once still builds them once. The strings are const, which keeps the
    // pointers from c_str() valid.
    static const std::string lit = withCommon(kLit), unlit = withCommon(kUnlit), glow = withCommon(kGlow),
                             terrain = withCommon(kTerrain), water = withCommon(kWater), sky = withCommon(kSky),
                             particle = withCommon(kParticle), grass = withCommon(kGrass);
    // A new kind needs a body, a static string above and a case here; without the case it ends at
    // the null after the switch. With no default label, compilers can warn about a missing
    // enumerator.
    switch (kind) {
    // Both qualities of kLit share the texture, cut-off and emission, and part over light. In the
    // simple vertex path 1 - 0.5 * m is the sum of a diffuse part 1 - m and half a metal part, the
    // same split that the simple shade uses: a metalness of 0.5 leaves 0.75 of the sun. In the
    // full path the tangent is first made perpendicular to the face normal g, since interpolation
    // can tilt it, and its w sets the side of the bitangent. The floor of 0.001 on tn.z keeps the
    // mapped normal on the same side as g.
    case ShaderKind::Lit:
        // Lamps reach a lit surface only if their bit in u_LightMask is set and their index is
        // below u_Counts.x. Their falloff works on x, the squared distance over the squared range:
        // at half the range x is 0.25, w is 0.9375 and about 0.12 of the colour is left. At the
        // full range w is 0, so skipping x >= 1 leaves no visible edge. pointDiffuse and the full
        // shade each hold this formula, and it has to stay equal in both.
        return lit.c_str();
    // Unlit surfaces take fog but no light and no shadow. vColor is not used, unlike in the glow
    // and particle kinds, so vertex colours have no effect here. The alpha test drops values below
    // _Cutoff and keeps an equal one.
    case ShaderKind::Unlit:
        return unlit.c_str();
    case ShaderKind::Glow:
        return glow.c_str();
    case ShaderKind::Terrain:
        return terrain.c_str();
    case ShaderKind::Water:
        return water.c_str();
    // The full-screen branch sets z and w both to 1, which lands on depth 1, so over a buffer
    // cleared to 1 the depth test has to accept equal values. A panorama is looked up by
    // direction: +z falls on u = 0.5, +x on 0.75, and the horizon on v = 0.5. At -z u jumps, say
    // from 0.99 to 0.01; the raw derivative of -0.98 would pick a far too small mip level, and
    // taking its sign away turns it into the true 0.02.
    case ShaderKind::Sky:
        // The colour builds up in a fixed order: the gradient, the stars, the panorama over both
        // by its alpha, then the sun added on top, and exposure last over the whole sum. _SunSize
        // is the disc's radius in degrees, so 2 gives a full disc up to 1.6 degrees that is gone
        // at 2. The simple path compares cosines instead, where the edges swap places because a
        // cosine falls as the angle grows, and its c4 cubed equals the twelfth power of the full
        // path.
        return sky.c_str();
    case ShaderKind::Particle:
        return particle.c_str();
    case ShaderKind::Grass:
        return grass.c_str();
    // Null tells the caller that this kind brings no built-in text.
    case ShaderKind::Custom:
        return nullptr;
    }
    // Reached only by a value without a case above. Without this return, control could run off the
    // end of a non-void function, which is undefined behaviour.
    return nullptr;
}

// Hands out three passes addressed by number: a plain copy, an encode for a target of the
// picture's own size, and an encode that stretches. kBlit must stay without kCommon, because each
// pass declares vUV and fragColor itself and would clash with it. Pass 1 fetches the texel at
// gl_FragCoord, with no filter or scale, so it fits only when pixels and texels match one to one;
// pass 2 reads through vUV, where aPos from -1 to 1 has become 0 to 1.
const char* blitSource() {
    // encode stands in passes 1 and 2 because each is a program of its own, so a change to the
    // curve has to be made in both. It clamps first, so a channel above 1 comes out as 1. The
    // three root factors add up to 1, which maps 1 to 1; 0.0625 has the roots 0.25, 0.5 and about
    // 0.707 and gives about 0.277. Values up to 0.0031308 take the straight line instead: 0.002
    // becomes about 0.026.
    return kBlit;
}

// Supplies the caster side; sunShadowTaps in kCommon is a reader of the map. There a receiver's
// depth is reduced by cas.y before the compare, and x is clamped 1.5 texels inside the cascade's
// tile from cas.z to cas.w, so that the soft taps at 0.75 texels and their filtering do not reach
// a neighbour's depths. The result then fades to full light: with a fade from 40 to 50, a fully
// shadowed point at depth 45 has 0.5, and a strength of 0.8 in u_ShadowParams.x lifts that to 0.6.
const char* shadowSource() {
    // A static of its own, so asking for the shadow pass does not build the material strings.
    static const std::string s = withCommon(kShadow);
    return s.c_str();
}

// The result is never null. SKINNED, INSTANCED and BILLBOARD work here through kCommon, so a draw
// must bind the same inputs as for a material source. A skinned one reads bone i from row i of
// u_Bones, whose four texels are the matrix columns, and its weights should add up to 1 because
// the sum is not normalized.
const char* fallbackSource() {
    static const std::string s = withCommon(kFallback);
    return s.c_str();
}

} // namespace render_detail
