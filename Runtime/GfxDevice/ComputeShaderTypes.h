#pragma once
// The stored records of a compute shader and the per-kernel binding tables
// handed to the device at dispatch.
#include <cstddef>
#include <cstdint>
#include "Runtime/Containers/TriviallyRelocatable.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Utilities/dynamic_array.h"

using TextureID = uint32_t;

// The records below hold no pointer into themselves: arrays may move them.

constexpr int32_t kComputeMaxConstantBuffers = 16;
constexpr int32_t kComputeMaxTextures = 64;
constexpr int32_t kComputeMaxSamplers = 32;
constexpr int32_t kComputeMaxInBuffers = 32;
constexpr int32_t kComputeMaxOutBuffers = 8;
// Set in a random-write bind point while a texture is bound there.
constexpr int32_t kComputeBindTextureBit = int32_t(0x80000000u);

struct ComputeShaderResource
{
    static const char* GetTypeString() { return "ComputeShaderResource"; }
    FastPropertyName name;
    FastPropertyName generatedName;
    int32_t bindPoint = -1;
    int32_t samplerBindPoint = -1;
    // Not stored: the hidden counter's binding and slot, filled by the device.
    int32_t counterBinding = -1;
    int32_t counterSlot = -1;
    // Expected texture dimension, -1 any.
    int32_t texDimension = -1;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct ComputeShaderBuiltinSampler
{
    static const char* GetTypeString() { return "ComputeShaderBuiltinSampler"; }
    uint32_t sampler = 0;
    int32_t bindPoint = 0;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// Value types: 1 and 4 signed integers, 5 unsigned, the rest floats.
struct ComputeShaderParam
{
    static const char* GetTypeString() { return "ComputeShaderParam"; }
    FastPropertyName name;
    int32_t type = 0;
    int32_t offset = 0;
    int32_t arraySize = 0;
    int32_t rowCount = 0;
    int32_t colCount = 0;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct ComputeShaderCB
{
    static const char* GetTypeString() { return "ComputeShaderCB"; }
    FastPropertyName name;
    int32_t byteSize = 0;
    dynamic_array<ComputeShaderParam> params{kMemShader};
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

template <>
struct IsTriviallyRelocatable<ComputeShaderCB> : std::true_type
{
};

// A kernel's three thread-group sizes, stored as a fixed-size vector.
struct ComputeThreadGroupSize
{
    static const char* GetTypeString() { return "staticvector"; }
    uint32_t values[3] = {};
    uint32_t& operator[](size_t i) { return values[i]; }
    uint32_t operator[](size_t i) const { return values[i]; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct ComputeShaderKernel
{
    static const char* GetTypeString() { return "ComputeShaderKernel"; }
    FastPropertyName name;
    dynamic_array<ComputeShaderResource> cbs{kMemShader};
    dynamic_array<ComputeShaderResource> textures{kMemShader};
    dynamic_array<ComputeShaderBuiltinSampler> builtinSamplers{kMemShader};
    dynamic_array<ComputeShaderResource> inBuffers{kMemShader};
    dynamic_array<ComputeShaderResource> outBuffers{kMemShader};
    dynamic_array<uint8_t> code{kMemShader};
    ComputeThreadGroupSize threadGroupSize;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

template <>
struct IsTriviallyRelocatable<ComputeShaderKernel> : std::true_type
{
};

struct ComputeShaderVariant
{
    static const char* GetTypeString() { return "ComputeShaderVariant"; }
    int32_t targetRenderer = 0;
    // The GL level for the OpenGL family; not compared for other renderers.
    int32_t targetLevel = 0;
    dynamic_array<ComputeShaderKernel> kernels{kMemShader};
    dynamic_array<ComputeShaderCB> constantBuffers{kMemShader};
    bool resourcesResolved = false;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

template <>
struct IsTriviallyRelocatable<ComputeShaderVariant> : std::true_type
{
};

struct ComputeCounterPair
{
    int32_t binding = -1;
    int32_t slot = -1;
};

// The binding tables of one kernel; counts are the kernel's (clamped) lists.
struct ComputeShaderKernelState
{
    ComputeProgramHandle program;
    int32_t cbBindPoint[kComputeMaxConstantBuffers];

    int32_t textureCount = 0;
    int32_t textureBindPoint[kComputeMaxTextures];
    int32_t textureSamplerBindPoint[kComputeMaxTextures];
    int32_t textureID[kComputeMaxTextures];
    int32_t textureDimension[kComputeMaxTextures];

    int32_t samplerCount = 0;
    uint32_t sampler[kComputeMaxSamplers];
    int32_t samplerBindPoint[kComputeMaxSamplers];

    int32_t inBufferCount = 0;
    int32_t inBindPoint[kComputeMaxInBuffers];
    ComputeCounterPair inCounter[kComputeMaxInBuffers];
    int32_t inBufferID[kComputeMaxInBuffers];

    int32_t outCount = 0;
    int32_t outBindPoint[kComputeMaxOutBuffers];
    ComputeCounterPair outCounter[kComputeMaxOutBuffers];
    int32_t outBufferID[kComputeMaxOutBuffers];
    int32_t outTextureID[kComputeMaxOutBuffers];
    int32_t outTextureDimension[kComputeMaxOutBuffers];
    uint8_t outMipLevel[kComputeMaxOutBuffers];
};

// What a dispatch hands the device for the constant buffers: the ids (the
// shader's own or a property's buffer, bit 31 of the bind point set for the
// latter), which buffers changed, and where each lives in the block.
struct ComputeConstantBufferUpdate
{
    int32_t count = 0;
    uint32_t dirtyMask = 0;
    int32_t blockSize = 0;
    const uint8_t* block = nullptr;
    const uint32_t* sizes = nullptr;
    const uint32_t* offsets = nullptr;
    const int32_t* bindPoints = nullptr;
};
