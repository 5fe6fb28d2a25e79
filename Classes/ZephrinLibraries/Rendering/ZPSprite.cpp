/*
 * Builds textured quads centred on the origin, with positions and texture coordinates in one
 * corner order so that the same indices fit both. The size is not stored but recovered from the
 * positions.
 */
#include "Rendering/ZPSprite.h"

#include <cmath>

std::shared_ptr<ZPSprite> ZPSprite::createWithRect(const std::string& resourceID, float width, float height,
                                                   const zcore::Rect& rect, const zcore::Size& textureSize)
{
    auto sprite = std::make_shared<ZPSprite>();
    sprite->resourceID = resourceID;
    sprite->setPositions(width, height);
    // A 128 x 32 rect at (64, 32) in a 256 x 128 texture gives u from 0.25 to 0.75 and v from 0.25
    // to 0.5; neither textureSize side may be zero.
    const float left = rect.origin.x / textureSize.width;
    const float right = (rect.origin.x + rect.size.width) / textureSize.width;
    const float top = rect.origin.y / textureSize.height;
    const float bottom = (rect.origin.y + rect.size.height) / textureSize.height;
    const float corners[4][2] = {{right, bottom}, {right, top}, {left, bottom}, {left, top}};
    for (int i = 0; i < 4; ++i) {
        sprite->textureCoordinates[i][0] = corners[i][0];
        sprite->textureCoordinates[i][1] = corners[i][1];
        sprite->textureCoordinates[i][2] = 1.0f;
    }
    return sprite;
}

std::shared_ptr<ZPSprite> ZPSprite::createWholeTexture(const std::string& resourceID, float width, float height)
{
    return createWithRect(resourceID, width, height, zcore::Rect(0.0f, 0.0f, 1.0f, 1.0f), zcore::Size(1.0f, 1.0f));
}

void ZPSprite::setPositions(float width, float height)
{
    const float halfWidth = width * 0.5f;
    const float halfHeight = height * 0.5f;
    const float corners[4][2] = {
        {halfWidth, -halfHeight}, {halfWidth, halfHeight}, {-halfWidth, -halfHeight}, {-halfWidth, halfHeight}};
    for (int i = 0; i < 4; ++i) {
        positions[i][0] = corners[i][0];
        positions[i][1] = corners[i][1];
        positions[i][2] = 0.0f;
        // With w at 1 the model matrix's translation applies in full.
        positions[i][3] = 1.0f;
    }
}

zcore::Size ZPSprite::getSize() const
{
    // Relies on the quad being centred: for 10 x 4, |5 + 5| = 10 and |-2 - 2| = 4.
    return zcore::Size(std::fabs(positions[0][0] + positions[1][0]), std::fabs(positions[0][1] + positions[2][1]));
}
