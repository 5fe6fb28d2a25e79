#include "SceneGraph/ZPTransformation.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include <nlohmann/json.hpp>

namespace {

// 1 / (scale x ppm) of the parent; a zero or broken factor divides out nothing, so that a
// parent squashed to nothing never hands its children an infinite matrix.
float inverseScaleFactor(float scale, float ppm)
{
    const float factor = scale * ppm;
    if (factor == 0.0f || !std::isfinite(factor))
        return 1.0f;
    const float inverse = 1.0f / factor;
    return std::isfinite(inverse) ? inverse : 1.0f;
}

nlohmann::json vectorJSON(const zcore::Vec3& v)
{
    return nlohmann::json{{"X", v.x}, {"Y", v.y}, {"Z", v.z}};
}

std::string vectorText(const char* a, const char* b, const char* c, const zcore::Vec3& v)
{
    return std::string("{ ") + a + " = " + std::to_string(v.x) + ", " + b + " = " + std::to_string(v.y) + ", " + c +
           " = " + std::to_string(v.z) + " }";
}

} // namespace

namespace zp_transformation_detail {

// Scaling a matrix by (x, y, z) multiplies its first three columns; the full product would add
// only zero terms to the same products, so the values are the same.
void scaleColumns(zcore::Mat4& m, float x, float y, float z)
{
    const float factors[3] = {x, y, z};
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 4; ++r)
            m.m[c * 4 + r] *= factors[c];
}

// m times a translation: only the last column changes, summed in the full product's order.
void translateColumns(zcore::Mat4& m, float x, float y, float z)
{
    for (int r = 0; r < 4; ++r)
        m.m[12 + r] = m.m[r] * x + m.m[4 + r] * y + m.m[8 + r] * z + m.m[12 + r];
}

// m times a rotation about Z whose cosine and sine are those of Mat4::createRotationZ.
void rotateColumnsZ(zcore::Mat4& m, float angle)
{
    zcore::Mat4 rotation;
    zcore::Mat4::createRotationZ(angle, &rotation);
    const float c = rotation.m[0];
    const float s = rotation.m[1];
    for (int r = 0; r < 4; ++r) {
        const float x = m.m[r];
        const float y = m.m[4 + r];
        m.m[r] = x * c + y * s;
        m.m[4 + r] = x * rotation.m[4] + y * c;
    }
}

// Bitwise equality of two runs of floats (NaN equals the same NaN, 0 and -0 differ), without a
// call or a branch per value.
template <int Count>
bool sameBits(const float* a, const float* b)
{
    std::uint32_t differs = 0;
    for (int i = 0; i < Count; ++i) {
        std::uint32_t x;
        std::uint32_t y;
        std::memcpy(&x, a + i, sizeof x);
        std::memcpy(&y, b + i, sizeof y);
        differs |= x ^ y;
    }
    return differs == 0;
}

} // namespace zp_transformation_detail

zcore::Mat4 ZPTransformation::calculateMatrixWithParentTransformation(ZPTransformation& parent)
{
    combinedRotationZ = rotation.z + parent.rotation.z;

    const float read[kReadValues] = {parent.ppmScale, parent.scale.x, parent.scale.y, parent.scale.z, ppmScale,
                                     position.x, position.y, position.z, offset.x, offset.y, offset.z,
                                     scale.x, scale.y, scale.z, rotation.x, rotation.y, rotation.z,
                                     anchor.x, anchor.y, anchor.z};
    using zp_transformation_detail::sameBits;
    if (!last) {
        last = std::make_unique<LastComputation>();
    } else if (sameBits<kReadValues>(read, last->read) && sameBits<16>(parent.worldMatrix.m, last->parentWorld.m)
               && sameBits<16>(worldMatrix.m, last->written.m)) {
        return worldMatrix;
    }
    std::memcpy(last->read, read, sizeof read);
    last->parentWorld = parent.worldMatrix;

    // The parent's inverse scale, then the translation: a diagonal with the scaled translation
    // in the last column, written out rather than built from two full products.
    const float q = parent.ppmScale;
    const float inverse[3] = {inverseScaleFactor(parent.scale.x, q), inverseScaleFactor(parent.scale.y, q),
                              inverseScaleFactor(parent.scale.z, q)};
    const float moved[3] = {position.x + offset.x, position.y + offset.y, position.z + offset.z};
    zcore::Mat4 m;
    for (int i = 0; i < 3; ++i) {
        m.m[i * 5] = inverse[i];
        m.m[12 + i] = inverse[i] * moved[i];
    }

    if (rotation.x == 0.0f && rotation.y == 0.0f && rotation.z != 0.0f) {
        // Turned about Z only, the common case of a flat layout.
        zp_transformation_detail::translateColumns(m, anchor.x, anchor.y, anchor.z);
        zp_transformation_detail::rotateColumnsZ(m, rotation.z * kDegreesToRadians);
        zp_transformation_detail::translateColumns(m, -anchor.x, -anchor.y, -anchor.z);
    } else if (rotation.x != 0.0f || rotation.y != 0.0f || rotation.z != 0.0f) {
        m.translate(anchor);
        if (rotation.x != 0.0f)
            m.rotateX(rotation.x * kDegreesToRadians);
        if (rotation.y != 0.0f)
            m.rotateY(rotation.y * kDegreesToRadians);
        if (rotation.z != 0.0f)
            m.rotateZ(rotation.z * kDegreesToRadians);
        m.translate(-anchor.x, -anchor.y, -anchor.z);
    }

    zp_transformation_detail::scaleColumns(m, scale.x * ppmScale, scale.y * ppmScale, scale.z * ppmScale);
    zcore::Mat4::multiply(parent.worldMatrix, m, &worldMatrix);
    last->written = worldMatrix;
    return worldMatrix;
}

ZPTransformation::ZPTransformation(const ZPTransformation& other)
    : ppmScale(other.ppmScale), combinedRotationZ(other.combinedRotationZ), position(other.position),
      offset(other.offset), scale(other.scale), rotation(other.rotation), anchor(other.anchor),
      spareMatrix(other.spareMatrix), worldMatrix(other.worldMatrix)
{
}

ZPTransformation& ZPTransformation::operator=(const ZPTransformation& other)
{
    if (this != &other)
        *this = ZPTransformation(other);
    return *this;
}

ZPTransformation::~ZPTransformation() = default;

zcore::Vec3 ZPTransformation::getRawPosition() const
{
    return zcore::Vec3(worldMatrix.m[12], worldMatrix.m[13], worldMatrix.m[14]);
}

std::string ZPTransformation::toString() const
{
    return vectorText("px", "py", "pz", position) + ",\n" + vectorText("sx", "sy", "sz", scale) + ",\n" +
           vectorText("rx", "ry", "rz", rotation) + ",\n" + vectorText("ax", "ay", "az", anchor) + ",\n" +
           vectorText("ox", "oy", "oz", offset);
}

nlohmann::json ZPTransformation::toJSON() const
{
    return nlohmann::json{{"Position", vectorJSON(position)},
                          {"Scale", vectorJSON(scale)},
                          {"Rotation", vectorJSON(rotation)},
                          {"Anchor", vectorJSON(anchor)},
                          {"Offset", vectorJSON(offset)}};
}
