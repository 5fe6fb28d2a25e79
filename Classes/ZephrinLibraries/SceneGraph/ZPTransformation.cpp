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

// One matrix column in a register. The matrix is built in registers and written once: built
// element by element in memory and read back a column at a time, every step stalled on its
// own stores. The operations are the element-wise ones of the full products, in their order,
// so the values are the same.
typedef float Column __attribute__((vector_size(16)));

inline Column loadColumn(const zcore::Mat4& m, int c)
{
    Column v;
    std::memcpy(&v, &m.m[c * 4], sizeof(v));
    return v;
}

inline void storeColumn(zcore::Mat4& m, int c, Column v)
{
    std::memcpy(&m.m[c * 4], &v, sizeof(v));
}

// m times a translation: only the last column changes, summed in the full product's order.
inline void translateColumns(Column (&m)[4], float x, float y, float z)
{
    m[3] = m[0] * x + m[1] * y + m[2] * z + m[3];
}

// m times a rotation about Z whose cosine and sine are those of Mat4::createRotationZ.
inline void rotateColumnsZ(Column (&m)[4], float angle)
{
    zcore::Mat4 rotation;
    zcore::Mat4::createRotationZ(angle, &rotation);
    const float c = rotation.m[0];
    const float s = rotation.m[1];
    const Column x = m[0];
    const Column y = m[1];
    m[0] = x * c + y * s;
    m[1] = x * rotation.m[4] + y * c;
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
    using zp_transformation_detail::Column;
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
    Column m[4] = {{inverse[0], 0.0f, 0.0f, 0.0f},
                   {0.0f, inverse[1], 0.0f, 0.0f},
                   {0.0f, 0.0f, inverse[2], 0.0f},
                   {inverse[0] * moved[0], inverse[1] * moved[1], inverse[2] * moved[2], 1.0f}};

    if (rotation.x == 0.0f && rotation.y == 0.0f && rotation.z != 0.0f) {
        // Turned about Z only, the common case of a flat layout.
        zp_transformation_detail::translateColumns(m, anchor.x, anchor.y, anchor.z);
        zp_transformation_detail::rotateColumnsZ(m, rotation.z * kDegreesToRadians);
        zp_transformation_detail::translateColumns(m, -anchor.x, -anchor.y, -anchor.z);
    } else if (rotation.x != 0.0f || rotation.y != 0.0f || rotation.z != 0.0f) {
        zcore::Mat4 full;
        for (int c = 0; c < 4; ++c)
            zp_transformation_detail::storeColumn(full, c, m[c]);
        full.translate(anchor);
        if (rotation.x != 0.0f)
            full.rotateX(rotation.x * kDegreesToRadians);
        if (rotation.y != 0.0f)
            full.rotateY(rotation.y * kDegreesToRadians);
        if (rotation.z != 0.0f)
            full.rotateZ(rotation.z * kDegreesToRadians);
        full.translate(-anchor.x, -anchor.y, -anchor.z);
        for (int c = 0; c < 4; ++c)
            m[c] = zp_transformation_detail::loadColumn(full, c);
    }

    // Scaling multiplies the first three columns; the full product would add only zero terms.
    m[0] *= scale.x * ppmScale;
    m[1] *= scale.y * ppmScale;
    m[2] *= scale.z * ppmScale;

    // The parent's world matrix times m, column by column, summed as Mat4::multiply sums.
    const Column w0 = zp_transformation_detail::loadColumn(parent.worldMatrix, 0);
    const Column w1 = zp_transformation_detail::loadColumn(parent.worldMatrix, 1);
    const Column w2 = zp_transformation_detail::loadColumn(parent.worldMatrix, 2);
    const Column w3 = zp_transformation_detail::loadColumn(parent.worldMatrix, 3);
    const auto times = [&](Column v) { return w0 * v[0] + w1 * v[1] + w2 * v[2] + w3 * v[3]; };
    const Column p0 = times(m[0]);
    const Column p1 = times(m[1]);
    const Column p2 = times(m[2]);
    const Column p3 = times(m[3]);
    zp_transformation_detail::storeColumn(worldMatrix, 0, p0);
    zp_transformation_detail::storeColumn(worldMatrix, 1, p1);
    zp_transformation_detail::storeColumn(worldMatrix, 2, p2);
    zp_transformation_detail::storeColumn(worldMatrix, 3, p3);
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
