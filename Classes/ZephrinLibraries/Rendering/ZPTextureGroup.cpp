/*
 * Builds a group from its shader name and size, without textures yet.
 */
#include "Rendering/ZPTextureGroup.h"

#include "Rendering/ZPTextureFile.h"

ZPTextureGroup::ZPTextureGroup(const std::string& shaderName, int pixelWidth, int pixelHeight)
    : primaryShader(shaderName), width(pixelWidth), height(pixelHeight)
{
}
