#pragma once
// Immediate-mode drawing for scripts on the current device: one open batch
// of primitives at a time, the saved world, view and projection matrices,
// the viewport from a float rectangle and clears. With single-pass stereo
// active on the device the per-eye matrices are saved and set in step.
#include <cstdint>

struct ColorRGBAf;
struct Rectf;
struct RectInt;
class MatrixStack;
class GfxDevice;
struct Matrix4x4f;

namespace ImmediateModeGL
{
// GL modes: 1 lines, 2 line strip, 4 triangles, 5 triangle strip, 7 quads.
enum : int32_t
{
    kModeLines = 1,
    kModeLineStrip = 2,
    kModeTriangles = 4,
    kModeTriangleStrip = 5,
    kModeQuads = 7,
};

// False for an invalid mode (nothing starts); a valid mode while a batch is
// open is ignored and keeps that batch.
bool Begin(int32_t mode);
// Draws the open batch when a material pass was set, else logs an error;
// closes the batch either way.
void End();
bool IsBatchOpen();
// Appends a vertex with the current attributes to the open batch; nothing without one.
void Vertex(float x, float y, float z);

void PushMatrix();
void PopMatrix();
// Projection: orthographic over (0, 1) x (0, 1), depth -1 to 100; view: identity.
void LoadOrtho();
// The projection, then an identity view (the world kept); with stereo each
// eye's projection becomes the device's read-back one, kinds 1 and 4 identity.
void SetProjectionWithIdentityView(GfxDevice& device, const Matrix4x4f& projection);

RectInt RoundViewport(const Rectf& rect);
void Viewport(const Rectf& rect);
// Colour bit when clearColor, depth and stencil bits when clearDepth; stencil 0.
void Clear(bool clearDepth, bool clearColor, const ColorRGBAf& color, float depth);

// 0 world, 1 view, 2 projection.
const MatrixStack& GetMatrixStack(int32_t index);
// Eye 0 or 1; kind index 0, 1, 2 for the stereo kinds 0, 1, 4.
const MatrixStack& GetStereoMatrixStack(int32_t eye, int32_t kindIndex);
// Closes the batch and empties the stacks.
void ResetForTests();
} // namespace ImmediateModeGL
