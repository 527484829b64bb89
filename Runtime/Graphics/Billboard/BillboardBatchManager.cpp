/*
 * Turns a camera's view matrix into a billboard tangent, normal and yaw, and puts them, with the
 * camera position and one shader keyword, into the device's state. The start-up callback
 * registered at the end fills the property names and the keyword index, so it has to run before
 * any keyword is switched. A caller either sets the values outright or goes through the scope
 * object, which reads the old state first and writes it back when it ends. One helper builds the
 * vertex layout for both the shared format and the manager's stride, so the two agree.
 */
#include "Runtime/Graphics/Billboard/BillboardBatchManager.h"
#include <cmath>
#include <numbers>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/GfxDevice/VertexFormat.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Shaders/ShaderKeywordMap.h"
#include "Runtime/Shaders/ShaderKeywordSet.h"
#include "Runtime/Utilities/RuntimeStatic.h"
#include "Runtime/Utilities/StaticInitCleanup.h"

namespace
{
// Compared with a squared length, so it stands for a length of 0.001: a unit view direction within
// about 0.06 degrees of vertical.
constexpr float kParallelEpsilon = 0.000001f;

VertexChannelsInfo BillboardChannels(uint32_t* stride = nullptr)
{
    ChannelFormatTable formats = kDefaultChannelFormats;
    // Widened in a local copy, and before the layout is built, because the returned stride
    // includes this channel's size.
    formats.channels[kShaderChannelTexCoord1].dimension = 4;
    VertexChannelsInfo channels;
    const uint32_t size = BuildSingleStreamLayout(channels, formats, kBillboardChannelMask, 0);
    if (stride)
        *stride = size;
    return channels;
}

MeshVertexFormat gBillboardVertexFormat(BillboardChannels());
RuntimeStatic<BillboardBatchManager> gBillboardBatchManager(kMemTerrain, "Rendering", "BillboardBatchManager");

int32_t gFaceCameraPositionKeyword = -1;
FastPropertyName gBillboardPropertyNames[kBillboardPropertyNameCount];

void InitializeBillboardNames(void*)
{
    // Same order as BillboardPropertyName, whose values index the filled array.
    static const char* const kNames[kBillboardPropertyNameCount] = {"quarn_BillboardTangent", "quarn_BillboardNormal",
                                                                    "quarn_BillboardCameraParams", "quarn_BillboardInfo",
                                                                    "quarn_BillboardSize", "quarn_BillboardImageTexCoords"};
    for (int32_t i = 0; i < kBillboardPropertyNameCount; ++i)
        gBillboardPropertyNames[i].Init(kNames[i]);
    gFaceCameraPositionKeyword = GetOrCreateGlobalKeywordIndex("BILLBOARD_FACE_CAMERA_POS");
}

void CleanupBillboardNames(void*)
{
    gFaceCameraPositionKeyword = -1;
}

// Normalised, or the fallback when it is (nearly) zero.
Vector3f NormalizedOr(const Vector3f& v, const Vector3f& fallback)
{
    const float lengthSquared = Dot(v, v);
    return lengthSquared <= kParallelEpsilon ? fallback : v * (1.0f / std::sqrt(lengthSquared));
}

BillboardValues Read(const GfxBuiltinParams& params)
{
    // Filled by position, tangent first, although the normal has the lower built-in index.
    return {params.vectors[kBuiltinVectorBillboardTangent], params.vectors[kBuiltinVectorBillboardNormal],
            params.vectors[kBuiltinVectorBillboardCameraParams]};
}

void Write(GfxBuiltinParams& params, const BillboardValues& values)
{
    params.vectors[kBuiltinVectorBillboardTangent] = values.tangent;
    params.vectors[kBuiltinVectorBillboardNormal] = values.normal;
    params.vectors[kBuiltinVectorBillboardCameraParams] = values.cameraParams;
    params.dirty = true;
}

void SetKeyword(ShaderKeywordSet& keywords, bool enabled)
{
    if (enabled)
        keywords.Enable(gFaceCameraPositionKeyword);
    else
        keywords.Disable(gFaceCameraPositionKeyword);
}
} // namespace

BillboardBatchManager::BillboardBatchManager()
{
    // Only the stride is wanted here; the channels themselves live in gBillboardVertexFormat.
    BillboardChannels(&m_VertexSize);
}

VertexDeclaration* BillboardBatchManager::GetVertexDeclaration(GfxDevice& device) const
{
    VertexFormat* format = gBillboardVertexFormat.GetVertexFormat();
    return format ? format->GetVertexDeclaration(device, kBillboardChannelMask) : nullptr;
}

BillboardBatchManager& GetBillboardBatchManager()
{
    return *gBillboardBatchManager;
}

int32_t GetBillboardFaceCameraPositionKeyword()
{
    return gFaceCameraPositionKeyword;
}

const FastPropertyName& GetBillboardPropertyName(BillboardPropertyName name)
{
    return gBillboardPropertyNames[name];
}

// Works from the rows of the view matrix. With an identity view, forward is (0, 0, 1), so the
// normal is (-1, 0, 0), the tangent (0, 0, 1) and the yaw pi / 2.
BillboardValues ComputeBillboardValues(const Matrix4x4f& view, const Vector3f& cameraPosition)
{
    const Vector3f up(0, 1, 0);
    const Vector3f right(view.Get(0, 0), view.Get(0, 1), view.Get(0, 2));
    const Vector3f viewUp(view.Get(1, 0), view.Get(1, 1), view.Get(1, 2));
    const Vector3f forward(view.Get(2, 0), view.Get(2, 1), view.Get(2, 2));
    const Vector3f normal = NormalizedOr(Cross(forward, up), right);
    // A normal that came from the cross product is horizontal, so this product cannot vanish;
    // viewUp is used only when the normal fell back to a right vector that is itself vertical.
    const Vector3f tangent = NormalizedOr(Cross(up, normal), viewUp);
    // atan2 gives -pi to pi, and negative angles move up one turn: a normal of (1, 0, 0) gives -pi
    // / 2, stored as 3 pi / 2.
    float yaw = std::atan2(-normal.x, normal.z);
    if (yaw < 0.0f)
        yaw += 2.0f * std::numbers::pi_v<float>;
    return {Vector4f(tangent, 0.0f), Vector4f(normal, 0.0f), Vector4f(cameraPosition, yaw)};
}

void SetBillboardShaderParams(ShaderKeywordSet& keywords, GfxBuiltinParams& params, bool faceCameraPosition, const Matrix4x4f& view,
                              const Vector3f& cameraPosition)
{
    SetKeyword(keywords, faceCameraPosition);
    Write(params, ComputeBillboardValues(view, cameraPosition));
}

// Changes nothing yet. Both references are kept, so the keyword set and the parameters must
// outlive the scope.
BillboardShaderParamsScope::BillboardShaderParamsScope(ShaderKeywordSet& keywords, GfxBuiltinParams& params)
    : m_Keywords(keywords), m_Params(params), m_SavedKeyword(keywords.IsEnabled(gFaceCameraPositionKeyword)), m_Saved(Read(params))
{
}

BillboardShaderParamsScope::~BillboardShaderParamsScope()
{
    if (!m_Applied)
        return;
    SetKeyword(m_Keywords, m_SavedKeyword);
    Write(m_Params, m_Saved);
}

void BillboardShaderParamsScope::Set(bool faceCameraPosition, const Matrix4x4f& view, const Vector3f& cameraPosition)
{
    SetBillboardShaderParams(m_Keywords, m_Params, faceCameraPosition, view, cameraPosition);
    // Set may be called repeatedly: the saved state dates from construction, so the end still
    // returns to what was there before the first call.
    m_Applied = true;
}

static StaticInitCleanupEntry gBillboardBatchManagerStaticInit(&InitializeBillboardNames, &CleanupBillboardNames, 0);
