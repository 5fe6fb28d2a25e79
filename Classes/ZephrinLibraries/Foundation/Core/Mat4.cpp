/*
 * Builds, combines and takes apart 4x4 transforms. The create functions write through dst, while
 * translate, scale and the rotate functions build such a matrix in a local and pass it to multiply
 * on the right, so the new transform acts on a vector before the existing one. Billboards reuse
 * the look-at code, getScale and getRotation are narrow calls into decompose, and determinant and
 * inverse share one set of 2x2 minors. Angles are in radians except the field of view of
 * createPerspective.
 */
#include "Foundation/Core/Mat4.h"

#include <cmath>
#include <cstring>

#include "Foundation/Core/Quaternion.h"

namespace zcore {

void Mat4::set(float m11, float m12, float m13, float m14, float m21, float m22, float m23, float m24, float m31,
               float m32, float m33, float m34, float m41, float m42, float m43, float m44)
{
    *this = Mat4(m11, m12, m13, m14, m21, m22, m23, m24, m31, m32, m33, m34, m41, m42, m43, m44);
}

void Mat4::set(const float* mat)
{
    // mat has to supply sixteen floats in column-major order and must not overlap m, because
    // memcpy does not allow overlapping ranges.
    std::memcpy(m, mat, sizeof(m));
}

bool Mat4::isIdentity() const
{
    return std::memcmp(m, IDENTITY.m, sizeof(m)) == 0;
}

void Mat4::createTranslation(const Vec3& translation, Mat4* dst)
{
    createTranslation(translation.x, translation.y, translation.z, dst);
}

void Mat4::createTranslation(float x, float y, float z, Mat4* dst)
{
    *dst = IDENTITY;
    // The fourth column is multiplied by w, so a point with w = 1 is moved and a direction with w
    // = 0 is not.
    dst->m[12] = x;
    dst->m[13] = y;
    dst->m[14] = z;
}

void Mat4::createScale(const Vec3& scale, Mat4* dst)
{
    createScale(scale.x, scale.y, scale.z, dst);
}

void Mat4::createScale(float x, float y, float z, Mat4* dst)
{
    *dst = IDENTITY;
    dst->m[0] = x;
    dst->m[5] = y;
    dst->m[10] = z;
}

// A positive angle turns +y towards +z: at a quarter turn c = 0 and s = 1, so the second column
// becomes (0, 0, 1).
void Mat4::createRotationX(float angle, Mat4* dst)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    *dst = IDENTITY;
    dst->m[5] = c;
    dst->m[6] = s;
    dst->m[9] = -s;
    dst->m[10] = c;
}

void Mat4::createRotationY(float angle, Mat4* dst)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    *dst = IDENTITY;
    dst->m[0] = c;
    // The minus sign sits below the diagonal here, unlike in the X and Z versions, because a
    // positive turn about y carries +z towards +x.
    dst->m[2] = -s;
    dst->m[8] = s;
    dst->m[10] = c;
}

void Mat4::createRotationZ(float angle, Mat4* dst)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    *dst = IDENTITY;
    dst->m[0] = c;
    dst->m[1] = s;
    dst->m[4] = -s;
    dst->m[5] = c;
}

// Axis-angle (Rodrigues) form: c on the diagonal, t times the products of the axis components, and
// s times the cross-product terms. It describes a pure rotation only for a unit axis, hence the
// normalisation first.
void Mat4::createRotation(const Vec3& axis, float angle, Mat4* dst)
{
    float x = axis.x;
    float y = axis.y;
    float z = axis.z;

    // A near-zero axis is used as it is rather than blown up.
    float n = x * x + y * y + z * z;
    // A squared length of exactly 1 skips the square root and the divisions. Otherwise an axis of
    // (0, 0, 2) gives n = 4, then 2, and becomes (0, 0, 1).
    if (n != 1.0f) {
        n = std::sqrt(n);
        if (n > kMathSmall) {
            x /= n;
            y /= n;
            z /= n;
        }
    }

    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const float t = 1.0f - c;
    const float tx = t * x;
    const float ty = t * y;
    const float tz = t * z;
    const float txy = tx * y;
    const float txz = tx * z;
    const float tyz = ty * z;
    const float sx = s * x;
    const float sy = s * y;
    const float sz = s * z;

    float* m = dst->m;
    // For the axis (0, 0, 1) and a quarter turn, c = 0, s = 1 and t = 1, so m[0] = 0, m[1] = 1,
    // m[4] = -1 and m[10] = 1: +x goes to +y, as in createRotationZ.
    m[0] = c + tx * x;
    m[1] = txy + sz;
    m[2] = txz - sy;
    m[3] = 0.0f;
    m[4] = txy - sz;
    m[5] = c + ty * y;
    m[6] = tyz + sx;
    m[7] = 0.0f;
    m[8] = txz + sy;
    m[9] = tyz - sx;
    m[10] = c + tz * z;
    m[11] = 0.0f;
    m[12] = 0.0f;
    m[13] = 0.0f;
    m[14] = 0.0f;
    m[15] = 1.0f;
}

// Expands q into a matrix without normalising it, so q has to be of unit length for the result to
// be a pure rotation.
void Mat4::createRotation(const Quaternion& q, Mat4* dst)
{
    const float x2 = q.x + q.x;
    const float y2 = q.y + q.y;
    const float z2 = q.z + q.z;
    const float xx2 = q.x * x2;
    const float yy2 = q.y * y2;
    const float zz2 = q.z * z2;
    const float xy2 = q.x * y2;
    const float xz2 = q.x * z2;
    const float yz2 = q.y * z2;
    const float wx2 = q.w * x2;
    const float wy2 = q.w * y2;
    const float wz2 = q.w * z2;

    float* m = dst->m;
    // A quarter turn about z has z = w = 0.7071, so zz2 and wz2 are both about 1, which gives m[0]
    // = 0, m[1] = 1 and m[4] = -1.
    m[0] = 1.0f - yy2 - zz2;
    m[1] = xy2 + wz2;
    m[2] = xz2 - wy2;
    m[3] = 0.0f;
    m[4] = xy2 - wz2;
    m[5] = 1.0f - xx2 - zz2;
    m[6] = yz2 + wx2;
    m[7] = 0.0f;
    m[8] = xz2 + wy2;
    m[9] = yz2 - wx2;
    m[10] = 1.0f - xx2 - yy2;
    m[11] = 0.0f;
    m[12] = 0.0f;
    m[13] = 0.0f;
    m[14] = 0.0f;
    m[15] = 1.0f;
}

void Mat4::createLookAt(const Vec3& eye, const Vec3& target, const Vec3& up, Mat4* dst)
{
    createLookAt(eye.x, eye.y, eye.z, target.x, target.y, target.z, up.x, up.y, up.z, dst);
}

// Builds a world-to-view matrix. up must not be parallel to the line from eye to target, and eye
// must differ from target, since otherwise a cross product or the z axis is zero and no full set
// of axes exists.
void Mat4::createLookAt(float eyeX, float eyeY, float eyeZ, float targetX, float targetY, float targetZ, float upX,
                        float upY, float upZ, Mat4* dst)
{
    const Vec3 eye(eyeX, eyeY, eyeZ);
    Vec3 up(upX, upY, upZ);
    up.normalize();

    // The z axis points from the target back to the eye, so the view looks along -z.
    Vec3 zaxis(eyeX - targetX, eyeY - targetY, eyeZ - targetZ);
    zaxis.normalize();

    Vec3 xaxis;
    Vec3::cross(up, zaxis, &xaxis);
    xaxis.normalize();

    // up need not be perpendicular to the view direction: the final y axis is recomputed from the
    // other two, which makes all three mutually perpendicular.
    Vec3 yaxis;
    Vec3::cross(zaxis, xaxis, &yaxis);
    yaxis.normalize();

    float* m = dst->m;
    // The axes go into the rows, not the columns. That is the transpose, and so the inverse, of
    // the camera's own rotation.
    m[0] = xaxis.x;
    m[1] = yaxis.x;
    m[2] = zaxis.x;
    m[3] = 0.0f;
    m[4] = xaxis.y;
    m[5] = yaxis.y;
    m[6] = zaxis.y;
    m[7] = 0.0f;
    m[8] = xaxis.z;
    m[9] = yaxis.z;
    m[10] = zaxis.z;
    m[11] = 0.0f;
    // The eye is moved to the origin after the rotation, so its offset is measured along the new
    // axes. With the eye at (0, 0, 5) looking at the origin, m[14] = -5 and the origin lands at z
    // = -5.
    m[12] = -Vec3::dot(xaxis, eye);
    m[13] = -Vec3::dot(yaxis, eye);
    m[14] = -Vec3::dot(zaxis, eye);
    m[15] = 1.0f;
}

void Mat4::createPerspective(float fieldOfView, float aspectRatio, float zNear, float zFar, Mat4* dst)
{
    // Converts degrees to radians and halves the angle, because the tangent is taken from the view
    // axis to the edge of the field.
    const float theta = fieldOfView * 0.017453292f * 0.5f;
    // The tangent is undefined at multiples of pi/2: keep whatever dst held.
    if (std::fabs(std::fmod(theta, kMathPiOver2)) < kMathSmall)
        return;

    const float f = 1.0f / std::tan(theta);
    // zNear and zFar must differ, or this divides by zero.
    const float fn = 1.0f / (zFar - zNear);

    *dst = ZERO;
    // Only x is divided by aspectRatio, which is therefore width over height.
    dst->m[0] = f / aspectRatio;
    dst->m[5] = f;
    // Together with m[14] this maps depth to -1 at zNear and 1 at zFar after the division by w.
    // With 1 and 3, m[10] = -2 and m[14] = -3: z = -1 gives -1 / 1, and z = -3 gives 3 / 3.
    dst->m[10] = -(zNear + zFar) * fn;
    // Puts -z into w, so the later division by w shrinks things with distance in front of the
    // camera.
    dst->m[11] = -1.0f;
    dst->m[14] = -2.0f * zFar * zNear * fn;
}

void Mat4::createOrthographic(float width, float height, float zNear, float zFar, Mat4* dst)
{
    const float halfWidth = width / 2.0f;
    const float halfHeight = height / 2.0f;
    createOrthographicOffCenter(-halfWidth, halfWidth, -halfHeight, halfHeight, zNear, zFar, dst);
}

// Maps the box linearly to -1..1 on each axis, with zNear and zFar as distances along -z. Opposite
// bounds must differ, since their differences are divisors.
void Mat4::createOrthographicOffCenter(float left, float right, float bottom, float top, float zNear, float zFar,
                                       Mat4* dst)
{
    *dst = ZERO;
    dst->m[0] = 2.0f / (right - left);
    dst->m[5] = 2.0f / (top - bottom);
    dst->m[10] = 2.0f / (zNear - zFar);
    // Shifts the centre of the range to 0. For left = 0 and right = 800, m[0] = 0.0025 and m[12] =
    // -1, so x = 0 gives -1 and x = 800 gives 1.
    dst->m[12] = (left + right) / (left - right);
    dst->m[13] = (bottom + top) / (bottom - top);
    dst->m[14] = (zNear + zFar) / (zNear - zFar);
    dst->m[15] = 1.0f;
}

void Mat4::createBillboard(const Vec3& objectPosition, const Vec3& cameraPosition, const Vec3& cameraUpVector,
                           Mat4* dst)
{
    createBillboardHelper(objectPosition, cameraPosition, cameraUpVector, nullptr, dst);
}

void Mat4::createBillboard(const Vec3& objectPosition, const Vec3& cameraPosition, const Vec3& cameraUpVector,
                           const Vec3& cameraForwardVector, Mat4* dst)
{
    createBillboardHelper(objectPosition, cameraPosition, cameraUpVector, &cameraForwardVector, dst);
}

// Shared by both overloads; a null forward vector means that no fallback direction exists. The
// result places the object at objectPosition with its local -z axis pointing at the camera.
void Mat4::createBillboardHelper(const Vec3& objectPosition, const Vec3& cameraPosition,
                                 const Vec3& cameraUpVector, const Vec3* cameraForwardVector, Mat4* dst)
{
    const Vec3 delta(objectPosition, cameraPosition);
    // The squared length is compared, so the camera counts as separate only beyond a distance of
    // about 0.001.
    const bool isSufficientDelta = delta.lengthSquared() > kMathSmall;

    // The position is filled in before the early return, so that case still yields a plain
    // translation.
    dst->setIdentity();
    dst->m[12] = objectPosition.x;
    dst->m[13] = objectPosition.y;
    dst->m[14] = objectPosition.z;

    // Without a forward vector, a camera sitting on the object gives no direction to face.
    if (cameraForwardVector == nullptr && !isSufficientDelta)
        return;

    // The camera position wins whenever it is far enough away. In the fallback the target lies one
    // forward vector behind the object, which makes the z axis equal to the normalised forward
    // vector.
    const Vec3 target = isSufficientDelta ? cameraPosition : objectPosition - *cameraForwardVector;
    Mat4 lookAt;
    createLookAt(objectPosition, target, cameraUpVector, &lookAt);
    // Copies the 3x3 part transposed: the look-at matrix turns world into view, while a billboard
    // needs the opposite rotation. Its translation column is left out because the position is
    // already set.
    dst->m[0] = lookAt.m[0];
    dst->m[1] = lookAt.m[4];
    dst->m[2] = lookAt.m[8];
    dst->m[4] = lookAt.m[1];
    dst->m[5] = lookAt.m[5];
    dst->m[6] = lookAt.m[9];
    dst->m[8] = lookAt.m[2];
    dst->m[9] = lookAt.m[6];
    dst->m[10] = lookAt.m[10];
}

// The offset is measured in the space of this matrix: on a uniform scale by 2, translating x by 3
// adds 6 to m[12]. The local t keeps the inputs intact when dst is this.
void Mat4::translate(float x, float y, float z, Mat4* dst) const
{
    Mat4 t;
    createTranslation(x, y, z, &t);
    multiply(*this, t, dst);
}

void Mat4::scale(float xScale, float yScale, float zScale, Mat4* dst) const
{
    Mat4 s;
    createScale(xScale, yScale, zScale, &s);
    // Multiplying on the right scales the first three columns and leaves the translation column as
    // it was.
    multiply(*this, s, dst);
}

void Mat4::rotateX(float angle, Mat4* dst) const
{
    Mat4 r;
    createRotationX(angle, &r);
    multiply(*this, r, dst);
}

void Mat4::rotateY(float angle, Mat4* dst) const
{
    Mat4 r;
    createRotationY(angle, &r);
    multiply(*this, r, dst);
}

void Mat4::rotateZ(float angle, Mat4* dst) const
{
    Mat4 r;
    createRotationZ(angle, &r);
    multiply(*this, r, dst);
}

void Mat4::rotate(const Vec3& axis, float angle, Mat4* dst) const
{
    Mat4 r;
    createRotation(axis, angle, &r);
    multiply(*this, r, dst);
}

void Mat4::rotate(const Quaternion& q, Mat4* dst) const
{
    Mat4 r;
    createRotation(q, &r);
    multiply(*this, r, dst);
}

namespace {

// The 2x2 minors of the upper (a) and lower (b) halves that both the determinant and the adjugate use.
struct Minors {
    // The digits 0 to 5 stand for the row pairs 01, 02, 03, 12, 13 and 23. The a values take them
    // from the first two columns, the b values from the last two.
    float a0, a1, a2, a3, a4, a5;
    float b0, b1, b2, b3, b4, b5;

    explicit Minors(const float* m)
        : a0(m[0] * m[5] - m[1] * m[4]),
          a1(m[0] * m[6] - m[2] * m[4]),
          a2(m[0] * m[7] - m[3] * m[4]),
          a3(m[1] * m[6] - m[2] * m[5]),
          a4(m[1] * m[7] - m[3] * m[5]),
          a5(m[2] * m[7] - m[3] * m[6]),
          b0(m[8] * m[13] - m[9] * m[12]),
          b1(m[8] * m[14] - m[10] * m[12]),
          b2(m[8] * m[15] - m[11] * m[12]),
          b3(m[9] * m[14] - m[10] * m[13]),
          b4(m[9] * m[15] - m[11] * m[13]),
          b5(m[10] * m[15] - m[11] * m[14])
    {
    }

    // Laplace expansion: each a is paired with the b of the two remaining rows, such as a0 (rows
    // 0, 1) with b5 (rows 2, 3), under alternating permutation signs.
    float determinant() const { return a0 * b5 - a1 * b4 + a2 * b3 + a3 * b2 - a4 * b1 + a5 * b0; }
};

} // namespace

float Mat4::determinant() const
{
    return Minors(m).determinant();
}

bool Mat4::inverse()
{
    const Minors k(m);
    const float det = k.determinant();
    // Above this floor 1 / det stays below about 5e36, which a float can still hold.
    if (std::fabs(det) <= kMathMatrixFloor)
        return false;

    // The adjugate is collected in a local because each entry reads elements of m that an in-place
    // write would already have replaced.
    float adj[16];
    adj[0] = m[5] * k.b5 - m[6] * k.b4 + m[7] * k.b3;
    adj[1] = -m[1] * k.b5 + m[2] * k.b4 - m[3] * k.b3;
    adj[2] = m[13] * k.a5 - m[14] * k.a4 + m[15] * k.a3;
    adj[3] = -m[9] * k.a5 + m[10] * k.a4 - m[11] * k.a3;

    adj[4] = -m[4] * k.b5 + m[6] * k.b2 - m[7] * k.b1;
    adj[5] = m[0] * k.b5 - m[2] * k.b2 + m[3] * k.b1;
    adj[6] = -m[12] * k.a5 + m[14] * k.a2 - m[15] * k.a1;
    adj[7] = m[8] * k.a5 - m[10] * k.a2 + m[11] * k.a1;

    adj[8] = m[4] * k.b4 - m[5] * k.b2 + m[7] * k.b0;
    adj[9] = -m[0] * k.b4 + m[1] * k.b2 - m[3] * k.b0;
    adj[10] = m[12] * k.a4 - m[13] * k.a2 + m[15] * k.a0;
    adj[11] = -m[8] * k.a4 + m[9] * k.a2 - m[11] * k.a0;

    adj[12] = -m[4] * k.b3 + m[5] * k.b1 - m[6] * k.b0;
    adj[13] = m[0] * k.b3 - m[1] * k.b1 + m[2] * k.b0;
    adj[14] = -m[12] * k.a3 + m[13] * k.a1 - m[14] * k.a0;
    adj[15] = m[8] * k.a3 - m[9] * k.a1 + m[10] * k.a0;

    // The inverse is the adjugate over the determinant. For a scale of (2, 4, 5) the determinant
    // is 40 and adj[0] = 4 * 5 = 20, so m[0] becomes 0.5.
    MathUtil::multiplyMatrix(adj, 1.0f / det, m);
    return true;
}

void Mat4::getTranslation(Vec3* translation) const
{
    if (translation)
        translation->set(m[12], m[13], m[14]);
}

void Mat4::getScale(Vec3* scale) const
{
    decompose(scale, nullptr, nullptr);
}

bool Mat4::getRotation(Quaternion* rotation) const
{
    return decompose(nullptr, rotation, nullptr);
}

// Splits the matrix into translation, column lengths and the rotation left after dividing those
// out. Shear is not separated. Translation and scale are written before the rotation is checked,
// so they are valid even when the result is false.
bool Mat4::decompose(Vec3* scale, Quaternion* rotation, Vec3* translation) const
{
    if (translation)
        translation->set(m[12], m[13], m[14]);
    if (scale == nullptr && rotation == nullptr)
        return true;

    Vec3 xaxis(m[0], m[1], m[2]);
    Vec3 yaxis(m[4], m[5], m[6]);
    Vec3 zaxis(m[8], m[9], m[10]);
    const float scaleX = xaxis.length();
    const float scaleY = yaxis.length();
    float scaleZ = zaxis.length();
    // A mirrored transform keeps a right-handed rotation and puts the flip into z.
    if (determinant() < 0.0f)
        scaleZ = -scaleZ;

    if (scale)
        scale->set(scaleX, scaleY, scaleZ);
    if (rotation == nullptr)
        return true;

    // Guards the divisions below; scaleZ may be negative, hence its absolute value.
    if (scaleX < kMathMatrixFloor || scaleY < kMathMatrixFloor || std::fabs(scaleZ) < kMathMatrixFloor)
        return false;

    xaxis /= scaleX;
    yaxis /= scaleY;
    // A negative scaleZ also reverses this axis, which makes the three axes right-handed. For
    // diag(-1, 1, 1) the scale is (1, 1, -1) and the axes become diag(-1, 1, -1), a half turn
    // about y.
    zaxis /= scaleZ;

    // For a rotation this equals 4 * w * w, so it nears zero for half turns, where dividing by w
    // would fail. The other branches then start from the largest diagonal element, whose
    // quaternion component is well away from zero.
    const float trace = xaxis.x + yaxis.y + zaxis.z + 1.0f;
    if (trace > kMathSmall) {
        const float s = 0.5f / std::sqrt(trace);
        rotation->w = 0.25f / s;
        rotation->x = (yaxis.z - zaxis.y) * s;
        rotation->y = (zaxis.x - xaxis.z) * s;
        rotation->z = (xaxis.y - yaxis.x) * s;
    } else if (xaxis.x > yaxis.y && xaxis.x > zaxis.z) {
        const float s = 0.5f / std::sqrt(1.0f + xaxis.x - yaxis.y - zaxis.z);
        rotation->w = (yaxis.z - zaxis.y) * s;
        rotation->x = 0.25f / s;
        rotation->y = (yaxis.x + xaxis.y) * s;
        rotation->z = (zaxis.x + xaxis.z) * s;
    } else if (yaxis.y > zaxis.z) {
        // The half turn diag(-1, 1, -1) lands here: the root is 2, s = 0.25, y = 1 and the other
        // components are 0.
        const float s = 0.5f / std::sqrt(1.0f + yaxis.y - xaxis.x - zaxis.z);
        rotation->w = (zaxis.x - xaxis.z) * s;
        rotation->x = (yaxis.x + xaxis.y) * s;
        rotation->y = 0.25f / s;
        rotation->z = (zaxis.y + yaxis.z) * s;
    } else {
        const float s = 0.5f / std::sqrt(1.0f + zaxis.z - xaxis.x - yaxis.y);
        rotation->w = (xaxis.y - yaxis.x) * s;
        rotation->x = (zaxis.x + xaxis.z) * s;
        rotation->y = (zaxis.y + yaxis.z) * s;
        rotation->z = 0.25f / s;
    }
    return true;
}

} // namespace zcore
