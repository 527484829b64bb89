// Sorting and batching a canvas's records: which records share batches and sub-batches, in what
// order they draw, and what each sub-batch's property sheet says.
#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "tests/Modules/UI/BatchRecordSupport.h"
#include "tests/Support/LogCapture.h"

namespace BatchGeneratorTests
{
using namespace BatchRecordSupport;
using UI::ElementDrawRecord;

// Sub-batch sizes per batch, with -1 for a nested-canvas batch.
std::vector<std::vector<int32_t>> Shape(const UI::BatchGenerator& generator)
{
    // One inner list per batch. {{8, 4}} is one batch with two sub-batches, {{4}, {4}} two batches
    // with one each.
    std::vector<std::vector<int32_t>> shape;
    for (const UI::CanvasBatch& batch : generator.GetBatches())
    {
        std::vector<int32_t> subBatches;
        // The marker doesn't replace the sub-batch sizes, so an expected {-1} also says that a
        // nested-canvas batch owns no sub-batches.
        if (batch.nestedCanvas)
            subBatches.push_back(-1);
        // Sub-batches of all batches lie in one array; each batch names its first and its count.
        for (uint32_t i = 0; i < batch.subBatchCount; ++i)
            subBatches.push_back(static_cast<int32_t>(generator.GetSubBatches()[batch.firstSubBatch + i].range.vertexCount));
        shape.push_back(subBatches);
    }
    return shape;
}

// Lists the record indices in drawing order: {0, 2, 1} means that the third record given is drawn
// second.
std::vector<int32_t> Order(const Batched& batched)
{
    std::vector<int32_t> order;
    for (const ElementDrawRecord& record : batched.sorted)
        order.push_back(record.recordIndex);
    return order;
}

// Takes the record by value, as the helpers below do, so the caller's record keeps its settings.
ElementDrawRecord Tilted(ElementDrawRecord record)
{
    record.flat = 0;
    return record;
}

ElementDrawRecord Nested(ElementDrawRecord record)
{
    record.nestedCanvas = 1;
    return record;
}

// Only x varies between calls; the size is 10 by 10 and the y entry stays as the record had it.
// Two clipped records thus differ in their rect by x alone.
ElementDrawRecord Clipped(ElementDrawRecord record, float x)
{
    record.clipEnabled = 1;
    record.clipRect[0] = x;
    record.clipRect[2] = 10.0f;
    record.clipRect[3] = 10.0f;
    return record;
}

ElementDrawRecord WithAlphaTexture(ElementDrawRecord record, int32_t alphaTexture)
{
    record.alphaTextureID = alphaTexture;
    return record;
}

TEST(BatchGeneratorTest, CanvasesBatchAsTheirOverlapsAndMaterialsAllow)
{
    struct Case
    {
        const char* what;
        std::vector<ElementDrawRecord> records;
        std::vector<int32_t> order;
        // Expected result in the form Shape returns: vertex counts of the sub-batches, grouped by
        // batch.
        std::vector<std::vector<int32_t>> shape;
    };
    // Records are drawn out of their given order only where overlaps allow. In the first two cases
    // the third image touches nothing, so it moves up beside the first and 4 + 4 vertices share a
    // sub-batch. The tilted record stops such moves: without it, material 1 could sort ahead of
    // material 2, as in the last case. A sub-batch holds at most 65535 vertices: 65531 + 4 fits,
    // 65532 + 4 does not.
    const Case cases[] = {
        {"images around a text of another texture join",
         {MakeRecord(1, 10, 0, 0, 10, 10), MakeRecord(1, 20, 20, 0, 30, 10), MakeRecord(1, 10, 40, 0, 50, 10)},
         {0, 2, 1},
         {{8, 4}}},
        {"an image over a text of another texture draws after it",
         {MakeRecord(1, 10, 0, 0, 10, 10), MakeRecord(1, 20, 5, 5, 15, 15), MakeRecord(1, 10, 40, 0, 50, 10)},
         {0, 2, 1},
         {{8, 4}}},
        {"an element out of the plane splits the sort",
         {MakeRecord(2, 10, 0, 0, 10, 10), Tilted(MakeRecord(1, 20, 100, 0, 110, 10)), MakeRecord(1, 10, 200, 0, 210, 10)},
         {0, 1, 2},
         {{4}, {4, 4}}},
        {"a nested canvas gets a batch of its own",
         {MakeRecord(1, 10, 0, 0, 10, 10), Nested(MakeRecord(0, 0, 20, 0, 30, 10)), MakeRecord(1, 10, 40, 0, 50, 10)},
         {0, 1, 2},
         {{4}, {-1}, {4}}},
        {"65535 vertices stay one sub-batch", {MakeRecord(1, 10, 0, 0, 10, 10, 65531), MakeRecord(1, 10, 20, 0, 30, 10)}, {0, 1}, {{65535}}},
        {"65536 make two", {MakeRecord(1, 10, 0, 0, 10, 10, 65532), MakeRecord(1, 10, 20, 0, 30, 10)}, {0, 1}, {{65532, 4}}},
        {"only the alpha texture differs",
         {WithAlphaTexture(MakeRecord(1, 10, 0, 0, 10, 10), 7), WithAlphaTexture(MakeRecord(1, 10, 20, 0, 30, 10), 8)},
         {0, 1},
         {{8}}},
        {"clip rects within 1e-6", {Clipped(MakeRecord(1, 10, 0, 0, 10, 10), 1.0f), Clipped(MakeRecord(1, 10, 20, 0, 30, 10), 1.0000005f)}, {0, 1}, {{8}}},
        {"clip rects further apart", {Clipped(MakeRecord(1, 10, 0, 0, 10, 10), 1.0f), Clipped(MakeRecord(1, 10, 20, 0, 30, 10), 1.001f)}, {0, 1}, {{4, 4}}},
        {"materials make batches", {MakeRecord(2, 10, 0, 0, 10, 10), MakeRecord(1, 10, 20, 0, 30, 10)}, {1, 0}, {{4}, {4}}},
    };
    for (const Case& c : cases)
    {
        // A new generator per case, so no batches or sheets carry over from the case before.
        UI::BatchGenerator generator;
        const Batched batched = SortAndBatch(generator, c.records);
        EXPECT_EQ(Order(batched), c.order) << c.what;
        EXPECT_EQ(Shape(generator), c.shape) << c.what;
    }
}

TEST(BatchGeneratorTest, ItemsFollowTheirSubBatchesAndANestedMarkerIsInvalid)
{
    UI::BatchGenerator generator;
    // The nested record separates the large one from the two small ones, which share a material
    // and texture and so end up together.
    const Batched batched = SortAndBatch(generator, {MakeRecord(1, 10, 0, 0, 10, 10, 65532), Nested(MakeRecord(0, 0, 20, 0, 30, 10)),
                                                     MakeRecord(1, 10, 40, 0, 50, 10), MakeRecord(1, 10, 60, 0, 70, 10)});
    ASSERT_EQ(batched.items.size(), 4u);
    EXPECT_EQ(batched.items[0].valid, 1);
    EXPECT_EQ(batched.items[1].valid, 0) << "the nested marker";
    // The second sub-batch starts behind the 65532 vertices of the first. Both of its items carry
    // that same base, not a running position within the sub-batch.
    EXPECT_EQ(batched.items[2].baseVertex, 65532u);
    EXPECT_EQ(batched.items[3].baseVertex, 65532u) << "one sub-batch after the marker";
    // Index 1 is the sub-batch after the marker, as the nested batch adds none.
    const UI::CanvasSubBatch& second = generator.GetSubBatches()[1];
    // Four vertices make a quad with six 16-bit indices: 65532 / 4 = 16383 quads, 98298 indices,
    // 196596 bytes.
    EXPECT_EQ(second.range.firstIndexByte, 2u * (65532u / 4u * 6u));
    EXPECT_EQ(second.range.indexCount, 12u);
    // The right edge of the last record, the farthest of the four.
    EXPECT_EQ(generator.GetBoundsMax().x, 70.0f);
}

TEST(BatchGeneratorTest, ARecordTooLargeForAnySubBatchIsLeftOutWithOneWarningPerMesh)
{
    UI::BatchGenerator generator;
    ScopedLogCapture capture;
    // 70000 vertices exceed the 65535 limit even in a sub-batch of their own, so splitting can't
    // help.
    std::vector<ElementDrawRecord> records = {MakeRecord(1, 10, 0, 0, 10, 10, 70000), MakeRecord(1, 10, 20, 0, 30, 10, 70000),
                                              MakeRecord(1, 10, 40, 0, 50, 10)};
    const Batched batched = SortAndBatch(generator, records);
    // Counts every captured message, so the test also fails if something else is logged.
    EXPECT_EQ(capture.Count(), 1u) << "both records share one (absent) mesh";
    EXPECT_EQ(batched.items[0].valid, 0);
    EXPECT_EQ(batched.items[1].valid, 0);
    // The record after the two dropped ones is still batched normally, and it alone appears in the
    // shape.
    EXPECT_EQ(batched.items[2].valid, 1);
    EXPECT_EQ(Shape(generator), (std::vector<std::vector<int32_t>>{{4}}));
}

TEST(BatchGeneratorTest, BreakReasonsComeInTheirOrder)
{
    const ElementDrawRecord base = MakeRecord(1, 10, 0, 0, 10, 10);
    ElementDrawRecord other = base;
    // A distinct index, as two different records have. The last check shows that a record compared
    // with itself gives 0 even when it isn't flat.
    other.recordIndex = 1;
    struct Case
    {
        const char* what;
        void (*change)(ElementDrawRecord&);
        // Only the first reason found is returned, never a combination, although the values are
        // single bits.
        int32_t reason;
    };
    // Several cases change more than one field to pin down the order. The second one offers
    // reasons 1, 2 and 4 at once and must report 1.
    const Case cases[] = {
        {"nothing", [](ElementDrawRecord&) {}, 0},
        {"not flat, and everything else", [](ElementDrawRecord& r) { r.flat = 0; r.nestedCanvas = 1; r.materialID = 2; }, 1},
        {"nested before material", [](ElementDrawRecord& r) { r.nestedCanvas = 1; r.materialID = 2; }, 2},
        {"material before clip", [](ElementDrawRecord& r) { r.materialID = 2; r.clipEnabled = 1; }, 4},
        {"clip flag before texture", [](ElementDrawRecord& r) { r.clipEnabled = 1; r.mainTextureID = 3; }, 8},
        {"texture before alpha-only", [](ElementDrawRecord& r) { r.mainTextureID = 3; r.alphaOnly = 1; }, 16},
        {"alpha-only", [](ElementDrawRecord& r) { r.alphaOnly = 1; }, 32},
        {"alpha texture is never compared", [](ElementDrawRecord& r) { r.alphaTextureID = 9; }, 0},
    };
    for (const Case& c : cases)
    {
        ElementDrawRecord b = other;
        c.change(b);
        EXPECT_EQ(UI::GetBatchBreakReason(base, b), c.reason) << c.what;
    }
    // With clipping on in both records the flag no longer differs, so the comparison gets as far
    // as the rects, whose x differs by 1.
    EXPECT_EQ(UI::GetBatchBreakReason(Clipped(base, 1.0f), Clipped(other, 2.0f)), 64);
    ElementDrawRecord same = base;
    same.flat = 0;
    EXPECT_EQ(UI::GetBatchBreakReason(same, same), 0) << "a record with itself";
}

TEST(BatchGeneratorTest, CellSizeIsTheLargerOfBoundsAndCanvasSizes)
{
    // Inverted bounds, minimum above maximum, stand for a canvas to which no record has added its
    // extent.
    const Vector3f empty(INFINITY, INFINITY, INFINITY);
    const Vector3f none(-INFINITY, -INFINITY, -INFINITY);
    // Without records the bounds side yields 120, which beats a canvas size of 96 but loses to
    // 192.
    EXPECT_EQ(UI::ChooseSortingCellSize(0, empty, none, 0.0f, 96), 120) << "no records";
    EXPECT_EQ(UI::ChooseSortingCellSize(0, empty, none, 0.0f, 192), 192);
    // The 5000 wide bounds give 500, a tenth of their longer side, and that outweighs 192.
    EXPECT_EQ(UI::ChooseSortingCellSize(3, Vector3f(0, 0, 0), Vector3f(5000, 100, 0), 0.0f, 192), 500);
    EXPECT_EQ(UI::CanvasSortingCellSize(true, 1920.0f, 1080.0f, 0.0f), 192);
    // A tenth of 2 would be 0.2; the result is a whole cell of 1 instead of 0.
    EXPECT_EQ(UI::CanvasSortingCellSize(true, 2.0f, 1.0f, 0.1f), 1);
    // With the first argument false the screen-like sizes don't count and 120 comes back.
    EXPECT_EQ(UI::CanvasSortingCellSize(false, 1920.0f, 1080.0f, 0.5f), 120);
}

TEST(BatchGeneratorTest, SheetsCarryTheSixPropertiesAndAreReplacedOnlyWhileSharedElsewhere)
{
    UI::BatchGenerator generator;
    ElementDrawRecord alphaOnly = MakeRecord(1, 10, 0, 0, 10, 10);
    alphaOnly.alphaOnly = 1;
    // Different materials keep the two records in separate sub-batches, and the alpha-only one
    // comes first, so its sheet is at index 0.
    SortAndBatch(generator, {alphaOnly, MakeRecord(2, 10, 20, 0, 30, 10)});
    ASSERT_EQ(generator.GetUsedSubBatchCount(), 2u);
    const ShaderPropertySheet* sheet = generator.GetSubBatches()[0].sheet;
    ASSERT_NE(sheet, nullptr);
    const Vector4f* add = sheet->FindVector(PropertyIDFromName("_TextureSampleAdd"));
    ASSERT_NE(add, nullptr);
    // For an alpha-only texture the sheet adds 1 to the colour channel checked here and 0 to
    // alpha, leaving the sampled alpha as it is.
    EXPECT_EQ(add->x, 1.0f);
    EXPECT_EQ(add->w, 0.0f);
    const Vector4f* clip = sheet->FindVector(PropertyIDFromName("_ClipRect"));
    ASSERT_NE(clip, nullptr);
    // Without clipping the rect is still set, but it runs from minus to plus infinity and
    // _UseClipRect is 0.
    EXPECT_EQ(clip->x, -INFINITY);
    EXPECT_EQ(clip->z, INFINITY);
    const float* useClip = sheet->FindFloat(PropertyIDFromName("_UseClipRect"));
    ASSERT_NE(useClip, nullptr);
    EXPECT_EQ(*useClip, 0.0f);
    EXPECT_NE(sheet->FindTexture(PropertyIDFromName("_MainTex")), nullptr);
    EXPECT_NE(sheet->FindTexture(PropertyIDFromName("_AlphaTex")), nullptr);
    EXPECT_NE(sheet->FindVector(PropertyIDFromName("_MainTex_TexelSize")), nullptr);
    EXPECT_EQ(generator.GetCreatedSheetCount(), 2u);

    // A steady canvas reuses its sheets; one still held by a draw is left to it.
    SortAndBatch(generator, {alphaOnly, MakeRecord(2, 10, 20, 0, 30, 10)});
    // The same records again: the count of sheets ever created stays at two, so both were reused.
    EXPECT_EQ(generator.GetCreatedSheetCount(), 2u);
    ShaderPropertySheet* held = generator.GetSubBatches()[0].sheet;
    // A second reference plays the part of a draw still using the sheet, which forbids the
    // generator to overwrite it.
    held->AddRef();
    SortAndBatch(generator, {alphaOnly, MakeRecord(2, 10, 20, 0, 30, 10)});
    // Just one sheet is added: the held one is replaced, the other still reused.
    EXPECT_EQ(generator.GetCreatedSheetCount(), 3u);
    EXPECT_NE(generator.GetSubBatches()[0].sheet, held);
    // The generator gave up its own reference when it replaced the sheet, so the test's is the
    // last one. Releasing it must come after this check, and the pointer is not to be used
    // afterwards.
    EXPECT_EQ(held->GetReferenceCount(), 1);
    held->Release();
}
} // namespace BatchGeneratorTests
