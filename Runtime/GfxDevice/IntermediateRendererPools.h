#pragma once
// Blocks for the instanced and indirect intermediate renderers, from two
// thread-safe pools made at engine start-up. Without a pool (before start-up
// or after shut-down) Allocate gives null.
#include <cstddef>

// The renderers' sizes until the render loops define them.
constexpr size_t kInstancedMeshIntermediateRendererSize = 224;
constexpr size_t kIndirectMeshIntermediateRendererSize = 240;

void* AllocateInstancedMeshIntermediateRenderer();
void DeallocateInstancedMeshIntermediateRenderer(void* block);
void* AllocateIndirectMeshIntermediateRenderer();
void DeallocateIndirectMeshIntermediateRenderer(void* block);
