#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include <nlohmann/json.hpp>

class ZPTextureFile;

// The textures of one resource ID for one shader: slot name (a sampler of the shader, or a
// skin tag of digits only) -> texture from the manager's texture cache.
class ZPTextureGroup {
public:
    explicit ZPTextureGroup(const std::string& shaderName, int pixelWidth = 0, int pixelHeight = 0);

    std::int32_t retainCount = 1;
    std::string primaryShader;
    std::unordered_map<std::string, std::shared_ptr<ZPTextureFile>> textures;
    // Null, or sampler name -> {"Type": "Texture"|"ShaderVariable"|"FrameBuffer", <type>: value}.
    nlohmann::json redirectMap;
    std::int32_t width = 0;
    std::int32_t height = 0;
};
