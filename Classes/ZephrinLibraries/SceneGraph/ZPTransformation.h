#pragma once

#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "Foundation/Core/Mat4.h"
#include "Foundation/Core/Vec3.h"

// A node's placement and the world matrix computed from it. A node inherits its ancestors'
// translations and rotations but never their scale: each matrix starts by dividing out the
// parent's own scale. A value type: copies carry both matrices and combinedRotationZ.
class ZPTransformation {
public:
    // Applied to all three components of the node's own scale; 1 / pixels per millimetre.
    float ppmScale = 1.0f;
    // Written by the matrix computation: own rotation z + the parent's own rotation z.
    float combinedRotationZ = 0.0f;
    zcore::Vec3 position{0.0f, 0.0f, 0.0f};
    // Added to position.
    zcore::Vec3 offset{0.0f, 0.0f, 0.0f};
    zcore::Vec3 scale{1.0f, 1.0f, 1.0f};
    // Degrees about X, Y and Z.
    zcore::Vec3 rotation{0.0f, 0.0f, 0.0f};
    // Pivot of the rotation, relative to position + offset, in the parent's unscaled units.
    zcore::Vec3 anchor{0.0f, 0.0f, 0.0f};
    // Kept and copied; the computation never touches it.
    zcore::Mat4 spareMatrix;
    // Result of the last computation (column-major, column vectors).
    zcore::Mat4 worldMatrix;

    // Degrees to radians as the layouts were tuned with (just under pi / 180 as a float).
    static constexpr float kDegreesToRadians = 0.017453289f;

    ZPTransformation() = default;
    // Copies carry the values and both matrices, not the kept computation.
    ZPTransformation(const ZPTransformation& other);
    ZPTransformation& operator=(const ZPTransformation& other);
    ZPTransformation(ZPTransformation&&) noexcept = default;
    ZPTransformation& operator=(ZPTransformation&&) noexcept = default;
    ~ZPTransformation();

    // Recomputes worldMatrix and combinedRotationZ against the parent's record (only read)
    // and returns a copy of the new worldMatrix. Only the first call allocates (the record of
    // what was computed); later ones allocate nothing.
    zcore::Mat4 calculateMatrixWithParentTransformation(ZPTransformation& parent);

    // Where the node's origin lies in world space after the last computation.
    zcore::Vec3 getRawPosition() const;

    // Five lines: position, scale, rotation, anchor, offset, six digits after the point.
    std::string toString() const;
    // {"Position", "Scale", "Rotation", "Anchor", "Offset"}, each {"X", "Y", "Z"}.
    nlohmann::json toJSON() const;

private:
    // What the last computation read and wrote. Every tree walk computes every matrix again,
    // mostly from the same values: the same bits in give the same bits out, so the product is
    // skipped. The result is kept too, so a matrix written from outside is computed again.
    // Kept apart from the record: inside it, a node would outgrow the allocator's small sizes.
    static constexpr int kReadValues = 20;
    struct LastComputation {
        float read[kReadValues];
        zcore::Mat4 parentWorld;
        zcore::Mat4 written;
    };
    std::unique_ptr<LastComputation> last;
};
