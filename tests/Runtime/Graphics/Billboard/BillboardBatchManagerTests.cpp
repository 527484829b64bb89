// Billboard shader values: names registered at start-up, the rectangle
// vertex format, orientation from a view, the keyword and the shadow-pass scope.
#include <gtest/gtest.h>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Graphics/Billboard/BillboardBatchManager.h"
#include "Runtime/Graphics/StaticVertexFormats.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Shaders/ShaderKeywordMap.h"
#include "Runtime/Shaders/ShaderKeywordSet.h"

namespace BillboardBatchManagerTests
{
class DeclarationRecordingDevice : public GfxDeviceNull
{
public:
    VertexDeclaration* GetVertexDeclaration(const VertexChannelsInfo& channels) override
    {
        asked.push_back(channels);
        return reinterpret_cast<VertexDeclaration*>(uintptr_t(0x2000));
    }
    std::vector<VertexChannelsInfo> asked;
};

// A view whose rows are the given axes.
Matrix4x4f ViewWithRows(const Vector3f& right, const Vector3f& up, const Vector3f& back)
{
    Matrix4x4f view = Matrix4x4f::identity;
    const Vector3f rows[3] = {right, up, back};
    for (int r = 0; r < 3; ++r)
    {
        view.Get(r, 0) = rows[r].x;
        view.Get(r, 1) = rows[r].y;
        view.Get(r, 2) = rows[r].z;
    }
    return view;
}

TEST(BillboardBatchManager, NamesAndTheVertexFormatAreReadyAtStartUp)
{
    const int32_t keyword = GetBillboardFaceCameraPositionKeyword();
    ASSERT_GE(keyword, 0);
    EXPECT_EQ(FindGlobalKeywordIndex("BILLBOARD_FACE_CAMERA_POS"), keyword);
    ResetGlobalKeywordMap();
    EXPECT_EQ(FindGlobalKeywordIndex("BILLBOARD_FACE_CAMERA_POS"), keyword) << "a test's reset keeps the keywords of start-up";
    const char* const names[kBillboardPropertyNameCount] = {"quarn_BillboardTangent", "quarn_BillboardNormal", "quarn_BillboardCameraParams",
                                                            "quarn_BillboardInfo",    "quarn_BillboardSize",   "quarn_BillboardImageTexCoords"};
    for (int32_t i = 0; i < kBillboardPropertyNameCount; ++i)
        EXPECT_EQ(std::string(GetBillboardPropertyName(BillboardPropertyName(i)).GetName()), names[i]);
    EXPECT_EQ(std::string(GetBuiltinVectorName(kBuiltinVectorBillboardNormal)), "quarn_BillboardNormal");
    EXPECT_EQ(std::string(GetBuiltinVectorName(kBuiltinVectorBillboardTangent)), "quarn_BillboardTangent");
    EXPECT_EQ(std::string(GetBuiltinVectorName(kBuiltinVectorBillboardCameraParams)), "quarn_BillboardCameraParams");

    // Position, first and second texture coordinate, the second with 4 components.
    BillboardBatchManager& manager = GetBillboardBatchManager();
    EXPECT_EQ(manager.GetVertexSize(), 12u + 8u + 16u);
    DeclarationRecordingDevice device;
    ResolveStaticVertexFormats();
    EXPECT_NE(manager.GetVertexDeclaration(device), nullptr);
    ASSERT_EQ(device.asked.size(), 1u);
    EXPECT_EQ(device.asked[0].channels[kShaderChannelTexCoord1], (ChannelInfo{0, 20, kChannelFormatFloat32, 4}));
    EXPECT_EQ(device.asked[0].GetChannelMask(), kBillboardChannelMask);
    ReleaseVertexFormatCache();
    ForgetStaticVertexFormats();
    EXPECT_EQ(manager.GetVertexDeclaration(device), nullptr);
}

TEST(BillboardBatchManager, ViewsGiveHorizontalNormalsAndYawsInOneTurn)
{
    // Looking straight down: the view's first row is the normal, its second the tangent.
    const Matrix4x4f down = ViewWithRows(Vector3f(1, 0, 0), Vector3f(0, 0, -1), Vector3f(0, 1, 0));
    const BillboardValues fromAbove = ComputeBillboardValues(down, Vector3f(4, 5, 6));
    EXPECT_EQ(fromAbove.normal, Vector4f(1, 0, 0, 0));
    EXPECT_EQ(fromAbove.tangent, Vector4f(0, 0, -1, 0));
    EXPECT_FLOAT_EQ(fromAbove.cameraParams.w, 1.5f * std::numbers::pi_v<float>);
    EXPECT_EQ(fromAbove.cameraParams.x, 4.0f);
    EXPECT_EQ(fromAbove.cameraParams.z, 6.0f);

    const BillboardValues straight = ComputeBillboardValues(Matrix4x4f::identity, Vector3f(0, 0, 0));
    EXPECT_EQ(straight.normal, Vector4f(-1, 0, 0, 0));
    EXPECT_EQ(straight.tangent, Vector4f(0, 0, 1, 0));
    EXPECT_FLOAT_EQ(straight.cameraParams.w, 0.5f * std::numbers::pi_v<float>);
    for (int step = 0; step < 16; ++step)
    {
        const float angle = float(step) * 0.4f;
        const Matrix4x4f turned = ViewWithRows(Vector3f(std::cos(angle), 0, -std::sin(angle)), Vector3f(0, 1, 0),
                                               Vector3f(std::sin(angle), 0, std::cos(angle)));
        const float yaw = ComputeBillboardValues(turned, Vector3f(0, 0, 0)).cameraParams.w;
        EXPECT_GE(yaw, 0.0f) << step;
        EXPECT_LT(yaw, 2.0f * std::numbers::pi_v<float>) << step;
    }
}

TEST(BillboardBatchManager, TheFlagSetsTheKeywordAndTheScopeRestoresOnlyWhatItSet)
{
    const int32_t keyword = GetBillboardFaceCameraPositionKeyword();
    ShaderKeywordSet keywords;
    GfxBuiltinParams params;
    params.Reset();
    params.dirty = false;
    SetBillboardShaderParams(keywords, params, true, Matrix4x4f::identity, Vector3f(1, 2, 3));
    EXPECT_TRUE(keywords.IsEnabled(keyword));
    EXPECT_TRUE(params.dirty);
    const Vector4f camera = params.vectors[kBuiltinVectorBillboardCameraParams];
    EXPECT_EQ(camera.y, 2.0f);

    params.vectors[kBuiltinVectorBillboardNormal] = Vector4f(9, 9, 9, 9);
    params.dirty = false;
    SetBillboardShaderParams(keywords, params, false, Matrix4x4f::identity, Vector3f(1, 2, 3));
    EXPECT_FALSE(keywords.IsEnabled(keyword));
    EXPECT_EQ(params.vectors[kBuiltinVectorBillboardNormal], Vector4f(-1, 0, 0, 0)) << "the values are written anyway";
    EXPECT_TRUE(params.dirty);

    {
        BillboardShaderParamsScope untouched(keywords, params);
        params.vectors[kBuiltinVectorBillboardTangent] = Vector4f(7, 7, 7, 7);
    }
    EXPECT_EQ(params.vectors[kBuiltinVectorBillboardTangent], Vector4f(7, 7, 7, 7)) << "a scope that set nothing restores nothing";

    const Vector4f savedTangent = params.vectors[kBuiltinVectorBillboardTangent];
    const Vector4f savedCamera = params.vectors[kBuiltinVectorBillboardCameraParams];
    {
        BillboardShaderParamsScope shadow(keywords, params);
        shadow.Set(true, ViewWithRows(Vector3f(1, 0, 0), Vector3f(0, 0, -1), Vector3f(0, 1, 0)), Vector3f(8, 8, 8));
        EXPECT_TRUE(keywords.IsEnabled(keyword));
        EXPECT_EQ(params.vectors[kBuiltinVectorBillboardNormal], Vector4f(1, 0, 0, 0));
        params.dirty = false;
    }
    EXPECT_FALSE(keywords.IsEnabled(keyword));
    EXPECT_EQ(params.vectors[kBuiltinVectorBillboardTangent], savedTangent);
    EXPECT_EQ(params.vectors[kBuiltinVectorBillboardCameraParams], savedCamera);
    EXPECT_EQ(params.vectors[kBuiltinVectorBillboardNormal], Vector4f(-1, 0, 0, 0));
    EXPECT_TRUE(params.dirty);
}
} // namespace BillboardBatchManagerTests
