/*
 * Carries script calls on meshes and mesh filters to the native objects, moving vertex and index
 * data between managed arrays and the mesh. Setters treat a negative count as zero and compare the
 * count with the array before the mesh gets a pointer into it; a count that does not fit is logged
 * and its data is not passed on. Vertex getters allocate the managed array at its final size and
 * let the mesh write straight into it, while indices pass through a temporary buffer.
 */
#include "Runtime/Graphics/Mesh/ScriptBindings/MeshScriptBindings.h"
#include <cstring>
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingMarshalling.h"
#include "Runtime/Scripting/ScriptingObjectOfType.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/ScriptingBackend/Kavex/ScriptingNativeApi_Kavex.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
Mesh& SelfMesh(ScriptingObjectPtr self)
{
    return ScriptingObjectOfType<Mesh>(self).GetReference();
}

void LogMeshError(const Mesh& mesh, const char* message, int32_t line)
{
    LogEntry entry = MakeLogEntry(message, kLogModeError, "Runtime/Graphics/Mesh/ScriptBindings/MeshScriptBindings.cpp", line);
    // The instance ID ties the log entry to this mesh; LogBindingError writes the same kind of
    // entry without one.
    entry.instanceID = mesh.GetInstanceID();
    SubmitLogEntry(entry);
}

ScriptingClassPtr CoreClass(const char* name)
{
    return CommonScriptingClasses::GetClass("QuarnEngine.CoreModule.dll", "QuarnEngine", name);
}

// The element size must match the managed class, since callers fill the array through raw float or
// byte pointers.
ScriptingArrayPtr NewValueArray(const char* className, size_t elementSize, uint32_t length)
{
    return Scripting::NewScriptingArray(CoreClass(className), static_cast<int32_t>(elementSize), length);
}

void LogBindingError(const char* message, int32_t line)
{
    SubmitLogEntry(MakeLogEntry(message, kLogModeError, "Runtime/Graphics/Mesh/ScriptBindings/MeshScriptBindings.cpp", line));
}

// The array's first element when it holds count elements of elementBytes;
// null with count 0 or no array. False when the array is shorter.
bool ArrayHolds(ScriptingArrayPtr values, uint32_t count, size_t elementBytes, const void*& data)
{
    data = nullptr;
    // A missing array or a zero count is not an error: data stays null and the caller passes that
    // on to the mesh.
    if (!values || count == 0)
        return true;
    // Sizes are compared in bytes, not elements, so the array's element type need not match. Ten
    // Vector2 values hold 80 bytes; asking for ten items of three floats needs 120 and fails.
    const size_t arrayBytes = Scripting::GetScriptingArraySize(values) * Scripting::GetManagedArrayElementSize(values);
    // The product is formed in 64 bits so that a large count cannot wrap around and pass the test.
    if (uint64_t(count) * elementBytes > arrayBytes)
        return false;
    data = Scripting::GetScriptingArrayStart<uint8_t>(values);
    return true;
}

void SetDataChannel(Mesh& mesh, int32_t channel, int32_t format, int32_t dimension, ScriptingArrayPtr values, uint32_t count)
{
    // The dimension matters only for texture coordinates; one outside 2 to 4 is dropped here
    // without a log entry.
    const bool uv = channel >= kShaderChannelTexCoord0 && channel <= kShaderChannelTexCoord7;
    if (uv && (dimension < 2 || dimension > 4))
        return;
    // Format is looked at only for colours: 0 means float colours, anything else byte colours.
    const bool bytes = channel == kShaderChannelColor && format != 0;
    // Normals, tangents and colours have fixed element types whatever dimension says. A texture
    // coordinate of dimension 3 takes 12 bytes. These sizes must match the pointer types cast to
    // below, or the bounds check would cover the wrong number of bytes.
    const size_t elementBytes = channel == kShaderChannelNormal ? sizeof(Vector3f)
                                : channel == kShaderChannelTangent ? sizeof(Vector4f)
                                : channel == kShaderChannelColor ? (bytes ? sizeof(ColorRGBA) : sizeof(ColorRGBAf))
                                                                 : size_t(dimension) * sizeof(float);
    // Never read past the managed array, whatever count the caller gives.
    const void* data = nullptr;
    if (!ArrayHolds(values, count, elementBytes, data))
    {
        LogBindingError(Format("Mesh.%s is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array.",
                               GetMeshChannelMessageName(channel))
                            .c_str(),
                        __LINE__);
        return;
    }
    // The last branch takes every remaining channel as texture coordinates, which relies on
    // SetArrayForChannelImpl letting through only channels from normals up to, but not including,
    // blend weights. The set index is counted from the first such channel, so
    // kShaderChannelTexCoord0 becomes set 0.
    if (channel == kShaderChannelNormal)
        mesh.SetNormals(static_cast<const Vector3f*>(data), count);
    else if (channel == kShaderChannelTangent)
        mesh.SetTangents(static_cast<const Vector4f*>(data), count);
    else if (bytes)
        mesh.SetColors32(static_cast<const ColorRGBA*>(data), count);
    else if (channel == kShaderChannelColor)
        mesh.SetColors(static_cast<const ColorRGBAf*>(data), count);
    else
        mesh.SetUVs(channel - kShaderChannelTexCoord0, static_cast<const float*>(data), dimension, count);
}
} // namespace

void MeshScriptBindings::Internal_Create(ScriptingObjectPtr self)
{
    Mesh* mesh = NewRegisteredObject<Mesh>();
    // The mesh gets its default state before the wrapper can reach it, and AwakeFromLoad comes
    // last, once the object is connected.
    mesh->Reset();
    Scripting::ConnectScriptingWrapperToObject(self, mesh);
    mesh->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
}

ScriptingArrayPtr MeshScriptBindings::GetIndicesImpl(ScriptingObjectPtr self, int32_t subMesh, bool applyBaseVertex)
{
    const Mesh& mesh = SelfMesh(self);
    // The index count is known only after the mesh has filled this buffer, so the managed array is
    // created afterwards at the exact size.
    dynamic_array<uint32_t> indices(kMemTempAlloc);
    mesh.GetIndices(subMesh, applyBaseVertex, indices);
    ScriptingArrayPtr array = Scripting::NewScriptingArray(GetCommonScriptingClasses()->int32, 4, uint32_t(indices.size()));
    // The array is checked because it may be null when it could not be created; that null is then
    // returned to the caller. Each index is copied as its four raw bytes.
    if (array && !indices.empty())
        std::memcpy(Scripting::GetScriptingArrayStart<uint32_t>(array), indices.data(), indices.size() * 4);
    return array;
}

void MeshScriptBindings::SetIndicesImpl(ScriptingObjectPtr self, int32_t subMesh, int32_t topology, ScriptingArrayPtr indices,
                                        int32_t count, bool calculateBounds, int32_t baseVertex)
{
    Mesh& mesh = SelfMesh(self);
    if (subMesh == -1)
    {
        mesh.SetSubMeshCount(1);
        subMesh = 0;
    }
    // Never more than the array holds.
    const size_t available = Scripting::GetScriptingArraySize(indices);
    const uint32_t used = count < 0 ? 0u : uint32_t(count);
    // No start pointer is taken from an array without elements.
    const int32_t* data = indices && available != 0 ? Scripting::GetScriptingArrayStart<int32_t>(indices) : nullptr;
    // Too large a count is refused as a whole, not cut down: 12 indices from an array of 9 set
    // nothing.
    if (indices && used > available)
    {
        LogMeshError(mesh, "Failed setting triangles. The supplied count exceeds the index array.", __LINE__);
        return;
    }
    mesh.SetIndices(indices ? data : nullptr, used, subMesh, topology, calculateBounds, baseVertex);
}

void MeshScriptBindings::PrintErrorCantAccessChannel(ScriptingObjectPtr self, int32_t channel)
{
    const Mesh& mesh = SelfMesh(self);
    // The formatted text is a temporary that lives until this full statement ends, which is long
    // enough because the entry is submitted inside the call.
    LogMeshError(mesh,
                 Format("Not allowed to access %s on mesh '%s' (isReadable is false; Read/Write must be enabled in import settings)",
                        GetMeshChannelMessageName(channel), mesh.GetName())
                     .c_str(),
                 __LINE__);
}

bool MeshScriptBindings::HasChannel(ScriptingObjectPtr self, int32_t channel)
{
    return SelfMesh(self).HasChannel(channel);
}

void MeshScriptBindings::SetArrayForChannelImpl(ScriptingObjectPtr self, int32_t channel, int32_t format, int32_t dimension,
                                                ScriptingArrayPtr values, int32_t count)
{
    Mesh& mesh = SelfMesh(self);
    const uint32_t used = count < 0 ? 0u : uint32_t(count);
    if (channel == kShaderChannelPosition)
    {
        // Positions need elements of exactly the size of Vector3f, where the other channels
        // compare total bytes. The element size is not checked for a zero count, since no element
        // is read then.
        if (used > Scripting::GetScriptingArraySize(values) || (used && Scripting::GetManagedArrayElementSize(values) != sizeof(Vector3f)))
        {
            LogMeshError(mesh, "Mesh.vertices: the supplied count exceeds the array.", __LINE__);
            return;
        }
        // With a zero count the mesh receives null and 0 and the array's contents are not touched.
        mesh.SetVertices(used ? Scripting::GetScriptingArrayStart<Vector3f>(values) : nullptr, used);
        return;
    }
    // Blend weights and the channels after them cannot be set this way and end in the error below.
    if (channel >= kShaderChannelNormal && channel < kShaderChannelBlendWeights)
    {
        SetDataChannel(mesh, channel, format, dimension, values, used);
        return;
    }
    LogBindingError("Mesh component setting not implemented", __LINE__);
}

ScriptingArrayPtr MeshScriptBindings::GetAllocArrayFromChannelImpl(ScriptingObjectPtr self, int32_t channel, int32_t format,
                                                                   int32_t dimension)
{
    const Mesh& mesh = SelfMesh(self);
    const uint32_t count = mesh.GetVertexCount();
    // A channel outside the valid range gives null without a log entry.
    if (channel < 0 || channel >= kShaderChannelCount)
        return nullptr;
    if (channel == kShaderChannelColor)
    {
        // Format 0 returns four floats per vertex, 16 bytes each; any other format returns four
        // bytes per vertex.
        if (format == 0)
        {
            ScriptingArrayPtr array = NewValueArray("Color", 16, count);
            if (array && count)
                mesh.ExtractColors(Scripting::GetScriptingArrayStart<float>(array));
            return array;
        }
        ScriptingArrayPtr array = NewValueArray("Color32", 4, count);
        if (array && count)
            mesh.ExtractColors32(Scripting::GetScriptingArrayStart<uint8_t>(array));
        return array;
    }
    // The dimension chooses both the class and the element size: 3 gives Vector3 with 12 bytes, so
    // 100 vertices take 1200. A dimension of 1 has no class here and gives null.
    const char* className = dimension == 4 ? "Vector4" : dimension == 3 ? "Vector3" : dimension == 2 ? "Vector2" : nullptr;
    if (!className)
        return nullptr;
    ScriptingArrayPtr array = NewValueArray(className, size_t(dimension) * 4, count);
    // A mesh without vertices skips the extraction and yields an empty array, not null.
    if (array && count)
        mesh.ExtractChannelFloats(channel, dimension, Scripting::GetScriptingArrayStart<float>(array));
    return array;
}

bool MeshScriptBindings::get_canAccess(ScriptingObjectPtr self)
{
    return SelfMesh(self).GetIsReadable();
}

int32_t MeshScriptBindings::get_subMeshCount(ScriptingObjectPtr self)
{
    return SelfMesh(self).GetSubMeshCount();
}

void MeshScriptBindings::ClearImpl(ScriptingObjectPtr self, bool keepVertexLayout)
{
    SelfMesh(self).Clear(keepVertexLayout);
}

void MeshScriptBindings::RecalculateBoundsImpl(ScriptingObjectPtr self)
{
    SelfMesh(self).RecalculateBounds();
}

void MeshScriptBindings::RecalculateNormalsImpl(ScriptingObjectPtr self)
{
    SelfMesh(self).RecalculateNormals();
}

void MeshScriptBindings::MeshFilter_set_sharedMesh(ScriptingObjectPtr self, ScriptingObjectPtr mesh)
{
    MeshFilter& filter = ScriptingObjectOfType<MeshFilter>(self).GetReference();
    // The filter is read through GetReference and must exist, while the mesh goes through GetPtr
    // so that null can be assigned to leave the filter without one.
    filter.SetSharedMesh(PPtr<Mesh>(ScriptingObjectOfType<Mesh>(mesh).GetPtr()));
}

void MeshScriptBindings::MeshFilter_set_mesh(ScriptingObjectPtr self, ScriptingObjectPtr mesh)
{
    MeshFilter_set_sharedMesh(self, mesh);
}
