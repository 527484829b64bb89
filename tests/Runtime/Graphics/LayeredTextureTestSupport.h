/*
 * Builds a stored layered texture in memory and reads it back into a live object.
 * StoredLayered::Build describes each field in a type tree and writes its value to a byte stream
 * in the same order, and LayeredTextureTest::Read hands both to a reader that transfers them into
 * a newly registered texture. The fixture supplies the player settings that have to be in their
 * manager slot, and the allocator's global flag lets a test make one creation fail.
 */
#pragma once
// The layered textures' tests: their stored forms field by field (any
// version), read with the tolerant reader; the player settings' active
// colour space; and an allocator that fails on demand.
#include <string>
#include <vector>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Graphics/LayeredTexture.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryReadConversions.h"
#include "tests/Runtime/Graphics/TextureTestSupport.h"
#include "tests/Runtime/Serialize/TransferFunctions/StoredLayout.h"

enum class LayeredKind
{
    kVolume,
    kArray,
    kCubeArray,
};

// A stored Texture3D, Texture2DArray or CubemapArray (depth: depth, slices or cubes).
struct StoredLayered
{
    LayeredKind kind = LayeredKind::kVolume;
    int16_t version = 3;
    int32_t colorSpace = 0, format = 8, width = 2, height = 2, depth = 2, mipCount = 1;
    bool mipMapFlag = false;
    uint32_t dataSize = 32;
    bool readable = true;
    // The defaults agree with each other: 2 x 2 x 2 texels of 4 bytes are 32 bytes, as in
    // dataSize. The two are set separately, so a test can make them disagree.
    std::vector<uint8_t> image = std::vector<uint8_t>(32, 9);
    uint32_t streamOffset = 0, streamSize = 0;
    std::string streamPath;

    static const char* ClassName(LayeredKind kind)
    {
        return kind == LayeredKind::kVolume ? "Texture3D" : kind == LayeredKind::kArray ? "Texture2DArray" : "CubemapArray";
    }
    // Tree and bytes must stay in step: a field added to one needs its counterpart, with the same
    // size and alignment, at the same place in the other.
    void Build(StoredTreeBuilder& tree, StoredBytes& bytes) const
    {
        tree.Open("Base", ClassName(kind), false, version).String("m_Name");
        bytes.PutString("stored");
        tree.Leaf("m_ForcedFallbackFormat", "int", 4).Leaf("m_DownscaleFallback", "bool", 1).Align();
        bytes.Put<int32_t>(4).Put<uint8_t>(0).Align4();
        auto integer = [&](const char* name, int32_t value) {
            tree.Leaf(name, "int", 4);
            bytes.Put<int32_t>(value);
        };
        integer("m_ColorSpace", colorSpace);
        integer("m_Format", format);
        integer("m_Width", width);
        // A cubemap array stores no height, so the height member has no effect for that kind.
        if (kind != LayeredKind::kCubeArray)
            integer("m_Height", height);
        integer(kind == LayeredKind::kCubeArray ? "m_CubemapCount" : "m_Depth", depth);
        // Only a version 1 volume stores a flag in place of the mip count; mipCount is then
        // ignored, and in the other cases mipMapFlag is.
        if (kind == LayeredKind::kVolume && version == 1)
        {
            tree.Leaf("m_MipMap", "bool", 1).Align();
            bytes.Put<uint8_t>(mipMapFlag ? 1 : 0).Align4();
        }
        else
        {
            integer("m_MipCount", mipCount);
        }
        tree.Leaf("m_DataSize", "unsigned int", 4);
        bytes.Put<uint32_t>(dataSize);
        tree.Open("m_TextureSettings", "GLTextureSettings", false, 2);
        for (const char* name : {"m_FilterMode", "m_Aniso", "m_MipBias", "m_WrapU", "m_WrapV", "m_WrapW"})
            tree.Leaf(name, std::string(name) == "m_MipBias" ? "float" : "int", 4);
        tree.Close();
        bytes.Put<int32_t>(1).Put<int32_t>(1).Put<float>(0.0f).Put<int32_t>(0).Put<int32_t>(0).Put<int32_t>(0);
        tree.Leaf("m_IsReadable", "bool", 1).Align();
        bytes.Put<uint8_t>(readable ? 1 : 0).Align4();
        tree.Open("image data", "TypelessData", true).Leaf("size", "int", 4).Leaf("data", "UInt8", 1).Close().Align();
        // The length prefix is the image's real size, not dataSize, so the fields after it still
        // line up when a test makes the two differ.
        bytes.Put<int32_t>(int32_t(image.size()));
        for (uint8_t byte : image)
            bytes.Put<uint8_t>(byte);
        bytes.Align4();
        tree.Open("m_StreamData", "StreamingInfo").Leaf("offset", "unsigned int", 4).Leaf("size", "unsigned int", 4).String("path").Close();
        bytes.Put<uint32_t>(streamOffset).Put<uint32_t>(streamSize).PutString(streamPath);
        tree.Close();
    }
};

// An allocator that fails while armed (its blocks are the memory manager's, under the Texture label).
inline bool gFailTexturePixelAllocations = false;
// The flag is looked at on each call, so the allocator can be installed once and armed later.
inline void* FailingPixelAllocator(size_t bytes)
{
    return gFailTexturePixelAllocations ? nullptr : AllocateMemory(bytes, 32, kMemTexture, 0, __FILE__, __LINE__);
}

class LayeredTextureTest : public TextureDeviceTest
{
protected:
    void SetUp() override
    {
        TextureDeviceTest::SetUp();
        RegisterSafeBinaryReadConversions();
        m_Settings = NewRegisteredObject<PlayerSettings>();
        m_Settings->Reset();
        SetManagerAtIndex(kManagerPlayerSettings, m_Settings);
    }
    void TearDown() override
    {
        SetManagerAtIndex(kManagerPlayerSettings, nullptr);
        TextureDeviceTest::TearDown();
    }
    void SetLinearColorSpace(bool linear) { m_Settings->m_ActiveColorSpace = linear ? 1 : 0; }
    // The bounds check is an EXPECT, so the texture is returned even when the read ran past the
    // stored bytes.
    template <class T>
    T* Read(const StoredLayered& stored, uint32_t options = 0)
    {
        StoredTreeBuilder tree;
        StoredBytes bytes;
        stored.Build(tree, bytes);
        StoredLayoutReader reader(tree, bytes, options);
        T* texture = NewRegisteredObject<T>();
        texture->VirtualTransfer(reader.Reader());
        EXPECT_FALSE(reader.Reader().IsOutOfBounds());
        return texture;
    }

    PlayerSettings* m_Settings = nullptr;
};
