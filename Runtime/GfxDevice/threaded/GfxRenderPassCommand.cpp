/*
 * Turns a render pass setup into one stream command and back. The writer and the reader must
 * mirror each other value by value, since the payload carries counts but no field tags. Each count
 * passes ReadCount before it sizes an array, and the first bad one ends the read, leaving the
 * setup partly filled and the reader in the middle of the payload.
 */
#include "Runtime/GfxDevice/threaded/GfxRenderPassCommand.h"
#include <cstddef>
#include <cstring>
#include "Runtime/GfxDevice/RenderPassSetup.h"
#include "Runtime/GfxDevice/threaded/GfxCommandStream.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char* const kRenderPassCommandFile = "Runtime/GfxDevice/threaded/GfxRenderPassCommand";
// Far above what a pass holds (eight colour outputs, a handful of sub-passes).
constexpr int64_t kMaxPassCount = 1024;
static_assert(sizeof(RenderPassAttachment) == 40, "an attachment travels as 40 bytes");
// Covers the record up to the end of mipFaceSlice. A field added after that one would not be sent
// until this is changed.
constexpr size_t kAttachmentFieldBytes = offsetof(RenderPassAttachment, mipFaceSlice) + sizeof(int32_t);

void WriteIndices(GfxCommandWriter& writer, const dynamic_array<int32_t>& indices)
{
    // An empty list still writes its count of 0, because the reader expects a count for each list.
    writer.WriteValue<int64_t>(static_cast<int64_t>(indices.size()));
    writer.WriteArray(indices.data(), static_cast<uint32_t>(indices.size()), sizeof(int32_t), 4);
}

bool ReadCount(GfxCommandReader& reader, size_t& count)
{
    const int64_t value = reader.ReadValue<int64_t>();
    // Tested as a signed 64-bit value, before the cast could turn -1 into a huge size. Both 0 and
    // 1024 pass.
    if (value < 0 || value > kMaxPassCount)
    {
        SubmitLogEntry(MakeLogEntry("Render pass command holds a count no pass has", kLogModeError, kRenderPassCommandFile, __LINE__));
        return false;
    }
    count = static_cast<size_t>(value);
    return true;
}

bool ReadIndices(GfxCommandReader& reader, dynamic_array<int32_t>& indices)
{
    size_t count = 0;
    if (!ReadCount(reader, count))
        return false;
    // The elements need no clearing, as the read below fills all of them.
    indices.resize_uninitialized(count);
    reader.ReadArray(indices.data(), static_cast<uint32_t>(count), sizeof(int32_t), 4);
    return true;
}
} // namespace

void WriteRenderPassCommand(GfxCommandWriter& writer, const RenderPassSetup& setup)
{
    writer.WriteCommand(kGfxCmd_BeginRenderPassImpl);
    writer.WriteValue<int64_t>(static_cast<int64_t>(setup.subPasses.size()));
    for (const RenderSubPass& subPass : setup.subPasses)
    {
        WriteIndices(writer, subPass.inputs);
        WriteIndices(writer, subPass.colorOutputs);
        writer.WriteByteCell(subPass.depthFlag);
    }
    writer.WriteValue<int64_t>(static_cast<int64_t>(setup.attachments.size()));
    // Field by field into zeroed blocks: the record's padding carries nothing.
    for (const RenderPassAttachment& attachment : setup.attachments)
        std::memcpy(writer.WriteBlock(sizeof(RenderPassAttachment), 8), &attachment, kAttachmentFieldBytes);
    writer.WriteValue<int32_t>(setup.depthAttachment);
    writer.Submit();
}

bool ReadRenderPassCommand(GfxCommandReader& reader, RenderPassSetup& setup)
{
    size_t subPasses = 0;
    if (!ReadCount(reader, subPasses))
        return false;
    setup.subPasses.resize(subPasses);
    for (RenderSubPass& subPass : setup.subPasses)
    {
        // Inputs come first, as in the writer. The || stops at the first list that fails, so
        // nothing is read after a bad count.
        if (!ReadIndices(reader, subPass.inputs) || !ReadIndices(reader, subPass.colorOutputs))
            return false;
        subPass.depthFlag = reader.ReadByteCell();
    }
    size_t attachments = 0;
    if (!ReadCount(reader, attachments))
        return false;
    setup.attachments.resize(attachments);
    // The writer emits one block per attachment. As 40 is a multiple of 8, alignment adds no gap
    // between them, and they are read here as one array.
    reader.ReadArray(setup.attachments.data(), static_cast<uint32_t>(attachments), sizeof(RenderPassAttachment), 8);
    setup.depthAttachment = reader.ReadValue<int32_t>();
    return true;
}
