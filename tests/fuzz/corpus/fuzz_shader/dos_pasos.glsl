// shared
uniform float _K;
// #pass 0 Copia
// #blend alpha
#ifdef VERTEX
in vec2 aPos; out vec2 vUV;
void main() { vUV = aPos * 0.5 + 0.5; gl_Position = vec4(aPos, 0.0, 1.0); }
#endif
#ifdef FRAGMENT
in vec2 vUV; out vec4 fragColor; uniform sampler2D _MainTex;
void main() { fragColor = texture(_MainTex, vUV) * _K; }
#endif
// #pass 1 Suma
// #blend add
#ifdef VERTEX
in vec2 aPos;
void main() { gl_Position = vec4(aPos, 0.0, 1.0); }
#endif
#ifdef FRAGMENT
out vec4 c;
void main() { c = vec4(1.0); }
#endif
