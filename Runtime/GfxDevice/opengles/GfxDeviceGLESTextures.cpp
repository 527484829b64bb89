// The OpenGL ES device's textures: binds through the device state's unit
// cache, uploads with the capabilities' format fall-backs (data shorter
// than its size and format imply is refused whole), deletion, textures made
// outside the engine and copies between textures.
#include <GLES3/gl32.h>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"
#include "Runtime/GfxDevice/opengles/TextureIdMapGLES.h"
#include "Runtime/GfxDevice/opengles/TextureLevelsGLES.h"
#include "Runtime/GfxDevice/CrunchCompression.h"
#include "Runtime/GfxDevice/GraphicsFormat.h"
#include "Runtime/GfxDevice/TextureSamplerParams.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Passed with the line number to the log entries and memory requests below, so both can be traced
// to these functions.
const char* const kGfxDeviceGLESTexturesFile = "Runtime/GfxDevice/opengles/GfxDeviceGLES";

// What one upload operation asks for.
struct GLESTextureUpload
{
    uint32_t target = GL_TEXTURE_2D;
    // Null skips both the size check and the conversion buffer in UploadTextureData; the format,
    // storage and recorded shape are still worked out.
    const uint8_t* data = nullptr;
    // Byte count behind data. It covers the whole mip chain of all layers, not the top level
    // alone.
    size_t size = 0;
    int32_t width = 1, height = 1;
    // Depth of a volume, else layers (6 per cube).
    int32_t depth = 1;
    uint32_t format = 0;
    // Values below 1 are read as 1.
    int32_t mipCount = 1;
    uint32_t flags = 0;
};

// Targets whose depth counts layers and that take their storage from TextureStorage whatever the
// format. GL_TEXTURE_3D is left out, because its depth is a real dimension and it needs such
// storage only in some formats.
bool IsArrayTarget(uint32_t target)
{
    return target == GL_TEXTURE_2D_ARRAY || target == GL_TEXTURE_CUBE_MAP_ARRAY;
}

// Binds through the device state rather than straight through GL, so the cache keeps matching what
// is bound. The sampler code the unit already has is passed back, which makes this a change of
// texture and not of sampler.
void BindOnUnit0(GfxDeviceGLES& device, const GLESTexture& texture)
{
    DeviceStateGLES& state = device.GetDeviceState();
    state.SetTexture(texture.name, texture.target, 0, state.GetUnitSamplerCode(0));
}

// A format that is sampled but that GL keeps in no storage of its own (the
// ARGB layouts) goes up as the first of its fall-backs that GL stores; the
// levels are converted on the CPU on the way.
uint32_t StoredUploadFormat(const ApiGLES& api, uint32_t format)
{
    // Walks the fall-back chain until a format has a GL internal format. The walk stops at format
    // 0, at a format that falls back to itself, or after 8 steps, so a looping table cannot hang
    // it. The result 0 means that nothing in the chain can be stored.
    for (int32_t step = 0; format != 0 && step < 8; ++step)
    {
        if (api.translate.GetFormat(format).internalFormat != 0)
            return format;
        const uint32_t next = GetGraphicsFormatDesc(format).fallbackFormat;
        if (next == format)
            break;
        format = next;
    }
    return 0;
}

// Replaces the whole contents of a texture. The order matters: the size is checked before anything
// changes, then the storage is kept or the GL name renewed, then the texture is bound, and then
// its record, storage and levels are filled in. False means that no level was uploaded.
bool UploadTextureData(GfxDeviceGLES& device, GLESTexture& texture, const GLESTextureUpload& upload)
{
    ApiGLES& api = device.GetApi();
    const bool volume = upload.target == GL_TEXTURE_3D;
    // A volume is one slice whose depth takes part in the mip chain, while layers are separate
    // images that all keep their count. A volume of depth 16 gives slices 1; a cube has depth 6
    // and gives slices 6.
    const int32_t slices = volume ? 1 : upload.depth;
    const int32_t mipCount = upload.mipCount < 1 ? 1 : upload.mipCount;
    // The levels are read as the format implies: data from a file that is
    // shorter would be read past its end.
    const uint64_t needed = ComputeTextureLevelsSize(upload.format, upload.width, upload.height, upload.depth, mipCount, slices, volume);
    // Refusing here, ahead of any change to the name, record or storage, leaves the texture with
    // its former contents. The sum is 64-bit, so large dimensions are compared without being cut
    // to the width of size_t.
    if (upload.data && upload.size < needed)
    {
        SubmitLogEntry(MakeLogEntry(Format("Texture upload of %d x %d %s with %d mips needs %llu bytes but has %llu; nothing was uploaded",
                                           upload.width, upload.height, GraphicsFormatName(upload.format).c_str(), mipCount,
                                           static_cast<unsigned long long>(needed), static_cast<unsigned long long>(upload.size))
                                        .c_str(),
                                    kLogModeError, kGfxDeviceGLESTexturesFile, __LINE__));
        return false;
    }

    // Two steps: the capabilities pick a format that can be sampled, then StoredUploadFormat moves
    // on from it if GL has no storage for it. The result may differ from upload.format, and the
    // levels then have to be converted.
    const uint32_t uploadFormat = StoredUploadFormat(api, GetGraphicsCaps().FindCompatibleFormat(upload.format, FormatUsage::kSample));
    // New contents of the same shape go into the storage the texture has:
    // making storage again costs a new GL texture and the driver's clear.
    const bool keepsStorage = texture.immutable && uploadFormat != 0 && texture.target == upload.target && texture.format == uploadFormat &&
                              texture.width == upload.width && texture.height == upload.height && texture.depth == upload.depth &&
                              texture.mipCount == mipCount;
    // The shape test compares the stored format, because that is what the record holds. An
    // immutable 256 x 256 texture with 1 mip that now receives 9 mips fails the test and comes
    // here; the same size, format, depth and mip count passes and is overwritten in place.
    if (texture.immutable && !keepsStorage)
    {
        // Storage made once cannot be made again (nor resized): the texture
        // starts over under a new GL name.
        device.GetDeviceState().UnbindTexture(texture.name);
        // The unbind has to come before this. GL may hand a deleted name out again, and a cache
        // that still held the old one would take the new texture for already bound and skip the
        // bind.
        api.DeleteTexture(texture.name);
        texture.name = api.CreateTexture();
        // The new name has no storage yet, so the record must not claim any until TextureStorage
        // succeeds below.
        texture.immutable = false;
    }
    // Done after the name may have changed. The swizzle and storage calls below are given a target
    // and no name, so they act on whatever is bound at that moment.
    BindOnUnit0(device, texture);
    if (uploadFormat == 0)
    {
        ConsolePrintf("No supported upload format found for format %s (%d)\n", GraphicsFormatName(upload.format).c_str(),
                      static_cast<int32_t>(upload.format));
        return false;
    }
    const GraphicsFormatDesc& desc = GetGraphicsFormatDesc(upload.format);
    // Channels 0, 1, 2, 3 in their own places need no GL call. The swizzle describes the requested
    // format's layout, so it is set only when the data goes up in that format; converted levels do
    // without it.
    const bool identitySwizzle = desc.swizzle[0] == 0 && desc.swizzle[1] == 1 && desc.swizzle[2] == 2 && desc.swizzle[3] == 3;
    if (uploadFormat == upload.format && api.capsGLES->hasTextureSwizzle && !identitySwizzle)
        api.TextureSwizzle(upload.target, desc.swizzle[0], desc.swizzle[1], desc.swizzle[2], desc.swizzle[3]);

    // The record takes the stored format, not the requested one. The next upload's shape test, the
    // sampler setup and the block size check of the copies all read it from here.
    texture.format = uploadFormat;
    texture.width = upload.width;
    texture.height = upload.height;
    texture.depth = upload.depth;
    texture.mipCount = mipCount;
    if (IsCompressedFormat(upload.format) && uploadFormat != upload.format)
        WarnDecompressingFormat(upload.format);

    // Kept storage counts as storage from the start, and the allocation below is skipped for it:
    // GL rejects a second storage call on an immutable texture.
    bool hasStorage = keepsStorage;
    const bool compressedVolume = !IsArrayTarget(upload.target) && upload.target == GL_TEXTURE_3D && IsCompressedFormat(uploadFormat);
    // Arrays, compressed volumes and formats flagged immutable get all their levels allocated at
    // once. Other textures go on with hasStorage false, which UploadTextureLevels is told through
    // the levels.
    if (!keepsStorage &&
        (IsArrayTarget(upload.target) || compressedVolume || (api.translate.GetFormat(uploadFormat).flags & kGLESFormatImmutable)))
    {
        const int32_t allocated = api.TextureStorage(upload.target, uploadFormat, mipCount, upload.width, upload.height, upload.depth);
        // The call returns how many levels it made, and zero or less means none. If 10 were asked
        // for and 7 made, the record says 7 mips and the upload below is cut to 7.
        hasStorage = allocated > 0;
        texture.immutable = hasStorage;
        if (hasStorage)
            texture.mipCount = allocated;
    }

    GLESTextureLevels levels;
    levels.target = upload.target;
    levels.slices = slices;
    levels.sourceFormat = upload.format;
    levels.data = upload.data;
    levels.destinationFormat = uploadFormat;
    levels.width = upload.width;
    levels.height = upload.height;
    levels.depth = upload.depth;
    // The smaller of the two counts, so no level is sent that the storage lacks.
    levels.mipCount = texture.mipCount < mipCount ? texture.mipCount : mipCount;
    levels.hasStorage = hasStorage;
    uint8_t* conversion = nullptr;
    if (uploadFormat != upload.format && upload.data)
    {
        // Sized for the top level, the largest, so that smaller mips fit the same buffer. Layers
        // need room for one image, a volume for all of its depth: at depth 16 that is 16 times the
        // image size, for a cube one face.
        const uint64_t largest = ComputeImageSize(upload.width, upload.height, uploadFormat) * static_cast<uint64_t>(volume ? upload.depth : 1);
        conversion = static_cast<uint8_t*>(
            AllocateMemory(static_cast<size_t>(largest), 16, kMemTempAlloc, 0, kGfxDeviceGLESTexturesFile, __LINE__));
        if (!conversion)
            return false;
        levels.conversionBuffer = conversion;
    }
    // The conversion buffer is freed right after this call, so levels.conversionBuffer is valid
    // for its duration and no longer.
    UploadTextureLevels(api, levels);
    if (conversion)
        FreeMemory(conversion, kMemTempAlloc);
    return true;
}

GLESTextureUpload MakeUpload(uint32_t target, const uint8_t* data, size_t size, int32_t width, int32_t height, int32_t depth,
                             GraphicsFormat format, int32_t mipCount, uint32_t flags)
{
    GLESTextureUpload upload;
    upload.target = target;
    upload.data = data;
    upload.size = size;
    upload.width = width;
    upload.height = height;
    upload.depth = depth;
    upload.format = static_cast<uint32_t>(format);
    upload.mipCount = mipCount;
    upload.flags = flags;
    return upload;
}

// The shared path of the whole-texture uploads. It finds or makes the record for the id, waits for
// shader writes and then hands over to UploadTextureData. Without a record the upload is dropped.
void UploadNewTexture(GfxDeviceGLES& device, TextureID id, const GLESTextureUpload& upload)
{
    GLESTexture* texture = TextureIdMapGLES::GetOrCreate(device.GetApi(), upload.target, id);
    if (!texture)
        return;
    // Shader writes into it land before the new contents.
    device.BeforeTextureUpdate(*texture);
    UploadTextureData(device, *texture, upload);
}

// The copy errors; false when nothing may be copied.
bool CheckCopyTextureCompatible(ApiGLES& api, const GLESTexture* source, const GLESTexture* destination)
{
    // The source is tested before the destination, so one message is logged even when both are
    // absent. Passing this stage also guarantees that both pointers are valid for the reads below
    // and in the callers.
    const char* error = nullptr;
    if (!source || source->name == 0)
        error = "Graphics.CopyTexture could not find source GL texture object. Maybe it is a RenderTexture that is not created yet?";
    else if (!destination || destination->name == 0)
        error = "Graphics.CopyTexture could not find destination GL texture object. Maybe it is a RenderTexture that is not created yet?";
    if (error)
    {
        SubmitLogEntry(MakeLogEntry(error, kLogModeError, kGfxDeviceGLESTexturesFile, __LINE__));
        return false;
    }
    const uint32_t sourceBlock = GetGraphicsFormatDesc(source->format).blockSize;
    const uint32_t destinationBlock = GetGraphicsFormatDesc(destination->format).blockSize;
    // Equal block sizes are the whole test; the formats themselves may differ. Two formats with
    // 16-byte blocks pass, while 8 bytes against 16 is logged and refused.
    if (sourceBlock == destinationBlock)
        return true;
    SubmitLogEntry(MakeLogEntry(Format("Graphics.CopyTexture can only copy between same texture format groups (OpenGL internal formats: "
                                       "src=%i, blockSize=%i ; dst=%i, blockSize=%i)",
                                       static_cast<int32_t>(api.translate.GetFormat(source->format).internalFormat),
                                       static_cast<int32_t>(sourceBlock),
                                       static_cast<int32_t>(api.translate.GetFormat(destination->format).internalFormat),
                                       static_cast<int32_t>(destinationBlock))
                                    .c_str(),
                                kLogModeError, kGfxDeviceGLESTexturesFile, __LINE__));
    return false;
}

// Gives a mip's extent, never below 1: size 256 at mip 3 is 32, and size 5 at mip 4 shifts to 0
// and becomes 1. From mip 31 on the shift is skipped, because shifting a 32-bit value by 32 or
// more is undefined and the result would be 1 anyway. Expects a mip of 0 or more.
int32_t MipLevelSize(int32_t size, int32_t mip)
{
    const int32_t extent = mip < 31 ? size >> mip : 0;
    return extent < 1 ? 1 : extent;
}
} // namespace

void GfxDeviceGLES::SetTextures(ShaderType, int32_t count, const GfxTextureParam* textures)
{
    for (int32_t i = 0; i < count; ++i)
    {
        // The unit to bind on travels in the parameter's first value; it is not the index in the
        // array.
        const int32_t unit = static_cast<int32_t>(textures[i].values[0]);
        const GLESTexture* texture = TextureIdMapGLES::Find(textures[i].textureID);
        // Sampling what shaders wrote waits for a texture-fetch barrier.
        if (texture)
            m_Barriers.Use(texture->writeEpoch, kGLESBarrierTextureFetch);
        // An unknown id, or a record without a GL texture, is passed on as name 0 on GL_TEXTURE_2D
        // instead of being skipped, so the unit is not simply left with its previous texture.
        const uint32_t name = texture ? texture->name : 0;
        const uint32_t target = texture && texture->name != 0 ? texture->target : GL_TEXTURE_2D;
        // The unit's sampler code is looked up only for units inside the table; others go on with
        // code 0.
        if (unit >= 0 && unit < kGLESTextureUnits)
            m_State.SetTexture(name, target, unit, m_State.GetUnitSamplerCode(unit));
        else
            m_State.SetTexture(name, target, unit, 0);
    }
}

// Stores filter and wrap modes on the texture itself. Mip filtering needs both the request and
// more than one level: hasMipMaps 1 with mipCount 1 gives false, since a mip filter over absent
// levels can leave a GL texture incomplete.
void GfxDeviceGLES::SetTextureParams(TextureID id, const GfxTextureSamplerParams& params)
{
    GLESTexture* texture = TextureIdMapGLES::Find(id);
    if (!texture)
        return;
    // A record can exist before its GL texture does. Parameters need an object to be stored on, so
    // one is created here.
    if (texture->name == 0)
        texture->name = m_Api.CreateTexture();
    // TextureSampler is given a target and no name, so the texture has to be bound first.
    BindOnUnit0(*this, *texture);
    // The texture's own filter and wrap: what it samples with on a unit without a sampler object.
    m_Api.TextureSampler(texture->target, texture->format, params.filterMode, params.wrapU, params.wrapV, params.wrapW,
                         params.hasMipMaps != 0 && texture->mipCount > 1);
}

void GfxDeviceGLES::BeforeTextureUpdate(const GLESTexture& texture)
{
    // An upload is no draw: its barrier cannot wait for the next one.
    BeforeTextureUse(texture, kGLESBarrierTextureUpdate);
}

void GfxDeviceGLES::BeforeTextureUse(const GLESTexture& texture, uint32_t barrierBits)
{
    // Unlike the Use call in SetTextures, this one takes the API and issues a needed barrier at
    // once. The write epoch tells the tracker which shader write the use has to come after.
    m_Barriers.UseNow(m_Api, texture.writeEpoch, barrierBits);
}

void GfxDeviceGLES::UploadTexture2D(TextureID texture, int32_t dimension, const uint8_t* data, size_t size, int32_t width, int32_t height,
                                    GraphicsFormat format, int32_t mipCount, uint32_t flags)
{
    uint32_t target = TranslateGLES::GetTextureTarget(dimension);
    // A dimension with no GL target is treated as plain 2D.
    if (target == 0)
        target = GL_TEXTURE_2D;
    UploadNewTexture(*this, texture, MakeUpload(target, data, size, width, height, 1, format, mipCount, flags));
}

void GfxDeviceGLES::UploadTextureCube(TextureID texture, const uint8_t* data, size_t size, int32_t faceSize, GraphicsFormat format,
                                      int32_t mipCount, uint32_t flags)
{
    // The 6 faces go in as depth, which UploadTextureData turns into 6 slices. The size check
    // therefore expects the data of all six.
    UploadNewTexture(*this, texture, MakeUpload(GL_TEXTURE_CUBE_MAP, data, size, faceSize, faceSize, 6, format, mipCount, flags));
}

void GfxDeviceGLES::UploadTexture3D(TextureID texture, const uint8_t* data, size_t size, int32_t width, int32_t height, int32_t depth,
                                    GraphicsFormat format, int32_t mipCount, uint32_t flags)
{
    // The one upload here whose depth is a true third dimension; the target makes
    // UploadTextureData treat it as a volume.
    UploadNewTexture(*this, texture, MakeUpload(GL_TEXTURE_3D, data, size, width, height, depth, format, mipCount, flags));
}

void GfxDeviceGLES::UploadTexture2DArray(TextureID texture, const uint8_t* data, size_t size, int32_t width, int32_t height, int32_t slices,
                                         GraphicsFormat format, int32_t mipCount, uint32_t flags)
{
    UploadNewTexture(*this, texture, MakeUpload(GL_TEXTURE_2D_ARRAY, data, size, width, height, slices, format, mipCount, flags));
}

void GfxDeviceGLES::UploadTextureCubeArray(TextureID texture, const uint8_t* data, size_t size, int32_t faceSize, int32_t cubes,
                                           GraphicsFormat format, int32_t mipCount, uint32_t flags)
{
    // Layers are counted in faces, as GL does for cube arrays: 4 cubes give a depth of 24.
    UploadNewTexture(*this, texture,
                     MakeUpload(GL_TEXTURE_CUBE_MAP_ARRAY, data, size, faceSize, faceSize, cubes * 6, format, mipCount, flags));
}

// Overwrites a rectangle of one mip of a 2D texture. The record's size, format and mip count stay
// as they are; the data is converted first if its format cannot be sampled.
void GfxDeviceGLES::UploadTextureSubData2D(TextureID id, int32_t, const uint8_t* data, size_t size, int32_t x, int32_t y, int32_t width,
                                           int32_t height, GraphicsFormat format, int32_t mip)
{
    GLESTexture* texture = TextureIdMapGLES::GetOrCreate(m_Api, GL_TEXTURE_2D, id);
    if (!texture || !data)
        return;
    // Counts the rectangle alone, in the format the caller's data is in and not the one it is
    // converted to.
    const uint64_t needed = ComputeImageSize(width, height, format);
    if (size < needed)
    {
        SubmitLogEntry(MakeLogEntry(Format("Texture update of %d x %d %s needs %llu bytes but has %llu; nothing was uploaded", width, height,
                                           GraphicsFormatName(format).c_str(), static_cast<unsigned long long>(needed),
                                           static_cast<unsigned long long>(size))
                                        .c_str(),
                                    kLogModeError, kGfxDeviceGLESTexturesFile, __LINE__));
        return;
    }
    // After the checks, so a refused update costs no barrier, and before the upload, which must
    // not overtake shader writes.
    BeforeTextureUpdate(*texture);
    m_State.SetTexture(texture->name, GL_TEXTURE_2D, 0, m_State.GetUnitSamplerCode(0));
    const uint32_t compatible = GetGraphicsCaps().FindCompatibleFormat(format, FormatUsage::kSample);
    if (compatible == 0)
        return;
    // Nothing to convert, so the caller's memory is uploaded directly without a temporary copy.
    if (compatible == static_cast<uint32_t>(format))
    {
        m_Api.UploadTextureLevel(GL_TEXTURE_2D, format, mip, x, y, 0, width, height, 1, data, size, true);
        return;
    }
    const uint64_t convertedSize = ComputeImageSize(width, height, compatible);
    uint8_t* converted = static_cast<uint8_t*>(
        AllocateMemory(static_cast<size_t>(convertedSize), 16, kMemTempAlloc, 0, kGfxDeviceGLESTexturesFile, __LINE__));
    if (!converted)
        return;
    // If the conversion fails, the upload is skipped and the texture keeps its texels; the buffer
    // is freed either way.
    if (ConvertImageData(format, data, compatible, converted, width, height, 1))
        m_Api.UploadTextureLevel(GL_TEXTURE_2D, compatible, mip, x, y, 0, width, height, 1, converted, static_cast<size_t>(convertedSize),
                                 true);
    FreeMemory(converted, kMemTempAlloc);
}

// Clears the sparse record and the cached bindings before the texture itself goes. An unknown id
// is ignored, so calling it twice does no harm.
void GfxDeviceGLES::DeleteTexture(TextureID id)
{
    GLESTexture* texture = TextureIdMapGLES::Find(id);
    if (!texture)
        return;
    TextureIdMapGLES::RemoveSparseTexture(id);
    m_State.UnbindTexture(texture->name);
    // The image view is a GL texture name of its own and can be bound separately, so it needs its
    // own unbind.
    if (texture->imageView != 0)
        m_State.UnbindTexture(texture->imageView);
    // Comes last because the unbinds above still read the names from the record.
    TextureIdMapGLES::Remove(m_Api, id);
}

void GfxDeviceGLES::GenerateMips(RenderSurfaceHandle surface)
{
    if (!surface.object || surface.object->textureID == 0)
        return;
    const GLESTexture* texture = TextureIdMapGLES::Find(surface.object->textureID);
    if (!texture || texture->name == 0)
        return;
    // What shaders wrote into the top level is what the chain is made from.
    BeforeTextureUpdate(*texture);
    // Name and target are both passed, so nothing is bound through the state here.
    m_Api.GenerateMipmap(texture->name, texture->target);
}

void GfxDeviceGLES::SetTextureName(TextureID id, const char* name)
{
    const GLESTexture* texture = TextureIdMapGLES::Find(id);
    // A label given before the GL texture exists is dropped, not remembered for later.
    if (texture && texture->name != 0 && name)
        m_Api.SetObjectLabel(8, texture->name, name);
}

void GfxDeviceGLES::CreateSparseTexture(TextureID id, int32_t width, int32_t height, GraphicsFormat format, int32_t mipCount,
                                        int32_t& tileWidth, int32_t& tileHeight)
{
    // Sparse storage is immutable: a texture the id named before goes first.
    DeleteTexture(id);
    // The tile size comes back through the two references. For a fresh id the delete above finds
    // nothing and returns.
    TextureIdMapGLES::CreateSparseTexture(m_Api, id, width, height, static_cast<uint32_t>(format), mipCount, tileWidth, tileHeight);
}

void GfxDeviceGLES::UploadSparseTextureTile(TextureID id, int32_t tileX, int32_t tileY, int32_t mip, const void* data, size_t dataSize)
{
    const GLESSparseTexture* sparse = TextureIdMapGLES::FindSparseTexture(id);
    if (!sparse)
        return;
    // Null data skips the size check and is still passed on to the tile update.
    if (data)
    {
        int32_t width = 0, height = 0;
        // The negative mip is raised to 0 for this size lookup; the update below receives the mip
        // as it was given.
        TextureIdMapGLES::SparseTileSize(*sparse, mip < 0 ? 0 : mip, width, height);
        // Measured in the sparse texture's own format: the caller supplies tiles in it, and no
        // conversion takes place here.
        const uint64_t needed = ComputeImageSize(width, height, sparse->format);
        if (dataSize < needed)
        {
            SubmitLogEntry(MakeLogEntry(Format("Sparse texture tile of %d x %d %s needs %llu bytes but has %llu; nothing was uploaded", width,
                                               height, GraphicsFormatName(sparse->format).c_str(), static_cast<unsigned long long>(needed),
                                               static_cast<unsigned long long>(dataSize))
                                            .c_str(),
                                        kLogModeError, kGfxDeviceGLESTexturesFile, __LINE__));
            return;
        }
    }
    // The data size is not passed on, so the check above is the last place where a short buffer
    // can be noticed.
    TextureIdMapGLES::UpdateSparseTextureTile(*this, id, tileX, tileY, mip, data);
}

void GfxDeviceGLES::RegisterNativeTexture(TextureID id, intptr_t nativeTexture, int32_t dimension)
{
    // GetOrCreateRecord gets no API, unlike GetOrCreate: the GL texture already exists and only a
    // record for it is wanted.
    GLESTexture* texture = TextureIdMapGLES::GetOrCreateRecord(id);
    if (!texture)
        return;
    // The native handle is the GL name itself in a pointer-sized integer, so its low 32 bits are
    // what counts.
    texture->name = static_cast<uint32_t>(nativeTexture);
    texture->target = m_Api.GetNativeTextureTarget(dimension, texture->name);
    if (texture->target == 0)
        texture->target = GL_TEXTURE_2D;
}

void GfxDeviceGLES::UnregisterNativeTexture(TextureID id)
{
    const GLESTexture* texture = TextureIdMapGLES::Find(id);
    if (!texture)
        return;
    // Copied first, because the name is needed by both unbinds and the record is given up at the
    // end.
    const uint32_t name = texture->name;
    m_State.UnbindTexture(name);
    m_Api.UnbindTextureFromUnits(name);
    // Release gets no API, in contrast to Remove in DeleteTexture: the GL texture was made outside
    // the engine and is left to its owner.
    TextureIdMapGLES::Release(id);
}

void* GfxDeviceGLES::GetNativeTexturePointer(TextureID id)
{
    const GLESTexture* texture = TextureIdMapGLES::Find(id);
    // The pointer carries the GL name as a value and must not be dereferenced. Null stands for an
    // unknown id as well as for a record without a GL texture.
    return reinterpret_cast<void*>(static_cast<uintptr_t>(texture ? texture->name : 0));
}

void GfxDeviceGLES::CopyTexture(TextureID src, TextureID dst)
{
    const GLESTexture* source = TextureIdMapGLES::Find(src);
    const GLESTexture* destination = TextureIdMapGLES::Find(dst);
    if (!CheckCopyTextureCompatible(m_Api, source, destination))
        return;
    // Decides whether the source's depth is passed as depth or as layers. A depth of 16 becomes 16
    // and 1 for a volume, and 1 and 16 for an array. Size and mip count come from the source, so
    // the destination has to offer at least as much.
    const bool volume = destination->target == GL_TEXTURE_3D;
    m_Api.CopyTextureImage(source->name, source->target, destination->name, destination->target, source->width, source->height,
                           volume ? source->depth : 1, volume ? 1 : source->depth, source->mipCount);
}

void GfxDeviceGLES::CopyTextureElement(TextureID src, int32_t srcElement, int32_t srcMip, TextureID dst, int32_t dstElement, int32_t dstMip)
{
    const GLESTexture* source = TextureIdMapGLES::Find(src);
    const GLESTexture* destination = TextureIdMapGLES::Find(dst);
    if (!CheckCopyTextureCompatible(m_Api, source, destination))
        return;
    // Copies one whole mip of one element from corner to corner. The extent is the source mip's: a
    // 256 x 64 texture at mip 3 copies 32 x 8, and the destination mip must have room for it.
    m_Api.CopyTextureSubImage(source->name, source->target, srcMip, 0, 0, srcElement, destination->name, destination->target, dstMip, 0, 0,
                              dstElement, MipLevelSize(source->width, srcMip), MipLevelSize(source->height, srcMip), 1);
}

void GfxDeviceGLES::CopyTextureRegion(TextureID src, int32_t srcElement, int32_t srcMip, int32_t srcX, int32_t srcY, int32_t width,
                                      int32_t height, TextureID dst, int32_t dstElement, int32_t dstMip, int32_t dstX, int32_t dstY)
{
    const GLESTexture* source = TextureIdMapGLES::Find(src);
    const GLESTexture* destination = TextureIdMapGLES::Find(dst);
    if (!CheckCopyTextureCompatible(m_Api, source, destination))
        return;
    // The rectangle is passed on unclamped, so the caller keeps it inside both mips. With
    // block-compressed formats GL also expects it to follow the block edges.
    m_Api.CopyTextureSubImage(source->name, source->target, srcMip, srcX, srcY, srcElement, destination->name, destination->target, dstMip,
                              dstX, dstY, dstElement, width, height, 1);
}
