#pragma once
// What billboard shaders share: the keyword "BILLBOARD_FACE_CAMERA_POS",
// their property names, the vertex format of billboard rectangles and the
// orientation values a camera (or a light's shadow pass) writes into the
// device's built-in parameters.
#include <cstdint>
#include "Runtime/Math/Vector4.h"

class GfxDevice;
class VertexDeclaration;
struct FastPropertyName;
struct GfxBuiltinParams;
struct Matrix4x4f;
struct ShaderKeywordSet;
struct Vector3f;

// Built-in vector indices of the three billboard values.
constexpr int32_t kBuiltinVectorBillboardNormal = 108;
constexpr int32_t kBuiltinVectorBillboardTangent = 109;
constexpr int32_t kBuiltinVectorBillboardCameraParams = 110;

// Position, two texture coordinates, the second with 4 components (mask 49).
constexpr uint32_t kBillboardChannelMask = 0x31;

class BillboardBatchManager
{
public:
    BillboardBatchManager();

    uint32_t GetVertexSize() const { return m_VertexSize; }
    // From the shared vertex format, once graphics have started; null before.
    VertexDeclaration* GetVertexDeclaration(GfxDevice& device) const;

private:
    uint32_t m_VertexSize = 0;
};

// Made at start-up, freed at shutdown.
BillboardBatchManager& GetBillboardBatchManager();

// The keyword's index in the global keyword map (-1 before start-up).
int32_t GetBillboardFaceCameraPositionKeyword();
// "quarn_BillboardTangent", "quarn_BillboardNormal", "quarn_BillboardCameraParams",
// "quarn_BillboardInfo", "quarn_BillboardSize", "quarn_BillboardImageTexCoords".
enum BillboardPropertyName : int32_t
{
    kBillboardTangentName,
    kBillboardNormalName,
    kBillboardCameraParamsName,
    kBillboardInfoName,
    kBillboardSizeName,
    kBillboardImageTexCoordsName,
    kBillboardPropertyNameCount,
};
const FastPropertyName& GetBillboardPropertyName(BillboardPropertyName name);

// The orientation values of a view: normal and tangent horizontal and
// perpendicular to the view direction (the view's first and second rows when
// it looks straight up or down), the camera position and the yaw of the
// normal in [0, 2 pi).
struct BillboardValues
{
    Vector4f tangent;
    Vector4f normal;
    Vector4f cameraParams;
};
BillboardValues ComputeBillboardValues(const Matrix4x4f& view, const Vector3f& cameraPosition);

// Sets or clears the keyword and writes the three values (marking the block changed).
void SetBillboardShaderParams(ShaderKeywordSet& keywords, GfxBuiltinParams& params, bool faceCameraPosition, const Matrix4x4f& view,
                              const Vector3f& cameraPosition);

// Saves the keyword bit and the values; restores them on destruction only
// when Set applied new ones.
class BillboardShaderParamsScope
{
public:
    BillboardShaderParamsScope(ShaderKeywordSet& keywords, GfxBuiltinParams& params);
    ~BillboardShaderParamsScope();
    BillboardShaderParamsScope(const BillboardShaderParamsScope&) = delete;
    BillboardShaderParamsScope& operator=(const BillboardShaderParamsScope&) = delete;

    void Set(bool faceCameraPosition, const Matrix4x4f& view, const Vector3f& cameraPosition);

private:
    ShaderKeywordSet& m_Keywords;
    GfxBuiltinParams& m_Params;
    bool m_SavedKeyword;
    BillboardValues m_Saved;
    bool m_Applied = false;
};
