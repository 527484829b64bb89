#pragma once
// The lit test scene as sources for the content builder: a ground plane and
// cubes on it in the lit diffuse material of game/content, one directional
// light with hard shadows, one point light, a camera looking down at them,
// and the quality and tier settings its shadows need (hard shadows out to
// 20 units, one cascade, low resolution, cascaded shadow maps on). The same
// record gives the numbers tests light the scene with on the CPU.
//
//     WriteLitSceneContent(root + "/content", MakeLitTestScene(), error);
//     then quarn-content root/content root/bundle/Data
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
    // A disabled lamp lights nothing itself (it may still serve as a template).
    bool pointEnabled = true;

    float shadowDistance = 20.0f;
};

// Four unit cubes, the sun slanting down towards +x, the point light in
// front of the first cube.
LitScene MakeLitTestScene();
// The same scene with a grid of count smaller cubes over the ground.
LitScene MakeLitSceneGrid(int32_t count);

// What the scene takes from the game's content folder in the source tree
// of the build: the lit shader's source, and the game's default resources
// (the built-in shaders and their textures the player's own passes find).
struct LitSceneGameSources
{
    std::string litShader;
    // The default resources' entry of the game's manifest, as JSON.
    std::string defaultResourcesEntry;
    // The files it names, by their names in the content folder.
    std::vector<std::pair<std::string, std::string>> defaultResourcesFiles;
};
// False with the reason when the game's content cannot be read.
bool ReadLitSceneGameSources(LitSceneGameSources& out, std::string& error);

// The content folder's files by name (some under "shaders/" and
// "textures/"): "manifest.json", the global managers and their assets (the
// lit shader at id 20), "level0.json", the lit shader and the game's
// default resources.
std::vector<std::pair<std::string, std::string>> MakeLitSceneSources(const LitScene& scene, const LitSceneGameSources& game);
// The scene's content folder written at the path (made with its folders);
// false with the reason when the game's content cannot be read.
bool WriteLitSceneContent(const std::string& folder, const LitScene& scene, std::string& error);
