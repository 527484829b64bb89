#pragma once
// The vertices of lens flares: one quad per element of a flare's asset,
// placed on the line from the flare's screen point through the screen
// centre. Pure functions, run on geometry jobs (one flare each).
#include <cstdint>
#include "Runtime/Camera/RenderLoops/FlareAsset.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"

struct FlareVertex
{
    Vector3f position;
    ColorRGBA color;
    float uv[2];
};
static_assert(sizeof(FlareVertex) == 24, "position, 8-bit colour, one uv");

constexpr uint32_t kFlareVerticesPerElement = 4;
constexpr uint32_t kFlareIndicesPerElement = 6;

// Texture coordinates of one image (v = 1 at the top of the texture).
struct FlareTextureRect
{
    float left = 0.0f;
    float bottom = 0.0f;
    float right = 0.0f;
    float top = 0.0f;
};

// Where image `image` lies in a texture of `layout`: 0 one large image over
// three rows of smaller ones, 1 three large images and eight small ones in
// the bottom-right quarter, n >= 2 a square grid of n - 1 cells a side.
// Edges are inset by half a texel; layout 1's large images keep their left
// and top edges. Images the layout has no room for take image 0's place.
FlareTextureRect GetFlareTextureRect(int32_t layout, int32_t image, const Vector2f& halfTexel);

// One flare as its geometry job sees it: everything copied on the main thread.
struct FlareDrawData
{
    // World to camera (the eye's in stereo) and back.
    Matrix4x4f matrix = Matrix4x4f::identity;
    Matrix4x4f inverse = Matrix4x4f::identity;
    // The record's strength times the camera's fade.
    float brightness = 0.0f;
    ColorRGBAf color{1.0f, 1.0f, 1.0f, 1.0f};
    int32_t textureLayout = 0;
    // 0 when fog is off.
    float fogDensity = 0.0f;
    // Where directional flares are placed, in front of the camera.
    float quadDistance = 0.0f;
    bool directional = false;
    bool useFog = false;
    // World position, or the light's direction for directional flares.
    Vector3f position{0.0f, 0.0f, 0.0f};
    // Stereo: quads are built in world space facing the camera (its right and up).
    bool stereo = false;
    Vector3f cameraRight{1.0f, 0.0f, 0.0f};
    Vector3f cameraUp{0.0f, 1.0f, 0.0f};
    bool linearColorSpace = false;
    Vector2f halfTexel{0.0f, 0.0f};
    uint32_t elementCount = 0;
    const FlareElement* elements = nullptr;
};

// Writes elementCount x 4 vertices and x 6 indices (element k uses vertices
// 4k to 4k + 3, as triangles (0, 1, 2) and (0, 2, 3)). Without stereo the
// vertices are in camera space.
void BuildFlareGeometry(const FlareDrawData& flare, FlareVertex* vertices, uint16_t* indices);
