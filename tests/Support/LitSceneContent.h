#pragma once
// The lit test scene as sources for the content builder: a ground plane and
// cubes on it in the lit diffuse material of game/content, one directional
// light with hard shadows, one point light, a camera looking down at them,
// and the quality and tier settings its shadows need (hard shadows out to
// 20 units, one cascade, low resolution, cascaded shadow maps on). The same
// record gives the numbers tests light the scene with on the CPU.
//
//     const LitScene scene = MakeLitTestScene();
//     for (const auto& [name, text] : MakeLitSceneSources(scene, ReadLitShaderSource()))
//         write text into content/name ...
#include <cstdint>
#include <string>
#include <utility>
#include <vector>
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

struct LitSceneCube
{
    Vector3f center;
    float size;
};

struct LitScene
{
    // The headless screen the camera renders.
    int32_t width = 1334;
    int32_t height = 750;
    Vector3f clearColor{0.2f, 0.32f, 0.48f};

    Vector3f cameraPosition{0.0f, 7.0f, -11.0f};
    // Pitched down about x.
    Quaternionf cameraRotation = Quaternionf::identity;
    float fieldOfView = 50.0f;
    float nearClip = 0.3f;
    float farClip = 100.0f;

    // The ground: a square at y 0 around the origin.
    float groundHalfSize = 12.0f;
    std::vector<LitSceneCube> cubes;

    // The lit material's albedo (_Color) of the ground and of every cube, and
    // the ambient light both add (_Ambient).
    Vector3f groundAlbedo{0.55f, 0.55f, 0.55f};
    Vector3f cubeAlbedo{0.8f, 0.35f, 0.2f};
    Vector3f ambient{0.1f, 0.1f, 0.12f};

    // The directional light: where its light travels (unit length; its
    // transform looks that way), colour and intensity.
    Vector3f sunDirection{0.0f, -1.0f, 0.0f};
    Vector3f sunColor{1.0f, 0.96f, 0.88f};
    float sunIntensity = 0.9f;

    Vector3f pointPosition{-1.5f, 1.2f, -2.5f};
    Vector3f pointColor{0.25f, 0.45f, 1.0f};
    float pointIntensity = 1.2f;
    float pointRange = 5.0f;

    float shadowDistance = 20.0f;
};

// Four unit cubes, the sun slanting down towards +x, the point light in
// front of the first cube.
LitScene MakeLitTestScene();
// The same scene with a grid of count smaller cubes over the ground.
LitScene MakeLitSceneGrid(int32_t count);

// The shader source game/content/shaders/Lit-Diffuse.shader.json, read from
// the source tree of the build; empty when it cannot be read.
std::string ReadLitShaderSource();

// The content folder's files by name: "manifest.json", the global managers
// and their assets (the lit shader at id 20), "level0.json" and the shader
// under "shaders/".
std::vector<std::pair<std::string, std::string>> MakeLitSceneSources(const LitScene& scene, const std::string& litShaderSource);
