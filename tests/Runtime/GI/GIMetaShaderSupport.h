/*
 * Builds a small shader asset from a JSON description and a GLSL program, and a registered mesh
 * renderer that uses it, for tests that render a Meta pass. The bytes come first:
 * BuildMetaQuadShaderBytes makes them, or reports through its string why it could not, and
 * MakeMetaQuadRenderer then loads them. The fragment stage writes its control uniform into red and
 * green, so the colour of a texel tells which kind of render drew it.
 */
#pragma once
// A fixture shader with a Meta pass, built as the content builder builds
// it: its quad renderer covers the middle half of the UV square, drawn
// (1, 0, 0.25, 1) by albedo renders and (0, 1, 0.25, 1) by emission renders.
#include <string>
#include <vector>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Runtime/GfxDevice/opengles/VertexColorShaderSupport.h"

// Both passes use the same program and state and differ in name and LightMode tag, so a test that
// wants the Meta pass has to select it by that tag.
inline const char kMetaShaderSource[] = R"({
    "name": "Test/MetaQuad",
    "subShaders": [{"passes": [
        {"name": "FORWARD", "tags": {"LightMode": "ForwardBase"}, "state": {"zTest": 8, "zWrite": 0, "cull": 0}, "program": "PROGRAM"},
        {"name": "META", "tags": {"LightMode": "Meta"}, "state": {"zTest": 8, "zWrite": 0, "cull": 0}, "program": "PROGRAM"}
    ]}]
})";
// Blue is a constant 0.25 and alpha 1, so a texel the quad covered can be told from one left at
// zero whichever control value was set.
inline const std::string kMetaProgram = vertex_color_shader::PositionVertexStage() +
                                        "#ifdef FRAGMENT\n"
                                        "precision highp float;\n"
                                        "uniform highp vec4 quarn_MetaFragmentControl;\n"
                                        "layout(location = 0) out highp vec4 SV_Target0;\n"
                                        "void main() { SV_Target0 = vec4(quarn_MetaFragmentControl.x, quarn_MetaFragmentControl.y, 0.25, 1.0); }\n"
                                        "#endif\n";

inline std::vector<uint8_t> BuildMetaQuadShaderBytes(std::string& skipReason)
{
    return vertex_color_shader::BuildAssetFromSource("meta-quad.shader.json", kMetaShaderSource, kMetaProgram.c_str(), skipReason);
}

// A mesh renderer of the quad in a material of the shader (lightmap flags 1).
inline MeshRenderer* MakeMetaQuadRenderer(const std::vector<uint8_t>& shaderBytes)
{
    Shader* shader = vertex_color_shader::Load(shaderBytes);
    EXPECT_NE(shader, nullptr);
    Mesh* mesh = NewRegisteredObject<Mesh>();
    // The corners run from 0.25 to 0.75 on both axes, half of each side and so a quarter of the
    // square's area. The border around it stays undrawn.
    const Vector3f corners[4] = {{0.25f, 0.25f, 0}, {0.75f, 0.25f, 0}, {0.75f, 0.75f, 0}, {0.25f, 0.75f, 0}};
    EXPECT_TRUE(mesh->SetVertices(corners, 4));
    const int32_t triangles[6] = {0, 1, 2, 0, 2, 3};
    EXPECT_TRUE(mesh->SetIndices(triangles, 6, 0, kMeshTopologyTriangles, true, 0));
    GameObject* go = NewRegisteredObject<GameObject>();
    go->SetName("Quad");
    go->AddComponentInternal(NewRegisteredObject<Transform>());
    MeshRenderer* renderer = NewRegisteredObject<MeshRenderer>();
    go->AddComponentInternal(renderer);
    // The mesh and the material are handed over by instance ID, which is why both are made as
    // objects of the object model.
    renderer->SetSharedMesh(mesh->GetInstanceID());
    // The slot has to exist before SetMaterial fills index 0.
    renderer->SetMaterialCount(1);
    Material* material = Material::CreateMaterial(shader, 0);
    material->SetLightmapFlags(1);
    renderer->SetMaterial(material->GetInstanceID(), 0);
    return renderer;
}
