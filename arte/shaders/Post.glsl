// Post-processing of the player's camera: a bloom chain and a colour grade.
// Passes: 0 bright-pass and downsample, 1 downsample, 2 upsample and accumulate, 3 composite.
// Parameters: _Umbral (bloom threshold), _Intensidad (bloom strength), _Exposicion, _Contraste,
// _Saturacion, _Vineta (vignette strength), _Nitidez (sharpening), _Tinte (colour tint), _Bloom (the
// accumulated bloom, half size). Colours are linear; pass 3 writes linear colour for the output stage.

// #pass 0 brillo
#ifdef VERTEX
in vec2 aPos;
out vec2 vUV;
void main() {
    vUV = aPos * 0.5 + 0.5;
    gl_Position = vec4(aPos, 0.0, 1.0);
}
#endif
#ifdef FRAGMENT
in vec2 vUV;
out vec4 fragColor;
uniform sampler2D _MainTex;
uniform vec4 _MainTex_TexelSize;
uniform float _Umbral;

float luma(vec3 c) { return dot(c, vec3(0.2126, 0.7152, 0.0722)); }

// Weighting each tap by 1 / (1 + luma) keeps single very bright pixels from flickering as large blobs.
vec3 tap(vec2 uv, inout float peso) {
    vec3 c = max(texture(_MainTex, uv).rgb, vec3(0.0));
    float w = 1.0 / (1.0 + luma(c));
    peso += w;
    return c * w;
}

void main() {
    vec2 d = _MainTex_TexelSize.xy;
    float peso = 0.0;
    vec3 c = tap(vUV + d * vec2(-1.0, -1.0), peso) + tap(vUV + d * vec2(1.0, -1.0), peso) +
             tap(vUV + d * vec2(-1.0, 1.0), peso) + tap(vUV + d * vec2(1.0, 1.0), peso);
    c /= max(peso, 1e-5);
    // Soft knee around the threshold so bloom fades in instead of switching on.
    float brillo = max(c.r, max(c.g, c.b));
    float rodilla = max(_Umbral * 0.5, 1e-4);
    float suave = clamp(brillo - _Umbral + rodilla, 0.0, 2.0 * rodilla);
    suave = suave * suave / (4.0 * rodilla);
    float aporte = max(suave, brillo - _Umbral) / max(brillo, 1e-5);
    fragColor = vec4(c * aporte, 1.0);
}
#endif

// #pass 1 reducir
#ifdef VERTEX
in vec2 aPos;
out vec2 vUV;
void main() {
    vUV = aPos * 0.5 + 0.5;
    gl_Position = vec4(aPos, 0.0, 1.0);
}
#endif
#ifdef FRAGMENT
in vec2 vUV;
out vec4 fragColor;
uniform sampler2D _MainTex;
uniform vec4 _MainTex_TexelSize;

void main() {
    vec2 d = _MainTex_TexelSize.xy;
    vec3 c = texture(_MainTex, vUV).rgb * 4.0;
    c += texture(_MainTex, vUV + d * vec2(-1.0, -1.0)).rgb;
    c += texture(_MainTex, vUV + d * vec2(1.0, -1.0)).rgb;
    c += texture(_MainTex, vUV + d * vec2(-1.0, 1.0)).rgb;
    c += texture(_MainTex, vUV + d * vec2(1.0, 1.0)).rgb;
    fragColor = vec4(c / 8.0, 1.0);
}
#endif

// #pass 2 ampliar
// #blend add
// This pass adds the smaller level onto the larger one: it is meant to be drawn with additive blending.
#ifdef VERTEX
in vec2 aPos;
out vec2 vUV;
void main() {
    vUV = aPos * 0.5 + 0.5;
    gl_Position = vec4(aPos, 0.0, 1.0);
}
#endif
#ifdef FRAGMENT
in vec2 vUV;
out vec4 fragColor;
uniform sampler2D _MainTex;
uniform vec4 _MainTex_TexelSize;

// A 3x3 tent over the smaller level; the result is added onto the larger level (additive blending).
void main() {
    vec2 d = _MainTex_TexelSize.xy;
    vec3 c = texture(_MainTex, vUV).rgb * 4.0;
    c += (texture(_MainTex, vUV + vec2(d.x, 0.0)).rgb + texture(_MainTex, vUV - vec2(d.x, 0.0)).rgb +
          texture(_MainTex, vUV + vec2(0.0, d.y)).rgb + texture(_MainTex, vUV - vec2(0.0, d.y)).rgb) * 2.0;
    c += texture(_MainTex, vUV + d).rgb + texture(_MainTex, vUV - d).rgb +
         texture(_MainTex, vUV + vec2(d.x, -d.y)).rgb + texture(_MainTex, vUV + vec2(-d.x, d.y)).rgb;
    fragColor = vec4(c / 16.0, 1.0);
}
#endif

// #pass 3 componer
#ifdef VERTEX
in vec2 aPos;
out vec2 vUV;
void main() {
    vUV = aPos * 0.5 + 0.5;
    gl_Position = vec4(aPos, 0.0, 1.0);
}
#endif
#ifdef FRAGMENT
in vec2 vUV;
out vec4 fragColor;
uniform sampler2D _MainTex;
uniform vec4 _MainTex_TexelSize;
uniform sampler2D _Bloom;
uniform float _Intensidad;
uniform float _Exposicion;
uniform float _Contraste;
uniform float _Saturacion;
uniform float _Vineta;
uniform float _Nitidez;
uniform vec4 _Tinte;

float luma(vec3 c) { return dot(c, vec3(0.2126, 0.7152, 0.0722)); }

// Identity up to 0.8, then a soft shoulder that reaches 1 slowly: highlights keep their shape instead of
// clipping, and the picture looks the same as without the effect everywhere else.
vec3 hombro(vec3 c) {
    vec3 sobra = max(c - 0.8, 0.0);
    return min(c, 0.8) + 0.2 * (1.0 - exp(-sobra / 0.2));
}

void main() {
    vec2 d = _MainTex_TexelSize.xy;
    vec3 c = texture(_MainTex, vUV).rgb;
    // Unsharp mask against the four neighbours.
    vec3 vecinos = (texture(_MainTex, vUV + vec2(d.x, 0.0)).rgb + texture(_MainTex, vUV - vec2(d.x, 0.0)).rgb +
                    texture(_MainTex, vUV + vec2(0.0, d.y)).rgb + texture(_MainTex, vUV - vec2(0.0, d.y)).rgb) * 0.25;
    c = max(c + (c - vecinos) * _Nitidez * 2.0, vec3(0.0));
    c += texture(_Bloom, vUV).rgb * _Intensidad;
    c *= _Exposicion;
    c = hombro(c);
    // Contrast about middle grey in a perceptual (gamma) space, then back to linear.
    vec3 g = pow(max(c, vec3(0.0)), vec3(1.0 / 2.2));
    g = (g - 0.5) * _Contraste + 0.5;
    c = pow(max(g, vec3(0.0)), vec3(2.2));
    c = mix(vec3(luma(c)), c, _Saturacion);
    c *= _Tinte.rgb;
    vec2 centro = vUV - 0.5;
    float vineta = 1.0 - _Vineta * 0.45 * smoothstep(0.25, 0.85, dot(centro, centro) * 2.0);
    c *= vineta;
    fragColor = vec4(clamp(c, 0.0, 1.0), 1.0);
}
#endif
