/*
 * Builds the mesh of a sprite drawn at a chosen size as up to nine cells, whose borders keep their
 * size and whose cells are stretched or tiled. GenerateSpriteTilingLayout runs first: it places
 * the cells, counts the quads and sizes the buffers, or writes a single quad and gives the
 * geometry up. ScheduleSpriteTilingJob then copies the record for a job, and RunSpriteTilingJob
 * fills the buffers and releases the geometry. Counting and writing share CellTileCounts and
 * EmittedTiles, and must go on doing so, or the buffers won't fit what is written.
 */
#include "Runtime/2D/SpriteTiling/SpriteTiling.h"
#include <cmath>
#include <cstring>
#include <new>
#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/2D/Common/SpriteDataAccess.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
constexpr const char* kSpriteTilingSource = "Runtime/2D/SpriteTiling/SpriteTiling";
// Counts are summed in doubles and held below this before any conversion to
// an integer: a huge or non-finite size must give the size error, never an
// out-of-range conversion.
constexpr double kSpriteTilingCountCap = 2147483647.0;

void LogTilingError(const char* message, int line)
{
    SubmitLogEntry(MakeLogEntry(message, kLogModeError, kSpriteTilingSource, line));
}

double SaturateTilingCount(double count)
{
    // Written as a negated comparison so that NaN, which fails it, also ends at the cap. Negative
    // counts become 0.
    if (!(count < kSpriteTilingCountCap))
        return kSpriteTilingCountCap;
    return count > 0.0 ? count : 0.0;
}

// Tiles emitted along one axis: whole tiles, the last possibly partial.
double EmittedTiles(double tiles)
{
    // A count of 2.5 gives 3 quads, the third of them cut to half a tile.
    return SaturateTilingCount(std::ceil(tiles));
}

// Index 0 is the low border, 1 the middle and 2 the high border. Source values are measured from
// the sprite's low edge, destination values from the low edge of the drawn size.
struct TilingAxisSpan
{
    float sourceStart[3];
    float sourceWidth[3];
    float destinationStart[3];
    float destinationWidth[3];
    bool used[3];
};

// The three columns (or rows) of one axis: borders scaled down when the size
// is smaller than both together, the middle stretched to what is left.
TilingAxisSpan LayoutTilingAxis(float size, float spriteSize, float low, float high)
{
    // A negative size is laid out by its length; GenerateSpriteTilingLayout accounts for the sign
    // when it places the cells.
    const float length = std::fabs(size);
    const float sum = low + high;
    // With borders 1 and 3 and a length of 2 the scale is 0.5, so they shrink to 0.5 and 1.5 and
    // fill the length exactly. Borders of zero can't divide by zero, because no length is below 0.
    const float scale = length < sum ? length / sum : 1.0f;
    TilingAxisSpan span{};
    const float sources[3] = {low, spriteSize - sum, high};
    const float destinations[3] = {low * scale, length - sum, high * scale};
    float source = 0.0f;
    float destination = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        span.sourceStart[i] = source;
        span.sourceWidth[i] = sources[i];
        span.destinationStart[i] = destination;
        span.destinationWidth[i] = destinations[i];
        // A part needs width on both sides. This drops absent borders and a middle that came out
        // negative, and it keeps zero source widths out of later divisions.
        span.used[i] = sources[i] > 0.0f && destinations[i] > 0.0f;
        if (sources[i] >= 0.0f)
            source += sources[i];
        // A negative middle must not pull the position back: in the example above it is -2, yet
        // the high border still starts at 0.5 and ends at 2.
        if (destinations[i] >= 0.0f)
            destination += destinations[i];
    }
    return span;
}

void ComputeCornerUVs(const Sprite& sprite, float out[4])
{
    const SpriteRenderData& data = sprite.GetRenderData();
    const Texture2D* texture = data.GetTexture();
    // These defaults span the whole texture and stand when there is no texture or a corner can't
    // be mapped.
    out[0] = 0.0f;
    out[1] = 0.0f;
    out[2] = 1.0f;
    out[3] = 1.0f;
    if (!texture)
        return;
    const SpriteUVMapping mapping = MakeSpriteUVMapping(data, *texture, sprite.GetPivot(), sprite.GetRect());
    const float ppu = sprite.GetPixelsToUnits();
    const float w = sprite.GetRect().width / ppu;
    const float h = sprite.GetRect().height / ppu;
    const Vector2f pivot = sprite.GetPivot();
    Vector2f low, high;
    // The corners are given relative to the pivot: a width of 2 with pivot 0.25 runs from -0.5 to
    // 1.5.
    if (!MapSpritePositionToUV(mapping, -w * pivot.x, -h * pivot.y, low) ||
        !MapSpritePositionToUV(mapping, w * (1.0f - pivot.x), h * (1.0f - pivot.y), high))
        return;
    out[0] = low.x;
    out[1] = low.y;
    out[2] = high.x;
    out[3] = high.y;
}

// Tiles of a cell in both axes as the job emits them.
Vector2f CellTileCounts(const SpriteTilingRecord& record, const SpriteTilingCell& cell)
{
    // Outside tiled mode a cell is one quad, stretched over its destination.
    if (record.drawMode != kSpriteTilingTiled)
        return Vector2f(1.0f, 1.0f);
    return Vector2f(SpriteTileCount(cell.destinationSize.x, cell.sourceSize.x, record.adaptive, record.adaptiveThreshold[0]),
                    SpriteTileCount(cell.destinationSize.y, cell.sourceSize.y, record.adaptive, record.adaptiveThreshold[1]));
}

// Replaces the geometry's contents with one quad over the full size, without borders. The counts
// are set first because the copies below need buffers of that size.
void WriteFallbackQuad(SharedMeshData& geometry, const Vector2f& origin, const Vector2f& size, const float uv[4])
{
    SetSpriteVertexCount(geometry, 4);
    SetSpriteIndexCount(geometry, 6);
    const Vector3f positions[4] = {Vector3f(origin.x, origin.y, 0.0f), Vector3f(origin.x, origin.y + size.y, 0.0f),
                                   Vector3f(origin.x + size.x, origin.y + size.y, 0.0f), Vector3f(origin.x + size.x, origin.y, 0.0f)};
    const Vector2f uvs[4] = {Vector2f(uv[0], uv[1]), Vector2f(uv[0], uv[3]), Vector2f(uv[2], uv[3]), Vector2f(uv[2], uv[1])};
    // Two triangles sharing the diagonal from corner 1 to corner 3, both clockwise for a positive
    // size with y pointing up.
    const uint16_t indices[6] = {0, 1, 3, 1, 2, 3};
    SetSpriteChannelData(geometry, kShaderChannelPosition, positions, 4);
    SetSpriteChannelData(geometry, kShaderChannelTexCoord0, uvs, 4);
    memcpy(geometry.GetIndexBuffer().data(), indices, sizeof(indices));
    SetSpriteSingleSubMesh(geometry);
}

// Borrows pointers into the geometry's buffers, so they must not be resized while it is in use.
// Quad checks no bounds; WriteTilingCells does that for a whole cell beforehand.
struct TilingWriter
{
    StridedChannel positions;
    StridedChannel uvs;
    uint16_t* indices;

    void Quad(uint32_t q, const Vector2f& low, const Vector2f& high, const Vector2f& uvLow, const Vector2f& uvHigh, uint32_t firstIndex)
    {
        const Vector3f corners[4] = {Vector3f(low.x, low.y, 0.0f), Vector3f(high.x, low.y, 0.0f), Vector3f(high.x, high.y, 0.0f),
                                     Vector3f(low.x, high.y, 0.0f)};
        const Vector2f coordinates[4] = {uvLow, Vector2f(uvHigh.x, uvLow.y), uvHigh, Vector2f(uvLow.x, uvHigh.y)};
        for (uint32_t k = 0; k < 4; ++k)
        {
            // Copied one by one through the stride, since a channel's values need not lie next to
            // each other.
            memcpy(positions.pointer + size_t(q + k) * positions.stride, &corners[k], sizeof(Vector3f));
            memcpy(uvs.pointer + size_t(q + k) * uvs.stride, &coordinates[k], sizeof(Vector2f));
        }
        // Indices are 16 bits wide, so q + 3 must not exceed 65535 or they would wrap round to
        // earlier vertices.
        const uint16_t base = uint16_t(q);
        // The corners run counterclockwise and the indices reverse that, giving the same winding
        // as the fallback quad. For q = 4 they are 4, 6, 5 and 4, 7, 6.
        const uint16_t quad[6] = {base, uint16_t(base + 2), uint16_t(base + 1), base, uint16_t(base + 3), uint16_t(base + 2)};
        memcpy(indices + firstIndex, quad, sizeof(quad));
    }
};

void WriteTilingCells(const SpriteTilingRecord& record)
{
    SharedMeshData& geometry = *record.geometry;
    VertexData& vertices = geometry.GetVertexData();
    TilingWriter writer{GetChannelStrideIterator(vertices, kShaderChannelPosition, kChannelFormatFloat32, 3),
                        GetChannelStrideIterator(vertices, kShaderChannelTexCoord0, kChannelFormatFloat32, 2),
                        reinterpret_cast<uint16_t*>(geometry.GetIndexBuffer().data())};
    // A missing channel counts as room for no vertices, so the first cell fails the check below
    // before a null pointer is written through.
    const uint64_t vertexCount = writer.positions.pointer && writer.uvs.pointer ? vertices.GetVertexCount() : 0;
    const uint64_t indexCount = geometry.GetIndexBuffer().size() / sizeof(uint16_t);
    const float u0 = record.cornerUVs[0], v0 = record.cornerUVs[1], u1 = record.cornerUVs[2], v1 = record.cornerUVs[3];
    const bool tiled = record.drawMode == kSpriteTilingTiled;
    uint64_t vertex = 0;
    uint64_t index = 0;
    for (int32_t c = 0; c < record.cellCount && c < 9; ++c)
    {
        const SpriteTilingCell& cell = record.cells[c];
        const Vector2f tiles = CellTileCounts(record, cell);
        // What is written is whole quads: checking those keeps every write inside the arrays.
        const double quads = EmittedTiles(tiles.x) * EmittedTiles(tiles.y);
        // Kept in doubles so that a huge tile count can't wrap round and pass the check.
        const double neededVertices = double(vertex) + quads * 4.0;
        const double neededIndices = double(index) + quads * 6.0;
        if (neededVertices > double(vertexCount) || neededIndices > double(indexCount))
        {
            const core::string message = Format("Only allocated %d,%d but needs %d, %d for Sprite tiling generation", int32_t(vertexCount),
                                                int32_t(indexCount), int32_t(SaturateTilingCount(neededVertices)),
                                                int32_t(SaturateTilingCount(neededIndices)));
            LogTilingError(message.c_str(), __LINE__);
            // Cells written before this one stay in the buffers; this cell and the later ones are
            // not written.
            return;
        }
        Vector2f tile = cell.destinationSize;
        // Adaptive tiles are resized to fill the cell: a destination of 5 with 2 tiles gives 2.5
        // per tile. Otherwise tiles keep the source size and the last one is cut.
        if (tiled)
            tile = record.adaptive ? Vector2f(cell.destinationSize.x / tiles.x, cell.destinationSize.y / tiles.y) : cell.sourceSize;
        // Maps a position in the sprite to its share of the corner UVs. With u0 = 0.2, u1 = 0.6
        // and position 1 in a sprite 4 wide, the result is 0.2 + 0.4 * 0.25 = 0.3.
        const float uLeft = u0 + (u1 - u0) * (cell.sourcePosition.x / record.spriteSize.x);
        const float uRight = u0 + (u1 - u0) * ((cell.sourcePosition.x + cell.sourceSize.x) / record.spriteSize.x);
        const float vBottom = v0 + (v1 - v0) * (cell.sourcePosition.y / record.spriteSize.y);
        const float vTop = v0 + (v1 - v0) * ((cell.sourcePosition.y + cell.sourceSize.y) / record.spriteSize.y);
        const uint32_t rows = uint32_t(EmittedTiles(tiles.y));
        const uint32_t columns = uint32_t(EmittedTiles(tiles.x));
        for (uint32_t j = 0; j < rows; ++j)
        {
            // The part of the last row that is left: 2.5 tiles make 3 rows, and at j = 2 this
            // gives 0.5. A whole count of 3 gives 1 there.
            const float fy = (tiled && !record.adaptive && j + 1 == rows) ? tiles.y - float(j) : 1.0f;
            for (uint32_t i = 0; i < columns; ++i)
            {
                const float fx = (tiled && !record.adaptive && i + 1 == columns) ? tiles.x - float(i) : 1.0f;
                const Vector2f low(cell.destinationPosition.x + float(i) * tile.x, cell.destinationPosition.y + float(j) * tile.y);
                const Vector2f high(cell.destinationPosition.x + (float(i) + fx) * tile.x, cell.destinationPosition.y + (float(j) + fy) * tile.y);
                // The UVs are cut by the same fraction as the quad, so a partial tile shows part
                // of the image and not a squeezed whole.
                const Vector2f uvHigh(uRight * fx + uLeft * (1.0f - fx), vTop * fy + vBottom * (1.0f - fy));
                writer.Quad(uint32_t(vertex), low, high, Vector2f(uLeft, vBottom), uvHigh, uint32_t(index));
                vertex += 4;
                index += 6;
            }
        }
    }
}
} // namespace

float SpriteTileCount(float destination, float source, bool adaptive, float threshold)
{
    const float d = destination / source;
    // Without adaptive the fraction is kept; the writer turns it into the cut last tile.
    if (!adaptive)
        return d;
    const float whole = std::floor(d);
    // With source 1 and threshold 0.4, a destination of 2.5 gives 3 tiles and one of 2.25 gives 2.
    // The next line makes 1 the minimum, so a small cell still gets a tile.
    const float n = d - whole > source * threshold ? whole + 1.0f : whole;
    return n > 1.0f ? n : 1.0f;
}

bool GenerateSpriteTilingLayout(SharedMeshData* geometry, const Vector2f& size, int32_t drawMode, bool adaptive, const Sprite& sprite,
                                SpriteTilingRecord& record, float adaptiveThreshold)
{
    const float ppu = sprite.GetPixelsToUnits();
    const Vector4f& border = sprite.GetBorder();
    const Rectf& rect = sprite.GetRect();
    const Vector2f spriteSize(rect.width / ppu, rect.height / ppu);
    const Vector2f pivot = sprite.GetPivot();
    // Puts the pivot at zero: pivot 0.5 and size 4 start at -2.
    const Vector2f origin(-(pivot.x * size.x), -(pivot.y * size.y));

    // Built aside and copied to the caller's record on success; on failure the record's geometry
    // is cleared and the rest of it stays as it was.
    SpriteTilingRecord layout;
    layout.drawMode = drawMode;
    layout.adaptive = adaptive;
    layout.spriteSize = spriteSize;
    for (float& threshold : layout.adaptiveThreshold)
        threshold = adaptiveThreshold;
    // Borders are in pixels, x and z for the columns, y and w for the rows; dividing by ppu brings
    // them to the units of size.
    const TilingAxisSpan columns = LayoutTilingAxis(size.x, spriteSize.x, border.x / ppu, border.z / ppu);
    const TilingAxisSpan rows = LayoutTilingAxis(size.y, spriteSize.y, border.y / ppu, border.w / ppu);
    for (int row = 0; row < 3; ++row)
    {
        for (int column = 0; column < 3; ++column)
        {
            if (!rows.used[row] || !columns.used[column])
                continue;
            // Used cells are packed without gaps, so the grid place is kept separately: row 1,
            // column 2 is cell 5.
            SpriteTilingCell& cell = layout.cells[layout.cellCount++];
            cell.cell = column + 3 * row;
            cell.sourcePosition = Vector2f(columns.sourceStart[column], rows.sourceStart[row]);
            cell.sourceSize = Vector2f(columns.sourceWidth[column], rows.sourceWidth[row]);
            // With a negative size the origin is the high edge, so adding the size moves to the
            // low one: pivot 0.5 and size -4 give 2 - 4 = -2.
            cell.destinationPosition = Vector2f(origin.x + columns.destinationStart[column] + (size.x < 0.0f ? size.x : 0.0f),
                                                origin.y + rows.destinationStart[row] + (size.y < 0.0f ? size.y : 0.0f));
            cell.destinationSize = Vector2f(columns.destinationWidth[column], rows.destinationWidth[row]);
        }
    }
    ComputeCornerUVs(sprite, layout.cornerUVs);

    double vertexTotal = 0.0;
    double indexTotal = 0.0;
    for (int32_t c = 0; c < layout.cellCount; ++c)
    {
        const Vector2f tiles = CellTileCounts(layout, layout.cells[c]);
        const double quads = EmittedTiles(tiles.x) * EmittedTiles(tiles.y);
        // A cell of 2.5 by 1 tiles adds 3 quads, so 12 vertices and 18 indices. Capping after each
        // cell keeps the sums convertible to integers.
        vertexTotal = SaturateTilingCount(std::trunc(vertexTotal + quads * 4.0));
        indexTotal = SaturateTilingCount(std::trunc(indexTotal + quads * 6.0));
    }
    // A NaN size would keep the border cells with NaN corners: nothing to tile.
    const bool nanSize = std::isnan(size.x) || std::isnan(size.y);
    const uint32_t vertices = nanSize ? 0 : uint32_t(vertexTotal);
    const uint32_t indices = nanSize ? 0 : uint32_t(indexTotal);
    if (vertices == 0 || vertices > kSpriteTilingMaxVertices || indices == 0 || indices > kSpriteTilingMaxIndices)
    {
        // Zero counts mean there is nothing to tile, which is no error; the message is for counts
        // above the limits.
        if (vertices != 0 && indices != 0)
        {
            const core::string message = Format("Cannot generate 9 slice most likely because the size is too big. Requires %d vertices and %d indices",
                                                int32_t(vertices), int32_t(indices));
            LogTilingError(message.c_str(), __LINE__);
        }
        WriteFallbackQuad(*geometry, origin, size, layout.cornerUVs);
        // The reference passed in is given up here. The null left in the record makes a following
        // ScheduleSpriteTilingJob do nothing.
        geometry->Release();
        record.geometry = nullptr;
        return false;
    }
    // From here the record carries the geometry reference. The buffers are sized now and filled
    // later by the job.
    layout.geometry = geometry;
    record = layout;
    SetSpriteVertexCount(*geometry, vertices);
    SetSpriteIndexCount(*geometry, indices);
    return true;
}

void ScheduleSpriteTilingJob(JobFence& fence, int32_t drawMode, const Sprite& /*sprite*/, SpriteTilingRecord& record)
{
    if (!record.geometry)
        return;
    void* memory = AllocateMemory(sizeof(SpriteTilingRecord), 16, kMemTempJobAlloc, 0, kSpriteTilingSource, 123);
    if (!memory)
        return;
    // The job gets its own copy, so the caller's record may go away before the job runs.
    SpriteTilingRecord* block = new (memory) SpriteTilingRecord(record);
    // The job counts tiles by this mode, so it should be the one the layout was made with. A cell
    // sized for one quad needs 12 vertices if it is then tiled three times, and the check in
    // WriteTilingCells stops it.
    block->drawMode = drawMode;
    // The reference now belongs to the block; clearing it here keeps a second call from scheduling
    // the same geometry again.
    record.geometry = nullptr;
    SetSpriteSingleSubMesh(*block->geometry);
    ScheduleJob(fence, &RunSpriteTilingJob, block, 0);
}

void RunSpriteTilingJob(void* block)
{
    SpriteTilingRecord* record = static_cast<SpriteTilingRecord*>(block);
    WriteTilingCells(*record);
    // Released after the last write, and also when writing stopped early with an error.
    record->geometry->Release();
    // The block was made with placement new, so it is destroyed by hand and then freed under the
    // label it was allocated with.
    record->~SpriteTilingRecord();
    FreeMemory(record, kMemTempJobAlloc);
}
