/*
 * Checks the client's bookkeeping records on their own, with no device or render thread. Surface
 * records point at a real surface and pass their description to it, while alias records take
 * theirs from it. Buffer staging owns memory only during a write, and a read-back record accepts
 * an outcome only if it belongs to its latest request. The records come from paired allocate and
 * free functions, and the surface ones also clear the caller's pointer.
 */
#include <gtest/gtest.h>
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/threaded/GfxClientResourceRecords.h"

namespace
{
TEST(GfxClientResourceRecords, SurfaceRecordsStartWithTheirDefaultsAndStandForTheirRealSurface)
{
    // Both kinds of surface share these defaults; only colorSurface follows the argument.
    for (const bool color : {true, false})
    {
        SCOPED_TRACE(color ? "colour" : "depth");
        ClientRenderSurface* record = AllocClientRenderSurface(color);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->samples, 1);
        EXPECT_EQ(record->mipCount, 1);
        EXPECT_EQ(record->dimension, 2);
        EXPECT_EQ(record->clientRecord, 1);
        EXPECT_EQ(record->colorSurface, color);
        EXPECT_FALSE(record->backBuffer);
        EXPECT_EQ(record->width, 0);
        EXPECT_EQ(record->flags, 0u);
        EXPECT_EQ(record->realSurface, nullptr);
        EXPECT_EQ(record->aliasValue, 0);
        EXPECT_EQ(record->useState, kClientSurfaceClean);

        // A record stands for its real surface; any other surface for itself.
        RenderSurfaceBase real;
        // A width unlike the record's 64, so that the copy further down is visible.
        real.width = 300;
        // With no real surface attached the answer is null, not the record itself.
        EXPECT_EQ(RealSurfaceOf(record), nullptr);
        record->realSurface = &real;
        EXPECT_EQ(RealSurfaceOf(record), &real);
        EXPECT_EQ(RealSurfaceOf(&real), &real);
        // A plain surface is not taken for a record, so callers can pass either kind and test the
        // result.
        EXPECT_EQ(AsClientRenderSurface(&real), nullptr);

        // Before the platform creation the record's description goes into the real surface.
        record->width = 64;
        record->height = 32;
        record->flags = kSurfaceDynamicallyScaled;
        // Copies the description but not the mark of a client record: the width goes from 300 to
        // 64, while clientRecord stays 0 in the real surface and 1 in the record.
        PrepareRealSurfaceFromRecord(*record);
        EXPECT_EQ(real.width, 64);
        EXPECT_EQ(real.height, 32);
        EXPECT_EQ(real.flags, kSurfaceDynamicallyScaled);
        EXPECT_EQ(real.clientRecord, 0) << "the real surface is not a client record";
        EXPECT_EQ(record->clientRecord, 1);

        // The real surface is a local variable and still attached here, so freeing the record must
        // leave it alone.
        FreeClientRenderSurface(record);
        EXPECT_EQ(record, nullptr);
    }
}

TEST(GfxClientResourceRecords, AnAliasRecordTakesTheRealSurfacesDescriptionAndValue)
{
    RenderSurfaceBase real;
    real.width = 128;
    real.height = 96;
    real.colorSurface = true;
    real.textureID = 42;
    ClientRenderSurface* alias = AllocClientRenderSurfaceAlias();
    ASSERT_NE(alias, nullptr);
    EXPECT_FALSE(alias->colorSurface);
    // Set to something other than clean first, so the check below shows that setting the alias
    // resets it.
    alias->useState = kClientSurfaceDrawn;
    SetClientRenderSurfaceAlias(*alias, &real, 7);
    EXPECT_EQ(alias->width, 128);
    EXPECT_EQ(alias->height, 96);
    EXPECT_TRUE(alias->colorSurface);
    EXPECT_EQ(alias->textureID, 42u);
    // Taking over the description must not overwrite this mark, or the alias would no longer count
    // as a client record.
    EXPECT_EQ(alias->clientRecord, 1);
    EXPECT_EQ(alias->realSurface, &real);
    EXPECT_EQ(alias->aliasValue, 7);
    EXPECT_EQ(alias->useState, kClientSurfaceClean);
    FreeClientRenderSurfaceAlias(alias);
    EXPECT_EQ(alias, nullptr);
}

TEST(GfxClientResourceRecords, BufferStagingHoldsMemoryOnlyBetweenBeginAndEnd)
{
    GfxBuffer buffer;
    // A buffer has no staging record until one is attached, so callers have to expect null here.
    EXPECT_EQ(GetClientBufferStaging(buffer), nullptr);
    AttachClientBufferStaging(buffer);
    ClientBufferStaging* staging = GetClientBufferStaging(buffer);
    ASSERT_NE(staging, nullptr);
    EXPECT_EQ(staging->data, nullptr);

    staging->data = AllocateStagingMemory(100);
    ASSERT_NE(staging->data, nullptr);
    // Staging memory is aligned to 32 bytes.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(staging->data) % 32, 0u);
    staging->size = 100;
    // Gives the memory back and clears both pointer and size, which leaves the record ready for
    // the next write.
    ReleaseStagingMemory(*staging);
    EXPECT_EQ(staging->data, nullptr);
    EXPECT_EQ(staging->size, 0u);
    // Zero bytes yield null rather than an empty allocation.
    EXPECT_EQ(AllocateStagingMemory(0), nullptr);

    // Memory written in place is the real device's: nothing to free.
    staging->data = kClientStagingInPlace;
    // The marker is not an address from AllocateStagingMemory, so the release must only clear it
    // and never pass it to the allocator.
    ReleaseStagingMemory(*staging);
    EXPECT_EQ(staging->data, nullptr);

    // Freeing the record frees a write still in progress.
    staging->data = AllocateStagingMemory(16);
    FreeClientBufferStaging(buffer);
    EXPECT_EQ(buffer.clientStaging, nullptr);
}

TEST(GfxClientResourceRecords, ReadbackTakesOnlyItsLatestRequestsStatusAndComputeHandlesStartEmpty)
{
    ThreadedAsyncReadbackData* data = AllocThreadedAsyncReadbackData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->GetStatus(), kAsyncReadbackFailed);
    EXPECT_EQ(data->requestIndex, 0);
    // Starts at -1 while requestIndex starts at 0, so a new record never looks as if a request had
    // completed.
    EXPECT_EQ(data->completedRequest.load(), -1);
    EXPECT_EQ(data->real, nullptr);

    data->requestIndex = 2;
    data->SetStatus(1);
    data->PublishCompletion(1, 0);
    // Request 2 is the latest, so the outcome 0 published for request 1 is ignored and the status
    // stays 1. Once request 2 publishes 5, that value is taken.
    EXPECT_FALSE(data->TakeCompletedStatus()) << "an older request's outcome";
    EXPECT_EQ(data->GetStatus(), 1u);
    data->PublishCompletion(2, 5);
    EXPECT_TRUE(data->TakeCompletedStatus());
    EXPECT_EQ(data->GetStatus(), 5u);
    FreeThreadedAsyncReadbackData(data);

    ClientComputeProgram* program = AllocClientComputeProgram();
    ASSERT_NE(program, nullptr);
    // The real object is empty at first for programs and constant buffers alike; a constant buffer
    // already knows its size.
    EXPECT_EQ(program->real, nullptr);
    FreeClientComputeProgram(program);
    ClientComputeConstantBuffer* constants = AllocClientComputeConstantBuffer(64);
    ASSERT_NE(constants, nullptr);
    EXPECT_EQ(constants->real, nullptr);
    EXPECT_EQ(constants->size, 64);
    FreeClientComputeConstantBuffer(constants);
}
} // namespace
