#pragma once
// Turns a read shader source into the stored bytes of a `Shader` object:
// one program blob entry per variant (GLSL ES 3.00), the blob compressed as
// one LZ4 slice for compiler platform 9, and the records written through
// their own transfers. Equal sources give equal bytes.
#include <cstdint>
#include <vector>
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderProgramBlob.h"
#include "Runtime/Utilities/dynamic_array.h"

class TypeTree;
class GlslProgramCheck;
struct ContentError;
struct ShaderSource;

inline constexpr int32_t kShaderClassID = 48;
inline constexpr uint32_t kShaderCompilerPlatformGLES3 = 9;

// The stored form of a shader object, field by field (binary write and read
// and type-tree building are instantiated).
struct StoredShaderAsset
{
    core::string m_Name{kMemShader};
    SerializedShader m_ParsedForm;
    // One entry per compiler platform of the blob.
    ShaderPlatformPrograms programs{kMemShader};
    dynamic_array<PPtr<Shader>> m_Dependencies{kMemShader};
    ShaderTextureMap m_NonModifiableTextures;
    bool m_ShaderIsBaked = false;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// False when the programs are too large to compress or name more keywords
// than a keyword set holds, or when a check is given and a program does not
// link on it (the message names the shader and the pass); with a check the
// variants store the parameter lists the linked program reflects. A pass
// with a variant of the keyword "INSTANCING_ON" is marked as instanced.
bool WriteShaderAsset(const ShaderSource& source, std::vector<uint8_t>& bytes, ContentError& error, GlslProgramCheck* check = nullptr);
// The running type tree of the stored form.
void BuildShaderAssetTypeTree(TypeTree& tree);
