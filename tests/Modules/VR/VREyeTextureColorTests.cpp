// Eye colour on the OpenGL ES device over Mesa, read back as pixels: the
// halves of the intermediate set's double-wide texture copied into the
// device set's eyes, one texture each or the halves of one texture, with or
// without an active VR device that renders into part of each eye; the slices
// of an intermediate array set copied into the device set's eyes; both
// slices of an array set mirrored side by side.
#include <gtest/gtest.h>
#include <GLES3/gl3.h>
#include <array>
#include <vector>
#include "Modules/VR/VRPluginDevice.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "tests/Modules/VR/VREyeTextureGLESTestSupport.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace
{
using Texel = std::array<uint8_t, 4>;

// An active VR device whose cameras render into the lower left part of
// each eye (a render viewport scale), halving that part for double wide.
struct PartViewportVRDevice : IVRDevice
{
    void BeforeSceneLoad() override {}
    bool GetActive() const override { return true; }
    Rectf GetViewportRect(bool) const override { return Rectf(0.0f, 0.0f, 0.5f, 0.5f); }
    bool AdjustViewportForDoubleWide(int32_t eye, int32_t layout, const Rectf* in, Rectf* out) const override
    {
        if (layout != 1 || !in || !out)
            return false;
        *out = Rectf((in->x + float(eye)) * 0.5f, in->y, in->width * 0.5f, in->height);
        return true;
    }
};

class VREyeTextureColorTest : public VREyeTextureGLESTesting::VREyeTextureGLESTest
{
protected:
    void TearDown() override
    {
        SetIVRDevice(nullptr);
        VREyeTextureGLESTest::TearDown();
    }
    // Every pixel of the texture's colour, bottom row first.
    std::vector<Texel> Pixels(const RenderTexture& texture)
    {
        RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
        const RenderTextureDesc& desc = texture.GetRenderTextureDesc();
        const uint32_t name = uint32_t(reinterpret_cast<uintptr_t>(device().GetNativeTexturePointer(texture.GetTextureID())));
        const std::vector<uint8_t> bytes = ReadTextureLevel(name, GL_TEXTURE_2D, 0, desc.width, desc.height);
        std::vector<Texel> pixels;
        for (size_t i = 0; i + 3 < bytes.size(); i += 4)
            pixels.push_back(Texel{bytes[i], bytes[i + 1], bytes[i + 2], bytes[i + 3]});
        return pixels;
    }

    // Each eye of the device set (a texture each, or a half of one double-wide texture) wholly its colour.
    void ExpectEyes(const VREyeTextureSet& set, const Texel& left, const Texel& right)
    {
        const bool doubleWide = set.mode == kVRStereoDoubleWide;
        for (int32_t slot = 0; slot < (doubleWide ? 1 : 2); ++slot)
        {
            ASSERT_NE(set.textures[slot], nullptr);
            const int32_t width = set.textures[slot]->GetRenderTextureDesc().width;
            const std::vector<Texel> pixels = Pixels(*set.textures[slot]);
            ASSERT_FALSE(pixels.empty());
            for (size_t i = 0; i < pixels.size(); ++i)
            {
                const bool leftEye = doubleWide ? int32_t(i) % width < width / 2 : slot == 0;
                ASSERT_EQ(pixels[i], leftEye ? left : right) << "slot " << slot << ", pixel " << i;
            }
        }
    }
    // The eyes of an array set: slice 0 (the left eye) red, slice 1 blue.
    void ClearArrayEyes(RenderTexture* eyes)
    {
        ASSERT_NE(eyes, nullptr);
        ASSERT_EQ(eyes->GetRenderTextureDesc().dimension, uint32_t(kTexDim2DArray));
        ClearPart(eyes, 1, ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0.0f, 1.0f, 0);
        ClearPart(eyes, 1, ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f), 1.0f, 0.0f, 1.0f, 1);
    }

    PartViewportVRDevice m_VR;
};

const Texel kLeftEye{255, 0, 0, 255}, kRightEye{0, 0, 255, 255};
} // namespace

TEST_F(VREyeTextureColorTest, EachHalfOfTheIntermediateDoubleWideTextureFillsItsEyeInTheDeviceSet)
{
    const Texel left{255, 0, 0, 255}, right{0, 0, 255, 255};
    struct Case
    {
        const char* what;
        uint32_t supportedModes;
        uint32_t flags;
        float renderScale;
        bool vrActive;
    };
    // The cameras render double wide into the intermediate set: the device
    // takes one texture per eye, or takes double wide at its own size. The
    // eyes' regions are copied whole whatever part of them the device renders.
    for (const Case& c : {Case{"one texture per eye", 1, 0, 1.0f, false},
                          Case{"double wide at the device's size", 2, kVREyeTextureNativeSize, 1.5f, false},
                          Case{"one texture per eye, an active device", 1, 0, 1.0f, true},
                          Case{"double wide at the device's size, an active device", 2, kVREyeTextureNativeSize, 1.5f, true}})
    {
        SCOPED_TRACE(c.what);
        SetIVRDevice(c.vrActive ? &m_VR : nullptr);
        VREyeTextureManager& manager = Manager(c.supportedModes, 2, 0, 1, c.flags, c.renderScale);
        ASSERT_TRUE(manager.UsesIntermediate());
        RenderTexture* intermediate = manager.GetIntermediateSet().textures[0];
        ClearPart(intermediate, 1, ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0.0f, 0.5f);
        ClearPart(intermediate, 1, ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f), 1.0f, 0.5f, 1.0f);
        manager.CopyToDeviceTextures(false);

        ExpectEyes(manager.GetDeviceSets()[0], left, right);
    }
}

TEST_F(VREyeTextureColorTest, EachSliceOfTheIntermediateArraySetFillsItsEyeInTheDeviceSet)
{
    struct Case
    {
        const char* what;
        uint32_t supportedModes;
    };
    // The cameras render into an array the device does not take.
    for (const Case& c : {Case{"one texture per eye", kVRStereoMultiPass}, Case{"double wide", kVRStereoDoubleWide}})
    {
        SCOPED_TRACE(c.what);
        VREyeTextureManager& manager = Manager(c.supportedModes, kVRStereoTextureArray);
        ASSERT_TRUE(manager.UsesIntermediate());
        ClearArrayEyes(manager.GetIntermediateSet().textures[0]);
        manager.CopyToDeviceTextures(false);

        ExpectEyes(manager.GetDeviceSets()[0], kLeftEye, kRightEye);
    }
}

TEST_F(VREyeTextureColorTest, TheMirrorOfAnArraySetShowsEachSliceInItsHalf)
{
    VREyeTextureManager& manager = Manager(kVRStereoTextureArray, kVRStereoTextureArray);
    ASSERT_FALSE(manager.UsesIntermediate());
    ClearArrayEyes(manager.GetDeviceSets()[0].textures[0]);
    // Both eyes side by side: each half of the destination is square, as the eyes are.
    RenderTextureDesc desc;
    desc.width = 2 * kSize;
    desc.height = kSize;
    RenderTexture* destination = NewRegisteredObject<RenderTexture>();
    destination->SetRenderTextureDesc(desc);
    destination->AwakeFromLoad(4);
    ASSERT_TRUE(destination->Create());
    ClearPart(destination, 1, ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0.0f, 1.0f);

    const VRPluginDevice device = {};
    const Rectf whole(0.0f, 0.0f, 1.0f, 1.0f);
    manager.RenderMirrorView(device, 3, true, whole, whole, destination);
    const std::vector<Texel> pixels = Pixels(*destination);
    ASSERT_EQ(pixels.size(), size_t(2 * kSize * kSize));
    for (size_t i = 0; i < pixels.size(); ++i)
        ASSERT_EQ(pixels[i], int32_t(i) % (2 * kSize) < kSize ? kLeftEye : kRightEye) << "pixel " << i;
}
