#pragma once
// Stand-in for the console's matrix library. Matrices are row-major: Mtx is 3 rows of 4 (rotation/scale in
// the first three columns, translation in the fourth), applied to column vectors; Mtx44 is a full 4 x 4
// projection.
#include <cstdint>

typedef float Mtx[3][4];
typedef float Mtx44[4][4];
typedef float (*MtxPtr)[4];

typedef struct Vec {
    float x, y, z;
} Vec;

extern "C" {

void PSMTXIdentity(Mtx m);
void PSMTXCopy(const Mtx src, Mtx dst);
// ab = a * b (b applied first); ab may be a or b.
void PSMTXConcat(const Mtx a, const Mtx b, Mtx ab);
// Returns 0 when the matrix cannot be inverted (inv is left unchanged), else 1.
uint32_t PSMTXInverse(const Mtx src, Mtx inv);
void PSMTXTrans(Mtx m, float x, float y, float z);
void PSMTXScale(Mtx m, float x, float y, float z);
// Rotation about an arbitrary axis (need not be normalised) by rad radians, right-handed.
void PSMTXRotAxisRad(Mtx m, const Vec* axis, float rad);
// dst = m * src, translation included.
void PSMTXMultVec(const Mtx m, const Vec* src, Vec* dst);
// dst = rotation/scale part of m * src.
void PSMTXMultVecSR(const Mtx m, const Vec* src, Vec* dst);

// Orthographic projection: x from l..r and y from t..b onto -1..1 (t up), depth n..f onto 0..-1.
void C_MTXOrtho(Mtx44 m, float t, float b, float l, float r, float n, float f);
// Perspective projection of a vertical field of view in degrees.
void C_MTXPerspective(Mtx44 m, float fovY, float aspect, float n, float f);

}  // extern "C"
