/*
 * Keeps emission in two stages: a workspace with one colour and dynamic flag per material cluster,
 * and buffers with one four-float entry per sample point. Marking a material dynamic comes first,
 * since setting a colour only touches clusters already flagged. A colour set in the workspace
 * reaches the sample points only when the emissive buffer is next initialised or updated. Buffers
 * are fetched through GetGISolverBufferEntries, and a null result ends the operation with false
 * before any sample point is written.
 */
#include "Platform/GI/GIAlbedoOperations.h"
#include <cstring>
#include "Platform/GI/GIDataObjects.h"
#include "Platform/GI/GISolverBuffers.h"
#include "Runtime/Math/Half.h"

namespace GIAlbedoOperationSteps
{
constexpr uint32_t kLookupKind = 0x4C4F4F4Bu;
// Floats per entry, both for a cluster and for a sample point. In a cluster the first three are
// the colour and the fourth is the dynamic flag, zero meaning not dynamic.
constexpr size_t kEntryFloats = 4;

// A negative parameter becomes zero here, so the later casts to unsigned types cannot wrap to a
// huge count.
int32_t ClusterCount(const GIMaterialData& material)
{
    return material.firstParameter > 0 ? material.firstParameter : 0;
}

// The match flags of the lookup workspace, laid out afresh for the material.
uint32_t* LayOutLookup(const GIMaterialData& material, void* lookupWorkspace)
{
    if (!lookupWorkspace)
        return nullptr;
    const GISolverBufferHeader header{kLookupKind, uint32_t(ClusterCount(material)), {0, 0}};
    // The header is followed directly by one 32-bit flag per cluster, the layout
    // CalcGIMaterialGuidsLookupWorkspaceSize sizes. Only null is checked, so the caller must
    // supply at least that many bytes. The flags are still unset until LookUpMaterial writes them.
    std::memcpy(lookupWorkspace, &header, sizeof(header));
    return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lookupWorkspace) + sizeof(header));
}

// Every cluster is the material's (see the header); false without one.
bool LookUpMaterial(const GIMaterialData& material, uint32_t* matches)
{
    const int32_t clusters = ClusterCount(material);
    for (int32_t cluster = 0; cluster < clusters; ++cluster)
        matches[cluster] = 1;
    return clusters > 0;
}

// The pitch may exceed the row's own bytes but not fall short: 10 RGBA8 texels need at least 40
// bytes, 10 half-float texels 80. The products are taken in 64 bits so that large sizes do not
// overflow. Null texels pass only for an image of zero area.
bool IsImageUsable(const GIBufferTextureDesc& image, GITexelFormat format)
{
    const int64_t texelBytes = format == kGITexelRGBA8 ? 4 : 8;
    if (image.format != format || image.width < 0 || image.height < 0 || image.rowPitch < int64_t(image.width) * texelBytes)
        return false;
    return image.texels || int64_t(image.width) * image.height == 0;
}

// The image's mean RGBA, each channel in [0, 1] for 8-bit texels.
void MeanOf(const GIBufferTextureDesc& image, float mean[4])
{
    // Summing in double keeps small contributions from being lost in large images. Two RGBA8
    // texels with red 255 and 0 give a mean red of 0.5.
    double sums[4] = {0.0, 0.0, 0.0, 0.0};
    const uint8_t* rows = static_cast<const uint8_t*>(image.texels);
    for (int32_t y = 0; y < image.height; ++y)
    {
        const uint8_t* row = rows + size_t(y) * size_t(image.rowPitch);
        for (int32_t x = 0; x < image.width; ++x)
            for (size_t channel = 0; channel < kEntryFloats; ++channel)
            {
                if (image.format == kGITexelRGBA8)
                    sums[channel] += row[size_t(x) * 4 + channel] / 255.0;
                else
                {
                    uint16_t half;
                    // Copied bytewise because the row pitch need not keep 16-bit values aligned.
                    // Half-float channels are not clamped, so the mean can exceed 1.
                    std::memcpy(&half, row + size_t(x) * 8 + channel * 2, sizeof(half));
                    sums[channel] += HalfToFloat(half);
                }
            }
    }
    const double area = double(image.width) * double(image.height);
    // An image of zero area gives a mean of zero in all four channels instead of dividing by zero.
    for (size_t channel = 0; channel < kEntryFloats; ++channel)
        mean[channel] = area > 0.0 ? float(sums[channel] / area) : 0.0f;
}

// The dynamic colour of each point's cluster where it is dynamic.
void ApplyDynamicEmission(const float* materials, uint32_t clusters, float* points, uint32_t pointCount)
{
    // Testing clusters in the condition stops the loop before the modulo could divide by zero.
    // With 3 clusters, point 7 takes cluster 1, whose entry starts at float 4.
    for (uint32_t point = 0; clusters && point < pointCount; ++point)
    {
        const float* cluster = materials + size_t(point % clusters) * kEntryFloats;
        // Points of clusters that are not dynamic keep what the buffer already holds, normally the
        // image's fill.
        if (cluster[3] == 0.0f)
            continue;
        float* entry = points + size_t(point) * kEntryFloats;
        entry[0] = cluster[0];
        entry[1] = cluster[1];
        entry[2] = cluster[2];
        entry[3] = 1.0f;
    }
}

void Fill(float* points, uint32_t count, const float value[4])
{
    for (uint32_t point = 0; point < count; ++point)
        std::memcpy(points + size_t(point) * kEntryFloats, value, kEntryFloats * sizeof(float));
}
} // namespace GIAlbedoOperationSteps

size_t CalcGIMaterialGuidsLookupWorkspaceSize(const GIMaterialData& material)
{
    return sizeof(GISolverBufferHeader) + size_t(GIAlbedoOperationSteps::ClusterCount(material)) * sizeof(uint32_t);
}

// Sets only the flag and leaves the colour floats as they are, so the cluster emits whatever
// colour the workspace holds until SetGIMaterialEmissiveColour replaces it.
bool InitialiseGIMaterialEmissiveAsDynamic(const GIMaterialData& material, void* dynamicWorkspace, void* lookupWorkspace,
                                           const GIMaterialGuid& /*guid*/)
{
    using namespace GIAlbedoOperationSteps;
    float* materials = GetGISolverBufferEntries(dynamicWorkspace, kGIBufferDynamicMaterials, ClusterCount(material));
    uint32_t* matches = materials ? LayOutLookup(material, lookupWorkspace) : nullptr;
    if (!matches || !LookUpMaterial(material, matches))
        return false;
    for (int32_t cluster = 0; cluster < ClusterCount(material); ++cluster)
        if (matches[cluster])
            materials[size_t(cluster) * kEntryFloats + 3] = 1.0f;
    return true;
}

bool SetGIMaterialEmissiveColour(const GIMaterialData& material, void* dynamicWorkspace, void* lookupWorkspace, const GIMaterialGuid& /*guid*/,
                                 const float rgb[3])
{
    using namespace GIAlbedoOperationSteps;
    float* materials = GetGISolverBufferEntries(dynamicWorkspace, kGIBufferDynamicMaterials, ClusterCount(material));
    // The lookup is laid out only once the dynamic workspace has been accepted, so a rejected one
    // leaves the lookup memory untouched.
    uint32_t* matches = materials ? LayOutLookup(material, lookupWorkspace) : nullptr;
    if (!matches || !LookUpMaterial(material, matches))
        return false;
    bool anyDynamic = false;
    for (int32_t cluster = 0; cluster < ClusterCount(material); ++cluster)
    {
        float* entry = materials + size_t(cluster) * kEntryFloats;
        // The flag is tested but never set here: a cluster that was not made dynamic beforehand
        // keeps its colour, and if all are like that the result is false.
        if (!matches[cluster] || entry[3] == 0.0f)
            continue;
        entry[0] = rgb[0];
        entry[1] = rgb[1];
        entry[2] = rgb[2];
        anyDynamic = true;
    }
    return anyDynamic;
}

bool InitialiseGIAlbedoBufferFromTexture(const void* dynamicWorkspace, const GIMaterialData& material, const GIBufferTextureDesc& image,
                                         float scale, void* albedoBuffer)
{
    using namespace GIAlbedoOperationSteps;
    float* points = GetGISolverBufferEntries(albedoBuffer, kGIBufferAlbedo);
    // The dynamic workspace is only validated against the material; none of its colours enter the
    // albedo.
    if (!points || !GetGISolverBufferEntries(dynamicWorkspace, kGIBufferDynamicMaterials, ClusterCount(material)) ||
        !IsImageUsable(image, kGITexelRGBA8))
        return false;
    float mean[4];
    MeanOf(image, mean);
    // The scale applies to the colour and not to alpha, without clamping: mean red 0.5 at scale 3
    // stores 1.5.
    const float value[4] = {mean[0] * scale, mean[1] * scale, mean[2] * scale, mean[3]};
    Fill(points, GetGISolverBufferCount(albedoBuffer), value);
    return true;
}

bool InitialiseGIEmissiveBufferFromTexture(const void* dynamicWorkspace, const GIMaterialData& material, const GIBufferTextureDesc& image,
                                           float scale, void* emissiveBuffer)
{
    using namespace GIAlbedoOperationSteps;
    float* points = GetGISolverBufferEntries(emissiveBuffer, kGIBufferEmissive);
    const float* materials = GetGISolverBufferEntries(dynamicWorkspace, kGIBufferDynamicMaterials, ClusterCount(material));
    if (!points || !materials || !IsImageUsable(image, kGITexelRGBAHalf))
        return false;
    float mean[4];
    MeanOf(image, mean);
    const float value[4] = {mean[0] * scale, mean[1] * scale, mean[2] * scale, 1.0f};
    const uint32_t count = GetGISolverBufferCount(emissiveBuffer);
    Fill(points, count, value);
    // Must follow the fill, which would otherwise overwrite the dynamic colours. These go in as
    // set, without the image's scale.
    ApplyDynamicEmission(materials, GetGISolverBufferCount(dynamicWorkspace), points, count);
    return true;
}

// Changes nothing and only reports whether both buffers are present and of the expected kind.
bool UpdateGIAlbedoBuffer(const void* dynamicWorkspace, void* albedoBuffer)
{
    // The null solver's materials have no dynamic albedo: the buffer stays.
    return GetGISolverBufferEntries(dynamicWorkspace, kGIBufferDynamicMaterials) && GetGISolverBufferEntries(albedoBuffer, kGIBufferAlbedo);
}

// Rewrites only the points of dynamic clusters, so a new colour takes effect without the image
// being averaged again. There is no material to compare with, so the cluster count comes from the
// workspace itself.
bool UpdateGIEmissiveBuffer(const void* dynamicWorkspace, void* emissiveBuffer)
{
    using namespace GIAlbedoOperationSteps;
    const float* materials = GetGISolverBufferEntries(dynamicWorkspace, kGIBufferDynamicMaterials);
    float* points = GetGISolverBufferEntries(emissiveBuffer, kGIBufferEmissive);
    if (!materials || !points)
        return false;
    ApplyDynamicEmission(materials, GetGISolverBufferCount(dynamicWorkspace), points, GetGISolverBufferCount(emissiveBuffer));
    return true;
}
