// Reads arbitrary bytes into engine objects through the binary transfer: the
// reader must reject short and inconsistent data without reading past it.
// Vertex data is also read through the tolerant reader as versions 1 to 3,
// then converted, copied, byte-swapped and used by a mesh's computations.
// Fonts are read through the binary reader.
// Meshes are read whole (plain or compressed, binary or tolerant as versions
// 5, 8 and 10, either byte order), then written again and measured.
// Quality and lightmap settings (with their GI settings and scene mapping)
// are read binary or tolerant as older versions, checked and written again.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>
#include "Modules/TextRendering/Public/Font.h"
#include "Modules/UI/Canvas.h"
#include "Modules/UI/CanvasGroup.h"
#include "Modules/UI/CanvasRenderer.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Camera/LightmapSettings.h"
#include "Runtime/GfxDevice/QualitySettings.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Graphics/Mesh/VertexDataConversion.h"
#include "Runtime/Serialize/TransferFunctions/BinaryWriteTransfer.h"
#include "Runtime/Serialize/TransferFunctions/TypeTreeBuildTransfer.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Serialize/TransferFunctions/BinaryReadTransfer.h"
#include "Runtime/Serialize/PreloadData.h"
#include "Runtime/Serialize/TransferOptionFlags.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/Shaders/Material.h"
#include "fuzz/Support/FuzzObjectModel.h"
#include "fuzz/Support/FuzzObjectTransfer.h"

namespace
{

template <class T>
void ReadInto(uint32_t options, const uint8_t* data, size_t size)
{
    T* object = NewRegisteredObject<T>();
    if (!object)
        return;
    BinaryReadTransfer reader(options, data, size);
    object->VirtualTransfer(reader);
    DestroySingleObject(object);
}

// The running tree of vertex data with its root stored as version 1, 2 or 3.
const TypeTree& VertexDataTree(int32_t version)
{
    static TypeTree* trees[3] = {};
    TypeTree*& tree = trees[version - 1];
    if (!tree)
    {
        tree = new TypeTree(kMemTypeTree);
        VertexData sample;
        TypeTreeBuildTransfer builder(*tree, 0);
        builder.TransferRoot(sample, "VertexData");
        tree->GetData()->m_Nodes[0].m_Version = int16_t(version);
    }
    return *tree;
}

// reader 0: the binary reader; 1-3: the tolerant reader as that version.
void ReadVertexData(VertexData& data, uint8_t reader, const uint8_t* bytes, size_t size)
{
    ReadFuzzedBytes(reader == 0 ? nullptr : &VertexDataTree(reader), reader != 0, 0, bytes, size,
                    [&data](auto& transfer) { transfer.TransferRoot(data, "VertexData"); });
}

// What the engine does with loaded vertex data: device formats, copies,
// byte order, extraction and the mesh's computations.
void UseVertexData(Mesh& mesh)
{
    const VertexData& data = mesh.GetVertexData();
    ChannelFormatTable formats;
    uint32_t changed = 0;
    ResolveDeviceVertexFormats(GetGraphicsCaps(), data, formats, changed);
    VertexData converted = VertexData::CopyWithLayout(kMemVertexData, data, data.GetChannelMask(), data.GetChannelOrder(), formats);
    converted.SwapEndian();
    VertexData packed = VertexData::CopyWithChannels(kMemVertexData, converted, converted.GetChannelMask() & 0xFFF);
    std::vector<float> floats;
    for (int c = 0; c < kShaderChannelCount && data.GetDataPointer(); ++c)
    {
        if (!data.HasChannel(c))
            continue;
        floats.resize(size_t(data.GetVertexCount()) * 4);
        mesh.ExtractChannelFloats(c, 4, floats.data());
    }
    mesh.RecalculateBounds();
    mesh.UpdateBonesAABB();
    mesh.GetPrimitiveCount();
    dynamic_array<uint8_t> written(kMemTempAlloc);
    BinaryWriteTransfer writer(0, written);
    writer.TransferRoot(packed, "VertexData");
    writer.CompleteWriting();
}

// The running tree of a mesh with its root stored as the version given.
const TypeTree& MeshTree(int32_t version)
{
    static TypeTree* trees[3] = {};
    TypeTree*& tree = trees[version == 5 ? 0 : version == 8 ? 1 : 2];
    if (!tree)
    {
        tree = new TypeTree(kMemTypeTree);
        Mesh* sample = NewRegisteredObject<Mesh>();
        TypeTreeBuildTransfer builder(*tree, 0, sample, sizeof(Mesh));
        sample->VirtualTransfer(builder);
        DestroySingleObject(sample);
        tree->GetData()->m_Nodes[0].m_Version = int16_t(version);
    }
    return *tree;
}

// reader 0: binary; 1-3: tolerant as versions 5, 8, 10; bit 2 swaps the byte order.
void ReadMeshInto(uint8_t how, const uint8_t* data, size_t size)
{
    Mesh* mesh = NewRegisteredObject<Mesh>();
    if (!mesh)
        return;
    const uint8_t reader = how & 3;
    const int32_t versions[4] = {10, 5, 8, 10};
    const uint32_t options = (how & 4) && reader != 0 ? uint32_t(kSwapEndianness) : 0u;
    ReadFuzzedBytes(reader == 0 ? nullptr : &MeshTree(versions[reader]), reader != 0, options, data, size,
                    [mesh](auto& transfer) { mesh->VirtualTransfer(transfer); });
    mesh->RecalculateBounds();
    mesh->GetPrimitiveCount();
    dynamic_array<uint32_t> triangles(kMemTempAlloc);
    mesh->GetAllTriangles(triangles);
    dynamic_array<uint8_t> written(kMemTempAlloc);
    BinaryWriteTransfer writer(0, written);
    mesh->VirtualTransfer(writer);
    writer.CompleteWriting();
    DestroySingleObject(mesh);
}

// The running tree of a settings class (after its Reset) with its root
// stored as the version given, one per class and version.
template <class T>
const TypeTree& SettingsTree(int32_t version)
{
    static TypeTree* trees[16] = {};
    TypeTree*& tree = trees[version & 15];
    if (!tree)
    {
        tree = new TypeTree(kMemTypeTree);
        T* sample = NewRegisteredObject<T>();
        sample->Reset();
        TypeTreeBuildTransfer builder(*tree, 0);
        sample->VirtualTransfer(builder);
        DestroySingleObject(sample);
        tree->GetData()->m_Nodes[0].m_Version = int16_t(version);
    }
    return *tree;
}

// how bits 0-2: 0 binary, else tolerant as versions[how]; bit 3 swaps the
// byte order. The read settings are checked, woken when asked and written again.
template <class T>
void ReadSettingsInto(uint8_t how, const int32_t (&versions)[8], bool wake, const uint8_t* data, size_t size)
{
    T* settings = NewRegisteredObject<T>();
    if (!settings)
        return;
    const uint8_t reader = how & 7;
    const uint32_t options = (how & 8) && reader != 0 ? uint32_t(kSwapEndianness) : 0u;
    ReadFuzzedBytes(reader == 0 ? nullptr : &SettingsTree<T>(versions[reader]), reader != 0, options, data, size,
                    [settings](auto& transfer) { settings->VirtualTransfer(transfer); });
    settings->CheckConsistency();
    if (wake)
        settings->AwakeFromLoad(0);
    dynamic_array<uint8_t> written(kMemTempAlloc);
    BinaryWriteTransfer writer(0, written);
    settings->VirtualTransfer(writer);
    writer.CompleteWriting();
    DestroySingleObject(settings);
}

// Applying a level would push it into the texture services: not woken.
void ReadQualitySettingsInto(uint8_t how, const uint8_t* data, size_t size)
{
    static const int32_t kVersions[8] = {5, 2, 3, 4, 5, 1, 2, 3};
    ReadSettingsInto<QualitySettings>(how, kVersions, false, data, size);
}

// The lightmap settings also rebuild their texture table, as a load does.
void ReadLightmapSettingsInto(uint8_t how, const uint8_t* data, size_t size)
{
    static const int32_t kVersions[8] = {11, 1, 3, 8, 9, 10, 11, 2};
    ReadSettingsInto<LightmapSettings>(how, kVersions, true, data, size);
}

void ReadVertexDataInto(bool intoMesh, const uint8_t* data, size_t size)
{
    if (size < 1)
        return;
    const uint8_t reader = data[0] % 4;
    Mesh* mesh = NewRegisteredObject<Mesh>();
    if (!mesh)
        return;
    mesh->UnshareMeshData();
    VertexData& target = mesh->GetSharedMeshData()->GetVertexData();
    ReadVertexData(target, reader, data + 1, size - 1);
    if (intoMesh)
        UseVertexData(*mesh);
    else
        target.SwapEndian();
    DestroySingleObject(mesh);
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool sStarted = StartFuzzObjectModel();
    if (!sStarted || size < 1)
        return 0;
    const uint8_t selector = data[0];
    const uint32_t options = (selector & 0x80) ? static_cast<uint32_t>(kDuplicatingObject) : 0u;
    if ((selector & 0x7F) >= 0x70)
    {
        ReadMeshInto(selector & 7, data + 1, size - 1);
        return 0;
    }
    if ((selector & 0x7F) >= 0x60)
    {
        ReadQualitySettingsInto(selector & 0xF, data + 1, size - 1);
        return 0;
    }
    if ((selector & 0x7F) >= 0x50)
    {
        ReadLightmapSettingsInto(selector & 0xF, data + 1, size - 1);
        return 0;
    }
    if ((selector & 0x7F) == 0x40)
    {
        ReadInto<UI::Canvas>(options, data + 1, size - 1);
        return 0;
    }
    if ((selector & 0x7F) == 0x41)
    {
        ReadInto<UI::CanvasRenderer>(options, data + 1, size - 1);
        return 0;
    }
    if ((selector & 0x7F) == 0x42)
    {
        ReadInto<TextRendering::Font>(options, data + 1, size - 1);
        return 0;
    }
    if ((selector & 0x7F) == 0x43)
    {
        ReadInto<UI::CanvasGroup>(options, data + 1, size - 1);
        return 0;
    }
    switch ((selector & 0x7F) % 7)
    {
        case 5: ReadVertexDataInto(false, data + 1, size - 1); break;
        case 6: ReadVertexDataInto(true, data + 1, size - 1); break;
        case 0: ReadInto<GameObject>(options, data + 1, size - 1); break;
        case 1: ReadInto<TagManager>(options, data + 1, size - 1); break;
        case 3: ReadInto<Material>(options, data + 1, size - 1); break;
        case 4: ReadInto<ComputeShader>(options, data + 1, size - 1); break;
        default: ReadInto<PreloadData>(options, data + 1, size - 1); break;
    }
    return 0;
}
