#include "ConsoleSdk/MTX.h"

#include <cmath>
#include <cstring>

extern "C" {

void PSMTXIdentity(Mtx m) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) m[r][c] = (r == c) ? 1.0f : 0.0f;
}

void PSMTXCopy(const Mtx src, Mtx dst) {
    if (src != dst) std::memcpy(dst, src, sizeof(Mtx));
}

void PSMTXConcat(const Mtx a, const Mtx b, Mtx ab) {
    Mtx out;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 4; ++c) {
            float v = a[r][0] * b[0][c] + a[r][1] * b[1][c] + a[r][2] * b[2][c];
            if (c == 3) v += a[r][3];
            out[r][c] = v;
        }
    }
    std::memcpy(ab, out, sizeof(Mtx));
}

uint32_t PSMTXInverse(const Mtx src, Mtx inv) {
    const float a = src[0][0], b = src[0][1], c = src[0][2];
    const float d = src[1][0], e = src[1][1], f = src[1][2];
    const float g = src[2][0], h = src[2][1], i = src[2][2];
    const float det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
    if (det == 0.0f) return 0;
    const float k = 1.0f / det;
    Mtx out;
    out[0][0] = (e * i - f * h) * k;
    out[0][1] = (c * h - b * i) * k;
    out[0][2] = (b * f - c * e) * k;
    out[1][0] = (f * g - d * i) * k;
    out[1][1] = (a * i - c * g) * k;
    out[1][2] = (c * d - a * f) * k;
    out[2][0] = (d * h - e * g) * k;
    out[2][1] = (b * g - a * h) * k;
    out[2][2] = (a * e - b * d) * k;
    for (int r = 0; r < 3; ++r)
        out[r][3] = -(out[r][0] * src[0][3] + out[r][1] * src[1][3] + out[r][2] * src[2][3]);
    std::memcpy(inv, out, sizeof(Mtx));
    return 1;
}

void PSMTXTrans(Mtx m, float x, float y, float z) {
    PSMTXIdentity(m);
    m[0][3] = x;
    m[1][3] = y;
    m[2][3] = z;
}

void PSMTXScale(Mtx m, float x, float y, float z) {
    PSMTXIdentity(m);
    m[0][0] = x;
    m[1][1] = y;
    m[2][2] = z;
}

void PSMTXRotAxisRad(Mtx m, const Vec* axis, float rad) {
    float x = axis->x, y = axis->y, z = axis->z;
    const float len = std::sqrt(x * x + y * y + z * z);
    if (len > 0.0f) {
        x /= len;
        y /= len;
        z /= len;
    }
    const float s = std::sin(rad), c = std::cos(rad), t = 1.0f - c;
    m[0][0] = t * x * x + c;
    m[0][1] = t * x * y - s * z;
    m[0][2] = t * x * z + s * y;
    m[1][0] = t * x * y + s * z;
    m[1][1] = t * y * y + c;
    m[1][2] = t * y * z - s * x;
    m[2][0] = t * x * z - s * y;
    m[2][1] = t * y * z + s * x;
    m[2][2] = t * z * z + c;
    m[0][3] = m[1][3] = m[2][3] = 0.0f;
}

void PSMTXMultVec(const Mtx m, const Vec* src, Vec* dst) {
    const Vec v = *src;
    dst->x = m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z + m[0][3];
    dst->y = m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z + m[1][3];
    dst->z = m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z + m[2][3];
}

void PSMTXMultVecSR(const Mtx m, const Vec* src, Vec* dst) {
    const Vec v = *src;
    dst->x = m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z;
    dst->y = m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z;
    dst->z = m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z;
}

void C_MTXOrtho(Mtx44 m, float t, float b, float l, float r, float n, float f) {
    std::memset(m, 0, sizeof(Mtx44));
    m[0][0] = 2.0f / (r - l);
    m[0][3] = -(r + l) / (r - l);
    m[1][1] = 2.0f / (t - b);
    m[1][3] = -(t + b) / (t - b);
    m[2][2] = -1.0f / (f - n);
    m[2][3] = -f / (f - n);
    m[3][3] = 1.0f;
}

void C_MTXPerspective(Mtx44 m, float fovY, float aspect, float n, float f) {
    std::memset(m, 0, sizeof(Mtx44));
    const float cot = 1.0f / std::tan(fovY * 0.5f * 3.14159265f / 180.0f);
    m[0][0] = cot / aspect;
    m[1][1] = cot;
    m[2][2] = -n / (f - n);
    m[2][3] = -(f * n) / (f - n);
    m[3][2] = -1.0f;
}

}  // extern "C"
