/*
 * Holds a 4x4 transform as sixteen floats and offers the operations on it, with the arithmetic
 * passed to the MathUtil kernels on the raw array. Most operations come in pairs: one changes the
 * matrix in place, the other writes to dst or returns a new matrix. The in-place translate, scale
 * and rotate forms simply pass this as dst, which works because the product is finished before dst
 * is written. Chained calls therefore act on a vector in reverse: translate followed by rotate
 * rotates it first.
 */
#pragma once

#include "Foundation/Core/MathUtil.h"
#include "Foundation/Core/Vec3.h"
#include "Foundation/Core/Vec4.h"

namespace zcore {

// A forward declaration is enough, since only references and pointers to the type appear here;
// code that uses its members has to include its header.
class Quaternion;

// 4x4 transform for column vectors, stored column-major: row r, column c is m[4 * c + r], the
// translation sits in m[12], m[13], m[14]. The incremental operations post-multiply (this = this x X).
class Mat4 {
public:
    // Public and contiguous, so the kernels and other code can work on it directly; no other state
    // depends on it.
    float m[16];

    // Only declared here, because a constexpr object of this type cannot be defined until the
    // class is complete.
    static const Mat4 IDENTITY;
    static const Mat4 ZERO;

    constexpr Mat4() : m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1} {}
    // Arguments in row-major reading order (m11, m12, m13, m14 is the first row); stored transposed.
    constexpr Mat4(float m11, float m12, float m13, float m14, float m21, float m22, float m23, float m24,
                   float m31, float m32, float m33, float m34, float m41, float m42, float m43, float m44)
        : m{m11, m21, m31, m41, m12, m22, m32, m42, m13, m23, m33, m43, m14, m24, m34, m44}
    {
    }
    // 16 floats already in column-major order.
    explicit Mat4(const float* mat) { set(mat); }
    constexpr Mat4(const Mat4&) = default;
    constexpr Mat4& operator=(const Mat4&) = default;
    ~Mat4() = default;

    // Takes row-major reading order like the sixteen-float constructor, so a translation goes into
    // m14, m24 and m34.
    void set(float m11, float m12, float m13, float m14, float m21, float m22, float m23, float m24, float m31,
             float m32, float m33, float m34, float m41, float m42, float m43, float m44);
    // Takes column-major order, the opposite of the overload above, so a translation is read from
    // mat[12] to mat[14].
    void set(const float* mat);
    void set(const Mat4& mat) { *this = mat; }
    void setIdentity() { *this = IDENTITY; }
    void setZero() { *this = ZERO; }
    // Byte-for-byte comparison with IDENTITY: an element of -0 makes it false.
    bool isIdentity() const;

    static void createTranslation(const Vec3& translation, Mat4* dst);
    static void createTranslation(float x, float y, float z, Mat4* dst);
    static void createScale(const Vec3& scale, Mat4* dst);
    static void createScale(float x, float y, float z, Mat4* dst);
    static void createRotationX(float angle, Mat4* dst);
    static void createRotationY(float angle, Mat4* dst);
    static void createRotationZ(float angle, Mat4* dst);
    // The axis need not be of unit length, but it needs a direction. Positive angles turn
    // counterclockwise when the axis points at the viewer.
    static void createRotation(const Vec3& axis, float angle, Mat4* dst);
    static void createRotation(const Quaternion& q, Mat4* dst);
    // The result maps world space to view space; it is not the placement of the camera in the
    // world, which would be its inverse.
    static void createLookAt(const Vec3& eye, const Vec3& target, const Vec3& up, Mat4* dst);
    static void createLookAt(float eyeX, float eyeY, float eyeZ, float targetX, float targetY, float targetZ,
                             float upX, float upY, float upZ, Mat4* dst);
    // Field of view in degrees, vertical. dst stays untouched when the tangent is undefined (0, 180 ...).
    static void createPerspective(float fieldOfView, float aspectRatio, float zNear, float zFar, Mat4* dst);
    // A volume centred on the view axis, so the x and y offsets are zero.
    static void createOrthographic(float width, float height, float zNear, float zFar, Mat4* dst);
    static void createOrthographicOffCenter(float left, float right, float bottom, float top, float zNear,
                                            float zFar, Mat4* dst);
    static void createBillboard(const Vec3& objectPosition, const Vec3& cameraPosition, const Vec3& cameraUpVector,
                                Mat4* dst);
    // The forward vector serves only as a fallback for a camera that is practically at the
    // object's position.
    static void createBillboard(const Vec3& objectPosition, const Vec3& cameraPosition, const Vec3& cameraUpVector,
                                const Vec3& cameraForwardVector, Mat4* dst);

    // mat goes on the right, so it acts on a vector before the transform already held. mat may be
    // this matrix itself.
    void multiply(const Mat4& mat) { MathUtil::multiplyMatrix(m, mat.m, m); }
    static void multiply(const Mat4& m1, const Mat4& m2, Mat4* dst) { MathUtil::multiplyMatrix(m1.m, m2.m, dst->m); }
    // Multiplies all sixteen elements, m[15] included, unlike scale(), which post-multiplies by a
    // scaling transform and leaves the fourth column alone.
    void multiply(float scalar) { MathUtil::multiplyMatrix(m, scalar, m); }
    void multiply(float scalar, Mat4* dst) const { MathUtil::multiplyMatrix(m, scalar, dst->m); }
    static void multiply(const Mat4& mat, float scalar, Mat4* dst) { MathUtil::multiplyMatrix(mat.m, scalar, dst->m); }

    // Adds the number to every element, not just to the diagonal or the translation.
    void add(float scalar) { MathUtil::addMatrix(m, scalar, m); }
    void add(float scalar, Mat4* dst) const { MathUtil::addMatrix(m, scalar, dst->m); }
    void add(const Mat4& mat) { MathUtil::addMatrix(m, mat.m, m); }
    static void add(const Mat4& m1, const Mat4& m2, Mat4* dst) { MathUtil::addMatrix(m1.m, m2.m, dst->m); }
    void subtract(const Mat4& mat) { MathUtil::subtractMatrix(m, mat.m, m); }
    static void subtract(const Mat4& m1, const Mat4& m2, Mat4* dst) { MathUtil::subtractMatrix(m1.m, m2.m, dst->m); }

    // Flips the sign of all sixteen elements. This is not the inverse transform.
    void negate() { MathUtil::negateMatrix(m, m); }
    Mat4 getNegated() const
    {
        Mat4 r;
        MathUtil::negateMatrix(m, r.m);
        return r;
    }
    // For a pure rotation the transpose equals the inverse and is cheaper; with scale or
    // translation it does not.
    void transpose() { MathUtil::transposeMatrix(m, m); }
    Mat4 getTransposed() const
    {
        Mat4 r;
        MathUtil::transposeMatrix(m, r.m);
        return r;
    }

    void translate(float x, float y, float z) { translate(x, y, z, this); }
    void translate(float x, float y, float z, Mat4* dst) const;
    void translate(const Vec3& t) { translate(t.x, t.y, t.z, this); }
    void translate(const Vec3& t, Mat4* dst) const { translate(t.x, t.y, t.z, dst); }

    // Uniform scale of the x, y and z axes; the translation stays unchanged.
    void scale(float value) { scale(value, value, value, this); }
    void scale(float value, Mat4* dst) const { scale(value, value, value, dst); }
    void scale(float xScale, float yScale, float zScale) { scale(xScale, yScale, zScale, this); }
    void scale(float xScale, float yScale, float zScale, Mat4* dst) const;
    void scale(const Vec3& s) { scale(s.x, s.y, s.z, this); }
    void scale(const Vec3& s, Mat4* dst) const { scale(s.x, s.y, s.z, dst); }

    void rotateX(float angle) { rotateX(angle, this); }
    void rotateX(float angle, Mat4* dst) const;
    void rotateY(float angle) { rotateY(angle, this); }
    void rotateY(float angle, Mat4* dst) const;
    void rotateZ(float angle) { rotateZ(angle, this); }
    void rotateZ(float angle, Mat4* dst) const;
    void rotate(const Vec3& axis, float angle) { rotate(axis, angle, this); }
    void rotate(const Vec3& axis, float angle, Mat4* dst) const;
    // q is expected to be of unit length, because createRotation does not normalise it.
    void rotate(const Quaternion& q) { rotate(q, this); }
    void rotate(const Quaternion& q, Mat4* dst) const;

    // False, and the matrix unchanged, when |determinant| <= 2e-37.
    bool inverse();
    // An inverted copy, or an unchanged copy when the matrix is singular.
    Mat4 getInversed() const
    {
        Mat4 r(*this);
        // The result is dropped here, so a caller who must tell a singular matrix from an inverted
        // one should call inverse() on a copy.
        r.inverse();
        return r;
    }
    float determinant() const;

    // Each query writes nothing through a null pointer.
    void getTranslation(Vec3* translation) const;
    // Gives the lengths of the first three columns, with z negative for a mirrored matrix. A
    // mirror in x is thus reported as a negative z scale.
    void getScale(Vec3* scale) const;
    // True for a null rotation as well, since nothing was asked for. Scale is divided out before
    // the quaternion is formed.
    bool getRotation(Quaternion* rotation) const;
    // False, with the rotation not written, when a scale axis is (near) zero.
    bool decompose(Vec3* scale, Quaternion* rotation, Vec3* translation) const;

    // The direction getters read the first three columns, that is, where the local axes end up.
    // They are not normalised: under a uniform scale of 2 each has length 2.
    void getRightVector(Vec3* dst) const { dst->set(m[0], m[1], m[2]); }
    void getLeftVector(Vec3* dst) const { dst->set(-m[0], -m[1], -m[2]); }
    void getUpVector(Vec3* dst) const { dst->set(m[4], m[5], m[6]); }
    void getDownVector(Vec3* dst) const { dst->set(-m[4], -m[5], -m[6]); }
    // Local +z counts as back and -z as forward, matching the view direction of createLookAt.
    void getBackVector(Vec3* dst) const { dst->set(m[8], m[9], m[10]); }
    void getForwardVector(Vec3* dst) const { dst->set(-m[8], -m[9], -m[10]); }
    Vec3 getRightVector() const { return Vec3(m[0], m[1], m[2]); }
    Vec3 getLeftVector() const { return Vec3(-m[0], -m[1], -m[2]); }
    Vec3 getUpVector() const { return Vec3(m[4], m[5], m[6]); }
    Vec3 getDownVector() const { return Vec3(-m[4], -m[5], -m[6]); }
    Vec3 getBackVector() const { return Vec3(m[8], m[9], m[10]); }
    Vec3 getForwardVector() const { return Vec3(-m[8], -m[9], -m[10]); }

    // No perspective division anywhere. Source and destination may be the same object.
    // The first three components of M x (x, y, z, w).
    void transformVector(float x, float y, float z, float w, Vec3* dst) const
    {
        // The kernel writes three consecutive floats from &dst->x, so x, y and z of Vec3 have to
        // lie next to each other in that order. The inputs are passed by value, which is what lets
        // dst be the source.
        MathUtil::transformVec4(m, x, y, z, w, &dst->x);
    }
    // With w = 1: these transform points, so the translation applies.
    void transformVector(Vec3* vector) const { transformVector(vector->x, vector->y, vector->z, 1.0f, vector); }
    void transformVector(const Vec3& vector, Vec3* dst) const
    {
        transformVector(vector.x, vector.y, vector.z, 1.0f, dst);
    }
    // The full product M x v.
    void transformVector(Vec4* vector) const { MathUtil::transformVec4(m, &vector->x, &vector->x); }
    // Reads and writes four floats from &x, so the components of Vec4 must be contiguous too. Here
    // w is taken from the vector, so w = 0 leaves the translation out.
    void transformVector(const Vec4& vector, Vec4* dst) const { MathUtil::transformVec4(m, &vector.x, &dst->x); }

    // In a * b the right-hand matrix acts first, so (a * b) * v equals a * (b * v) apart from
    // rounding.
    Mat4 operator*(const Mat4& mat) const
    {
        Mat4 r;
        MathUtil::multiplyMatrix(m, mat.m, r.m);
        return r;
    }
    Mat4& operator*=(const Mat4& mat)
    {
        multiply(mat);
        return *this;
    }
    // Element-wise like multiply(float), so m[15] is scaled as well.
    Mat4 operator*(float scalar) const
    {
        Mat4 r;
        MathUtil::multiplyMatrix(m, scalar, r.m);
        return r;
    }
    Mat4 operator+(const Mat4& mat) const
    {
        Mat4 r;
        MathUtil::addMatrix(m, mat.m, r.m);
        return r;
    }
    Mat4 operator-(const Mat4& mat) const
    {
        Mat4 r;
        MathUtil::subtractMatrix(m, mat.m, r.m);
        return r;
    }
    Mat4 operator-() const { return getNegated(); }
    Vec4 operator*(const Vec4& v) const
    {
        Vec4 r;
        MathUtil::transformVec4(m, &v.x, &r.x);
        return r;
    }

private:
    static void createBillboardHelper(const Vec3& objectPosition, const Vec3& cameraPosition,
                                      const Vec3& cameraUpVector, const Vec3* cameraForwardVector, Mat4* dst);
};

// The empty braces call the default constructor, which yields the identity. Both constants are
// constant-initialised, so static initialisers elsewhere can already use them.
inline constexpr Mat4 Mat4::IDENTITY{};
inline constexpr Mat4 Mat4::ZERO{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

} // namespace zcore
