#pragma once
// Shader loading's recogniser of the per-draw instancing constant buffer: the
// mask of per-instance matrices a "QuarnInstancing_PerDraw0" buffer carries
// (InstancingPerDrawBits; 0x80000000 for a layout the instancing code cannot
// fill), 0 for any other buffer.
#include <cstdint>

struct GpuConstantBuffer;

// `count` receives the per-instance structure's array length (0 for another
// buffer or a buffer without exactly one structure).
uint32_t RecognizeInstancingBuffer(const GpuConstantBuffer& buffer, int32_t& count);
