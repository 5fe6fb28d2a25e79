#pragma once

namespace zcore {

// Raw kernels on column-major 16-float matrices and 4-float vectors, plus scalar easing helpers.
class MathUtil {
public:
    static void addMatrix(const float* m, float scalar, float* dst);
    static void addMatrix(const float* m1, const float* m2, float* dst);
    static void subtractMatrix(const float* m1, const float* m2, float* dst);
    static void multiplyMatrix(const float* m, float scalar, float* dst);
    // dst = m1 x m2; both inputs are read before dst is written, so dst may alias either.
    static void multiplyMatrix(const float* m1, const float* m2, float* dst);
    static void negateMatrix(const float* m, float* dst);
    // dst may alias m.
    static void transposeMatrix(const float* m, float* dst);

    // Writes the first three components of m x (x, y, z, w).
    static void transformVec4(const float* m, float x, float y, float z, float w, float* dst)
    {
        dst[0] = x * m[0] + y * m[4] + z * m[8] + w * m[12];
        dst[1] = x * m[1] + y * m[5] + z * m[9] + w * m[13];
        dst[2] = x * m[2] + y * m[6] + z * m[10] + w * m[14];
    }
    // Writes all four components of m x v; v is read completely first, so dst may alias it.
    static void transformVec4(const float* m, const float* v, float* dst)
    {
        const float x = v[0];
        const float y = v[1];
        const float z = v[2];
        const float w = v[3];
        dst[0] = x * m[0] + y * m[4] + z * m[8] + w * m[12];
        dst[1] = x * m[1] + y * m[5] + z * m[9] + w * m[13];
        dst[2] = x * m[2] + y * m[6] + z * m[10] + w * m[14];
        dst[3] = x * m[3] + y * m[7] + z * m[11] + w * m[15];
    }
    // Right-handed cross product of two 3-float vectors; dst may alias either.
    static void crossVec3(const float* v1, const float* v2, float* dst);

    // Eases *x towards target; nothing happens unless elapsedTime > 0.
    static void smooth(float* x, float target, float elapsedTime, float responseTime);
    // As above, with riseTime while moving up and fallTime otherwise.
    static void smooth(float* x, float target, float elapsedTime, float riseTime, float fallTime);
    static float lerp(float from, float to, float alpha) { return from * (1.0f - alpha) + to * alpha; }

    // The kernels are plain scalar code on this build.
    static bool isNeon32Enabled();
    static bool isNeon64Enabled();
};

} // namespace zcore
