#pragma once
// The head of the list of every render texture that was awakened, oldest
// first (main thread only).
struct RenderTextureListNode;

RenderTextureListNode& GetRenderTextureList();
