/*
 * Element-wise and matrix-product loops on bare float arrays, plus a cross product and two easing
 * functions. No state is kept and no pointer is checked, so callers must pass arrays of full size.
 * Functions that mix elements collect the result in locals before writing dst; the element-wise
 * ones need no buffer when dst equals an input.
 */
#include "Foundation/Core/MathUtil.h"

#include <cstring>

namespace zcore {

void MathUtil::addMatrix(const float* m, float scalar, float* dst)
{
    for (int i = 0; i < 16; ++i)
        dst[i] = m[i] + scalar;
}

void MathUtil::addMatrix(const float* m1, const float* m2, float* dst)
{
    for (int i = 0; i < 16; ++i)
        dst[i] = m1[i] + m2[i];
}

void MathUtil::subtractMatrix(const float* m1, const float* m2, float* dst)
{
    for (int i = 0; i < 16; ++i)
        dst[i] = m1[i] - m2[i];
}

void MathUtil::multiplyMatrix(const float* m, float scalar, float* dst)
{
    for (int i = 0; i < 16; ++i)
        dst[i] = m[i] * scalar;
}

void MathUtil::multiplyMatrix(const float* m1, const float* m2, float* dst)
{
    // Column c of the product is m1's columns weighted by column c of m2; the inner loop over
    // rows vectorises. The result goes to a local first because dst may alias m1 or m2.
    float product[16];
    // c is the start of a column, so it steps by 4: c = 12 yields the translation column of the
    // product.
    for (int c = 0; c < 16; c += 4) {
        const float b0 = m2[c];
        const float b1 = m2[c + 1];
        const float b2 = m2[c + 2];
        const float b3 = m2[c + 3];
        for (int r = 0; r < 4; ++r)
            product[c + r] = m1[r] * b0 + m1[4 + r] * b1 + m1[8 + r] * b2 + m1[12 + r] * b3;
    }
    std::memcpy(dst, product, sizeof(product));
}

void MathUtil::negateMatrix(const float* m, float* dst)
{
    for (int i = 0; i < 16; ++i)
        dst[i] = -m[i];
}

void MathUtil::transposeMatrix(const float* m, float* dst)
{
    // Without the buffer an in-place transpose would overwrite elements before they are read.
    float t[16];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            t[4 * r + c] = m[4 * c + r];
    std::memcpy(dst, t, sizeof(t));
}

void MathUtil::crossVec3(const float* v1, const float* v2, float* dst)
{
    // All three components are computed first, since each one needs inputs that an aliased dst
    // would overwrite.
    const float x = v1[1] * v2[2] - v1[2] * v2[1];
    const float y = v1[2] * v2[0] - v1[0] * v2[2];
    const float z = v1[0] * v2[1] - v1[1] * v2[0];
    dst[0] = x;
    dst[1] = y;
    dst[2] = z;
}

// Moves by the fraction elapsedTime / (elapsedTime + responseTime). From 0 to 10 with times 1 and
// 3 that is a quarter, giving 2.5. A responseTime of 0 jumps straight to the target.
void MathUtil::smooth(float* x, float target, float elapsedTime, float responseTime)
{
    if (elapsedTime > 0.0f)
        *x += (target - *x) * elapsedTime / (elapsedTime + responseTime);
}

void MathUtil::smooth(float* x, float target, float elapsedTime, float riseTime, float fallTime)
{
    if (elapsedTime > 0.0f) {
        // The sign of the remaining distance picks the time constant: rising from 0 to 10 uses
        // riseTime, falling back uses fallTime.
        const float delta = target - *x;
        *x += delta * elapsedTime / (elapsedTime + (delta > 0.0f ? riseTime : fallTime));
    }
}

bool MathUtil::isNeon32Enabled()
{
    return false;
}

bool MathUtil::isNeon64Enabled()
{
    return false;
}

} // namespace zcore
