#pragma once
// "Game.dll": the immediate-mode drawing and render-target calls of the
// planet generator, each through its managed extern.
#include <cstdint>
#include "managed/CoreModule/CoreValueTypes.h"

namespace QuarnEngine
{
struct RenderTexture;
} // namespace QuarnEngine

namespace Game
{
inline constexpr int32_t kGLQuads = 7;

void GLPushMatrix();
void GLPopMatrix();
void GLLoadOrtho();
void GLViewport(QuarnEngine::Rect rect);
void GLBegin(int32_t mode);
void GLEnd();
void GLVertex(QuarnEngine::Vector3 position);
void GLTexCoord(int32_t unit, QuarnEngine::Vector3 coordinate);
// Clears the colour of the active target, leaving depth alone.
void GLClearColour(QuarnEngine::Color colour);
// Null: no render texture, the back buffer.
void SetActiveTarget(QuarnEngine::RenderTexture* target);
} // namespace Game
