# An independent re-computation of the world generator in Python, every result rounded to float32 and
# sine and cosine taken from the C library, that checks the digests of Morvena_test.cpp by a second route.
# Usage: python3 tests/native/referencia.py 1977   (about 10 s per seed; prints the digest and a few records)
import ctypes, struct, sys, math
libm = ctypes.CDLL("libm.so.6")
libm.sinf.restype = ctypes.c_float; libm.sinf.argtypes = [ctypes.c_float]
libm.cosf.restype = ctypes.c_float; libm.cosf.argtypes = [ctypes.c_float]
_p = struct.Struct('f')
def F(x): return _p.unpack(_p.pack(x))[0]
def sin(x): return libm.sinf(x)
def cos(x): return libm.cosf(x)
def sqrt(x): return F(math.sqrt(x))
M = 0xFFFFFFFF
def fbits(x): return struct.unpack('<I', struct.pack('<f', x))[0]

C = {k: F(v) for k, v in dict(c0018=0.018, c07=0.7, c0041=0.041, c21=2.1, c2pi=2*math.pi, c203=2.03,
                                c0011=0.011, c005=0.05, c16=1.6, c003125=0.03125, c03=0.3, c55=5.5,
                                c255999=255.999, c002=0.02, c042=0.42, c07b=0.7, c13=1.3, c13b=1.3000001,
                                c09=0.9, c055=0.55, c08=0.8, c12=1.2, c0400=0.40000004, c24=2.4,
                                cm057=-57.29578, c1856=-18.56, c1146=-11.46, c2944=-29.44, c1654=-16.54,
                                c0700=-0.70000005, c0001=0.0001, c098=0.98, c06=0.6, c045=0.45, c32=3.2, c0125=0.125).items()}
def rio_x(z):
    return F(F(F(16.0 * sin(F(F(C['c0018'] * z) + C['c07']))) - 58.0) + F(9.0 * sin(F(F(C['c0041'] * z) + C['c21']))))

def smooth(t): return F(F(t * t) * F(3.0 - F(2.0 * t)))
def clamp(v, a, b): return a if v < a else (b if v > b else v)

def noise(s, octaves, x, z):
    a = 1.0; f = 1.0; total = 0.0; weight = 0.0
    S = (s * 0x85EBCA77) & M
    for _ in range(octaves):
        weight = F(weight + a)
        X = F(f * x); Z = F(f * z)
        f = F(f * C['c203'])
        ix = math.floor(X); iz = math.floor(Z)
        def v(i, k):
            H = (i * 0x165667B1 + k * 0x27D4EB2F + S) & M
            H ^= H >> 13
            H = (H * 0x4BF19F61) & M
            H = (H & 0xFFFFFF) ^ (H >> 16)
            return F(H / 16777215.0)
        fx = F(X - ix); fz = F(Z - iz)
        sx = smooth(fx); sz = smooth(fz)
        bottom = F(v(ix, iz) + F(F(v(ix + 1, iz) - v(ix, iz)) * sx))
        top = F(v(ix, iz + 1) + F(F(v(ix + 1, iz + 1) - v(ix, iz + 1)) * sx))
        ov = F(bottom + F(F(top - bottom) * sz))
        total = F(total + F(ov * a))
        a = F(a * 0.5)
        S = (S + 0x378D8469) & M
    return F(total / weight)

def height(seed, i, j):
    x = F(F(F(j / 256.0) - 0.5) * 400.0); z = F(F(F(i / 256.0) - 0.5) * 400.0)
    L = noise(seed, 5, F(C['c0011'] * x), F(C['c0011'] * z))
    Fn = noise((seed + 99) & M, 5, F(C['c005'] * x), F(C['c005'] * z))
    h = F(F(F(24.0 * L) - 9.0) + F(C['c16'] * F(Fn - 0.5)))
    r = sqrt(F(F(x * x) + F(z * z)))
    t = clamp(F(F(r - 20.0) * C['c003125']), 0.0, 1.0)
    h = F(h * smooth(t))
    if r > 135.0: h = F(h + F(F(r - 135.0) * 0.75))
    d = abs(F(x - rio_x(z)))
    h = min(h, F(F(C['c03'] * max(F(d - 9.0), 0.0)) + C['c0700']))
    u = clamp(F(F(d - 3.5) / C['c55']), 0.0, 1.0)
    return F(-2.25 + F(F(h + 2.25) * smooth(u)))

def generate(seed):
    seed &= M
    grid = [[height(seed, i, j) for j in range(257)] for i in range(257)]
    def altura(x, z):
        u = clamp(F(F(F(x / 400.0) + 0.5) * 256.0), 0.0, C['c255999'])
        v = clamp(F(F(F(z / 400.0) + 0.5) * 256.0), 0.0, C['c255999'])
        j = int(u); i = int(v)
        a = F(grid[i][j] + F(F(grid[i][j+1] - grid[i][j]) * F(u - j)))
        b = F(grid[i+1][j] + F(F(grid[i+1][j+1] - grid[i+1][j]) * F(u - j)))
        return F(a + F(F(b - a) * F(v - i)))
    objs = []
    def add(*r): objs.append(tuple(F(v) for v in r))
    def P(x, z, r):
        if abs(F(x - rio_x(z))) < F(r + 9.5): return False
        for o in objs:
            if o[5] > 0:
                dx = F(o[1] - x); dz = F(o[2] - z); m = F(F(o[5] + r) + 1.0)
                if F(F(dx * dx) + F(dz * dz)) < F(m * m): return False
        return True
    add(9, 38, 20, 1, 15, 4.5, 15); add(10, -24, -14, 1, -25, 0, 11)
    add(18, C['c1856'], C['c1146'], 1, 0, 1.6, 10); add(18, C['c2944'], C['c1654'], 1, 0, 1.6, 10)
    add(11, 4, -40, 1, 0, 8, 3)
    for k in range(6):
        th = F(F(F(k * C['c2pi']) / 6.0) + F(0.4))
        add(12, F(27.0 * cos(th)), F(27.0 * sin(th)), 1, F(th * C['cm057']), 2.4, 6.5)
    add(17, 38, 12.5, 1, 0, 0, 0); add(16, 4, -33.5, 1, 0, 0, 0)
    for (t, x, z) in [(21, 8, 20), (21, -18, -38), (22, -6, 16), (22, 33, 26), (23, 25, -25), (23, -15, 40), (25, -5, -55)]:
        add(t, x, z, 1, 0, 0, 0)
    add(24, 0, 0, 0, 0, 1.5, 0); add(24, 55, 15, 0, 0, 1.5, 0); add(24, -30, 30, 1, 0, 1.5, 0); add(24, 30, -45, 1, 0, 1.5, 0)
    for (x, z) in [(-24, -14), (44, 24), (-7, -31), (13, 9)]: add(19, x, z, 1, 0, 0.5, 0)
    st = [((seed * 0x2C9277B5) + 0xAC564B05) & M]
    def draw():
        x = st[0]; x ^= (x << 13) & M; x ^= x >> 17; x ^= (x << 5) & M; st[0] = x
        return F((x & 0xFFFFFF) / 16777216.0)
    def point(base, width):
        al = F(draw() * C['c2pi']); rho = F(base + F(width * draw()))
        return F(rho * cos(al)), F(rho * sin(al))
    counts = {}
    # A
    placed = 0; att = 0
    while placed < 20 and att < 400:
        att += 1; x, z = point(9.0, 51.0); s = F(C['c13'] + F(0.5 * draw()))
        if P(x, z, s): g = F(90.0 * draw()); add(0, x, z, s, g, F(C['c08'] * s), s); placed += 1
    counts['A'] = placed
    # B
    c = 0; att = 0
    while c < 46 and att < 2000:
        att += 1; x, z = point(28.0, 104.0); w = draw()
        if c % 3 == 0: kind, s, fac = 2, F(C['c16'] + F(C['c16'] * w)), 1.0
        else: kind, s, fac = (1 if c % 3 == 1 else 13), F(C['c09'] + F(C['c13b'] * w)), C['c07']
        if P(x, z, F(fac * s)): g = F(360.0 * draw()); add(kind, x, z, s, g, F(fac * s), F(C['c12'] * s)); c += 1
    counts['B'] = c
    # C
    c = 0; att = 0
    while c < 110 and att < 4000:
        att += 1; x, z = point(46.0, 92.0)
        forest = noise((seed + 7) & M, 3, F(C['c002'] * x), F(C['c002'] * z))
        if forest < C['c042']:
            if draw() < C['c07']: continue
        w = draw()
        if P(x, z, C['c08']):
            s = F(C['c08'] + F(C['c055'] * w)); g = F(360.0 * draw())
            add(4 if c % 3 == 0 else 3, x, z, s, g, F(C['c07'] * s), F(12.0 * s)); c += 1
    counts['C'] = c
    # D
    n = 0
    for _ in range(70):
        x, z = point(15.0, 120.0)
        if abs(F(x - rio_x(z))) >= 9.0:
            s = F(C['c07'] + F(C['c07'] * draw())); g = F(360.0 * draw()); add(5, x, z, s, g, 0, 1); n += 1
    counts['D'] = n
    # E
    for i in range(60):
        z = F(-190.0 + F(380.0 * draw())); side = -1.0 if draw() < 0.5 else 1.0
        off = F(8.5 + F(5.5 * draw())); s = F(C['c08'] + F(C['c07'] * draw())); g = F(360.0 * draw())
        cx = rio_x(z); add(7, F(cx + F(side * off)), z, s, g, 0, 1)
        if i % 3 == 0:
            off = F(5.5 + F(2.5 * draw())); dz = F(-3.0 + F(6.0 * draw())); s = F(0.5 + F(C['c06'] * draw())); g = F(360.0 * draw())
            add(15, F(cx + F(side * off)), F(z + dz), s, g, 0, 0.5)
    # F
    c = 0; att = 0
    while c < 22 and att < 600:
        att += 1; x, z = point(35.0, 95.0)
        kind, r = [(8, C['c16']), (6, C['c08']), (14, C['c08'])][c % 3]
        if P(x, z, r):
            s = F(C['c08'] + F(C['c0400'] * draw())); g = F(360.0 * draw()); add(kind, x, z, s, g, r, 1); c += 1
    counts['F'] = c
    # G
    anchors = [(18, 26), (-22, 40), (58, -24), (-12, -60), (72, 48), (30, -95), (-40, -20), (90, 0)]
    n = 0
    for i, (ax, az) in enumerate(anchors):
        for k in range(80):
            rho = F(1.5 * k); ang = F(C['c24'] * k)
            x = F(ax + F(rho * cos(ang))); z = F(az + F(rho * sin(ang)))
            slope = F(abs(F(altura(F(x + 2), z) - altura(F(x - 2), z))) + abs(F(altura(x, F(z + 2)) - altura(x, F(z - 2)))))
            if P(x, z, 3.0) and slope <= C['c12'] and F(F(x * x) + F(z * z)) <= 15625.0:
                add(20, x, z, i % 3, F(61.0 * i), 0, 2); n += 1; break
    counts['G'] = n
    return grid, objs, counts

def digest(grid, objs):
    h = 0xcbf29ce484222325
    def eat(w):
        nonlocal h
        for b in range(4):
            h ^= (w >> (8 * b)) & 0xFF; h = (h * 0x100000001b3) & 0xFFFFFFFFFFFFFFFF
    for row in grid:
        for v in row: eat(fbits(v))
    eat(len(objs))
    for o in objs:
        for v in o: eat(fbits(v))
    return h

if __name__ == "__main__":
    seed = int(sys.argv[1])
    grid, objs, counts = generate(seed)
    print("seed", seed, "objects", len(objs), counts)
    print("digest %016x" % digest(grid, objs))
    print("grid[128][128]", grid[128][128], "grid[0][0]", grid[0][0], "grid[200][77]", grid[200][77], "grid[256][256]", grid[256][256])
    for k in list(range(28, 34)) + [len(objs) - 1]:
        print(k, objs[k])
