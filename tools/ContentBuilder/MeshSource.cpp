/*
 * Builds a mesh from its JSON description and can then move its vertex bytes into a shared
 * resource buffer. BuildMeshSource takes the positions before the other geometry, because their
 * count is what normals, UVs, bone weights, blend shape deltas and indices are checked against.
 * StreamMeshVertices must run on a mesh that is already built, since it reads the mesh's
 * compression and vertex data. The helpers report through one ContentError: the first fault fills
 * it and returns false, and each caller passes that false straight up.
 */
#include "tools/ContentBuilder/MeshSource.h"
#include <algorithm>
#include <vector>
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Utilities/Crc32.h"

namespace
{
constexpr uint64_t kMeshResourceAlignment = 16;

// The result is false in each case, so a caller can record the error and leave in a single return
// statement.
bool FailMeshSource(ContentError& error, const std::string& file, int32_t line, const std::string& message)
{
    error.file = file;
    error.line = line;
    error.message = message;
    return false;
}

// Holds references, so the file name and the error must outlive the reader. The error is written
// on failure alone.
struct MeshSourceReader
{
    const std::string& file;
    ContentError& error;

    bool Number(const JsonValue& value, float& out)
    {
        if (value.kind != JsonValue::kNumber)
            return FailMeshSource(error, file, value.line, std::string("a mesh value is a number, not ") + JsonKindName(value.kind));
        out = float(value.real);
        return true;
    }
    // An array of vertexCount arrays of `dimension` numbers (0: the first element's length, 1 to 4).
    bool Vectors(const JsonValue& value, const char* what, uint32_t vertexCount, int32_t& dimension, std::vector<float>& out)
    {
        // This check and the one on each entry ensure that success appends exactly vertexCount *
        // dimension floats, which callers rely on when they index the result or pass its raw
        // pointer.
        if (value.kind != JsonValue::kArray || value.items.size() != vertexCount)
            return FailMeshSource(error, file, value.line,
                                  std::string("\"") + what + "\" takes one entry per position (" + std::to_string(vertexCount) + ")");
        for (const JsonValue& item : value.items)
        {
            // A dimension of 0 is settled by the first entry and handed back to the caller: [[0,
            // 0], [1, 0]] gives 2, and a later entry of 3 numbers then fails. An empty first entry
            // leaves it at 0, which the range test below refuses.
            if (dimension == 0 && item.kind == JsonValue::kArray)
                dimension = int32_t(item.items.size());
            if (item.kind != JsonValue::kArray || int32_t(item.items.size()) != dimension || dimension < 1 || dimension > 4)
                return FailMeshSource(error, file, item.line, std::string("an entry of \"") + what + "\" is an array of " +
                                                                  (dimension ? std::to_string(dimension) : std::string("1 to 4")) + " numbers");
            for (const JsonValue& component : item.items)
            {
                float number = 0;
                if (!Number(component, number))
                    return false;
                // Values are appended, so a caller that reuses a vector has to clear it first.
                out.push_back(number);
            }
        }
        return true;
    }
    bool Integer(const JsonValue& value, const char* what, int64_t lowest, int64_t highest, int64_t& out)
    {
        // The unsigned value is tested as well, so that a number too large for int64_t is refused
        // whatever its signed field holds. The cast needs highest to be zero or more.
        if (value.kind != JsonValue::kNumber || !value.isInteger || value.signedValue < lowest || value.signedValue > highest ||
            (value.isNegative ? false : value.unsignedValue > uint64_t(highest)))
            return FailMeshSource(error, file, value.line,
                                  std::string("\"") + what + "\" takes an integer from " + std::to_string(lowest) + " to " + std::to_string(highest));
        out = value.signedValue;
        return true;
    }
    bool Boolean(const JsonValue* value, const char* what, bool& out)
    {
        // An absent member is a success that leaves out untouched, so the caller's initial value
        // serves as the default.
        if (!value)
            return true;
        if (value->kind != JsonValue::kBool)
            return FailMeshSource(error, file, value->line, std::string("\"") + what + "\" takes true or false");
        out = value->boolean;
        return true;
    }
};

// A member read anywhere in the build has to be listed here, or BuildMeshSource refuses it as
// unknown. That includes "streamed", which StreamMeshVertices reads later.
const char* const kMeshSourceMembers[] = {"positions", "normals", "tangents", "colors", "uv0", "uv1", "uv2", "uv3", "uv4", "uv5",
                                          "uv6", "uv7", "boneWeights", "bindPoses", "blendShapes", "subMeshes", "indexFormat", "compression", "readable",
                                          "keepVertices", "keepIndices", "streamed"};

// "blendShapes": channels of frames, each frame a full weight (rising within
// its channel) and the position deltas, optionally the normal deltas, one
// per position; only vertices that a frame moves are stored.
bool ReadBlendShapes(MeshSourceReader& read, const JsonValue& source, uint32_t vertexCount, BlendShapeData& out)
{
    const auto fail = [&](int32_t line, const char* message) { return FailMeshSource(read.error, read.file, line, message); };
    if (source.kind != JsonValue::kArray)
        return fail(source.line, "\"blendShapes\" takes one {\"name\", \"frames\"} per shape");
    // Drops shapes the mesh already holds, so the indices taken from the array sizes below start
    // at 0.
    out.Clear();
    for (const JsonValue& item : source.items)
    {
        const JsonValue* name = item.kind == JsonValue::kObject ? item.Find("name") : nullptr;
        const JsonValue* frames = item.kind == JsonValue::kObject ? item.Find("frames") : nullptr;
        if (!name || name->kind != JsonValue::kString || !frames || frames->kind != JsonValue::kArray || frames->items.empty())
            return fail(item.line, "a blend shape is {\"name\": a text, \"frames\": at least one {\"weight\", \"positions\"}}");
        MeshBlendShapeChannel channel;
        channel.name.assign(name->text.c_str(), kMemDynamicArray);
        // The hash runs over the name's bytes without a terminating NUL.
        channel.nameHash = Crc32Finish(Crc32UpdateWithTable(Crc32Init(), name->text.data(), name->text.size()));
        // The frames of all channels share one flat list, and a channel owns frameCount entries
        // from frameIndex on. With channels of 2 and 3 frames, the second has frameIndex 2 and
        // frameCount 3.
        channel.frameIndex = int32_t(out.shapes.size());
        channel.frameCount = int32_t(frames->items.size());
        for (const JsonValue& frame : frames->items)
        {
            const JsonValue* weight = frame.kind == JsonValue::kObject ? frame.Find("weight") : nullptr;
            const JsonValue* positions = frame.kind == JsonValue::kObject ? frame.Find("positions") : nullptr;
            if (!weight || !positions)
                return fail(frame.line, "a blend shape's frame is {\"weight\": a number, \"positions\": one delta per position}");
            float full = 0;
            if (!read.Number(*weight, full))
                return false;
            // On a channel's first frame the list size still equals frameIndex, so there is no
            // comparison with the previous channel's last weight. Equal weights fail too: 50 then
            // 100 passes, 50 then 50 does not.
            if (out.shapes.size() > size_t(channel.frameIndex) && !(full > out.fullWeights.back()))
                return fail(weight->line, "a blend shape's frame weights rise from frame to frame");
            // A fixed dimension makes Vectors demand three numbers per entry instead of taking the
            // width from the first.
            int32_t three = 3;
            std::vector<float> moves, turns;
            if (!read.Vectors(*positions, "positions", vertexCount, three, moves))
                return false;
            const JsonValue* normals = frame.Find("normals");
            if (normals && !read.Vectors(*normals, "normals", vertexCount, three, turns))
                return false;
            MeshBlendShape shape;
            // The moved vertices of all frames also share one list; this frame's run starts at the
            // present end.
            shape.firstVertex = uint32_t(out.vertices.size());
            shape.hasNormals = normals != nullptr;
            for (uint32_t v = 0; v < vertexCount; ++v)
            {
                BlendShapeVertex vertex;
                // Since unmoved vertices are skipped, the position in the list says nothing about
                // which vertex it is, so each entry carries its own index.
                vertex.index = v;
                vertex.vertex = Vector3f(moves[v * 3], moves[v * 3 + 1], moves[v * 3 + 2]);
                if (normals)
                    vertex.normal = Vector3f(turns[v * 3], turns[v * 3 + 1], turns[v * 3 + 2]);
                if (vertex.vertex == Vector3f(0, 0, 0) && vertex.normal == Vector3f(0, 0, 0))
                    continue;
                out.vertices.push_back(vertex);
            }
            // Counts what this frame added: if the list grew from 10 to 13 entries, firstVertex is
            // 10 and vertexCount 3.
            shape.vertexCount = uint32_t(out.vertices.size()) - shape.firstVertex;
            out.shapes.push_back(shape);
            // Pushed together with the shape, so fullWeights[i] belongs to shapes[i]; the
            // rising-weight test above depends on that.
            out.fullWeights.push_back(full);
        }
        out.channels.push_back(channel);
    }
    return true;
}

// The position in the list is the topology number given to SetIndices, so the order of the names
// matters: "quads" gives 2. An unknown name gives -1.
int32_t MeshTopologyFromName(const std::string& name)
{
    const char* const names[] = {"triangles", "strip", "quads", "lines", "lineStrip", "points"};
    for (int32_t i = 0; i < 6; ++i)
        if (name == names[i])
            return i;
    return -1;
}
} // namespace

bool IsMeshSourceField(const std::string& name)
{
    static const char* const kFields[] = {"m_SubMeshes", "m_IndexFormat", "m_IndexBuffer", "m_VertexData", "m_CompressedMesh",
                                          "m_MeshCompression", "m_IsReadable", "m_KeepVertices", "m_KeepIndices", "m_LocalAABB",
                                          "m_BindPose", "m_VariableBoneCountWeights", "m_StreamData"};
    // Whole names are compared, case included.
    return std::find_if(std::begin(kFields), std::end(kFields), [&](const char* field) { return name == field; }) != std::end(kFields);
}

// Fills the mesh step by step, so after a false return it may hold part of the new geometry and
// should not be used as a finished mesh.
bool BuildMeshSource(Mesh& mesh, const JsonValue& source, const std::string& fileName, ContentError& error)
{
    MeshSourceReader read{fileName, error};
    if (source.kind != JsonValue::kObject)
        return FailMeshSource(error, fileName, source.line, "a Mesh's \"mesh\" is an object of its geometry");
    // Runs before the mesh is touched. A misspelt member such as "normal" fails here instead of
    // being silently left out.
    for (const JsonMember& member : source.members)
        if (std::find_if(std::begin(kMeshSourceMembers), std::end(kMeshSourceMembers),
                         [&](const char* name) { return member.name == name; }) == std::end(kMeshSourceMembers))
            return FailMeshSource(error, fileName, member.value.line, "unknown member '" + member.name + "' of a mesh");

    const JsonValue* positions = source.Find("positions");
    if (!positions || positions->kind != JsonValue::kArray)
        return FailMeshSource(error, fileName, positions ? positions->line : source.line, "a mesh needs \"positions\", an array of [x, y, z]");
    // An empty array is accepted and gives 0 vertices; any index in a sub-mesh then fails the
    // vertex count test.
    const uint32_t vertexCount = uint32_t(positions->items.size());
    int64_t indexFormat = 16;
    if (const JsonValue* format = source.Find("indexFormat"))
    {
        if (!read.Integer(*format, "indexFormat", 16, 32, indexFormat))
            return false;
        // The range test above still lets 17 to 31 through, so the two allowed values are tested
        // by themselves.
        if (indexFormat != 16 && indexFormat != 32)
            return FailMeshSource(error, fileName, format->line, "\"indexFormat\" is 16 or 32");
    }
    // Set before any indices go in. The same choice bounds each index read below: at most 65535
    // for 16 bits, INT32_MAX for 32.
    mesh.SetIndexFormat(indexFormat == 32 ? kMeshIndexFormat32 : kMeshIndexFormat16);

    int32_t three = 3;
    std::vector<float> values;
    if (!read.Vectors(*positions, "positions", vertexCount, three, values))
        return false;
    // The cast relies on Vector3f being three floats with no padding, matching the flat x, y, z
    // list.
    mesh.SetVertices(reinterpret_cast<const Vector3f*>(values.data()), vertexCount);

    // A dimension of 0 lets each UV set choose its own width from 1 to 4; normals, tangents and
    // colors have a fixed one.
    struct
    {
        const char* name;
        int32_t channel;
        int32_t dimension;
    } const channels[] = {{"normals", kShaderChannelNormal, 3}, {"tangents", kShaderChannelTangent, 4}, {"colors", kShaderChannelColor, 4},
                          {"uv0", kShaderChannelTexCoord0, 0},  {"uv1", kShaderChannelTexCoord1, 0}, {"uv2", kShaderChannelTexCoord2, 0},
                          {"uv3", kShaderChannelTexCoord3, 0},  {"uv4", kShaderChannelTexCoord4, 0}, {"uv5", kShaderChannelTexCoord5, 0},
                          {"uv6", kShaderChannelTexCoord6, 0},  {"uv7", kShaderChannelTexCoord7, 0}};
    for (const auto& channel : channels)
    {
        const JsonValue* value = source.Find(channel.name);
        if (!value)
            continue;
        // A copy, because Vectors may write the width it found into it while the table stays
        // constant.
        int32_t dimension = channel.dimension;
        values.clear();
        if (!read.Vectors(*value, channel.name, vertexCount, dimension, values))
            return false;
        // The dimension is now the real one, so a UV set written as [u, v] pairs is stored with 2
        // floats per vertex.
        mesh.SetChannel(channel.channel, kChannelFormatFloat32, dimension, values.data());
    }

    if (const JsonValue* weights = source.Find("boneWeights"))
    {
        if (weights->kind != JsonValue::kArray || weights->items.size() != vertexCount)
            return FailMeshSource(error, fileName, weights->line, "\"boneWeights\" takes one {\"weights\", \"bones\"} per position");
        std::vector<BoneWeights4> skin(vertexCount);
        for (uint32_t v = 0; v < vertexCount; ++v)
        {
            const JsonValue& item = weights->items[v];
            const JsonValue* w = item.kind == JsonValue::kObject ? item.Find("weights") : nullptr;
            const JsonValue* b = item.kind == JsonValue::kObject ? item.Find("bones") : nullptr;
            // Each vertex needs exactly four weights and four bones, so an unused slot is still
            // written out, for example as weight 0 and bone 0.
            if (!w || !b || w->kind != JsonValue::kArray || b->kind != JsonValue::kArray || w->items.size() != 4 || b->items.size() != 4)
                return FailMeshSource(error, fileName, item.line, "a bone weight is {\"weights\": 4 numbers, \"bones\": 4 bone indices}");
            for (int k = 0; k < 4; ++k)
            {
                int64_t bone = 0;
                if (!read.Number(w->items[size_t(k)], skin[v].weight[k]) || !read.Integer(b->items[size_t(k)], "bones", 0, INT32_MAX, bone))
                    return false;
                skin[v].boneIndex[k] = int32_t(bone);
            }
        }
        mesh.SetBoneWeightsUnchecked(skin.data(), vertexCount);
    }

    if (const JsonValue* poses = source.Find("bindPoses"))
    {
        if (poses->kind != JsonValue::kArray)
            return FailMeshSource(error, fileName, poses->line, "\"bindPoses\" takes one matrix per bone, 16 numbers row by row");
        dynamic_array<Matrix4x4f>& bindPoses = mesh.GetSharedMeshData()->GetBindPoses();
        // The new elements are not initialized; the loop below writes all 16 values of each
        // matrix, and a failure midway leaves the rest unset.
        bindPoses.resize_uninitialized(poses->items.size());
        for (size_t bone = 0; bone < poses->items.size(); ++bone)
        {
            const JsonValue& pose = poses->items[bone];
            if (pose.kind != JsonValue::kArray || pose.items.size() != 16)
                return FailMeshSource(error, fileName, pose.line, "a bind pose is an array of 16 numbers, row by row");
            // The source is row by row: number 7 goes to row 1, column 3.
            for (int i = 0; i < 16; ++i)
                if (!read.Number(pose.items[size_t(i)], bindPoses[bone].Get(i / 4, i % 4)))
                    return false;
        }
    }

    if (const JsonValue* shapes = source.Find("blendShapes"))
        if (!ReadBlendShapes(read, *shapes, vertexCount, mesh.GetBlendShapeData()))
            return false;

    const JsonValue* subMeshes = source.Find("subMeshes");
    if (!subMeshes || subMeshes->kind != JsonValue::kArray || subMeshes->items.empty())
        return FailMeshSource(error, fileName, subMeshes ? subMeshes->line : source.line,
                              "a mesh needs \"subMeshes\", an array of {\"topology\", \"indices\"}");
    // The count comes first, as the loop below fills the sub-meshes by number.
    mesh.SetSubMeshCount(int32_t(subMeshes->items.size()), false);
    for (size_t s = 0; s < subMeshes->items.size(); ++s)
    {
        const JsonValue& item = subMeshes->items[s];
        const JsonValue* topology = item.kind == JsonValue::kObject ? item.Find("topology") : nullptr;
        const JsonValue* indices = item.kind == JsonValue::kObject ? item.Find("indices") : nullptr;
        // A missing topology, one that is not text and an unknown name all become -1 and share one
        // error.
        const int32_t kind = topology && topology->kind == JsonValue::kString ? MeshTopologyFromName(topology->text) : -1;
        if (kind < 0)
            return FailMeshSource(error, fileName, topology ? topology->line : item.line,
                                  "a sub-mesh's \"topology\" is triangles, strip, quads, lines, lineStrip or points");
        if (!indices || indices->kind != JsonValue::kArray)
            return FailMeshSource(error, fileName, item.line, "a sub-mesh needs \"indices\", an array of vertex indices");
        std::vector<int32_t> list;
        for (const JsonValue& index : indices->items)
        {
            int64_t value = 0;
            if (!read.Integer(index, "indices", 0, int64_t(indexFormat == 32 ? INT32_MAX : 65535), value))
                return false;
            // The format's limit alone is not enough: with 100 vertices the highest valid index is
            // 99, even though 16 bits could hold more.
            if (uint64_t(value) >= vertexCount)
                return FailMeshSource(error, fileName, index.line,
                                      "index " + std::to_string(value) + " is past the mesh's " + std::to_string(vertexCount) + " vertices");
            list.push_back(int32_t(value));
        }
        if (!mesh.SetIndices(list.data(), uint32_t(list.size()), int32_t(s), kind, true, 0))
            return FailMeshSource(error, fileName, item.line, "the mesh refused the sub-mesh's indices");
    }
    // Works from the mesh's own contents, so it comes after the positions and the sub-meshes.
    mesh.RecalculateBounds();

    // The default of 0 means no compression. Any other level makes StreamMeshVertices refuse the
    // mesh if it is also marked as streamed.
    int64_t compression = 0;
    if (const JsonValue* level = source.Find("compression"))
        if (!read.Integer(*level, "compression", 0, 3, compression))
            return false;
    mesh.SetMeshCompression(uint8_t(compression));
    // These defaults hold for members the source leaves out, since Boolean does not write to them
    // then.
    bool readable = true, keepVertices = false, keepIndices = false;
    if (!read.Boolean(source.Find("readable"), "readable", readable) || !read.Boolean(source.Find("keepVertices"), "keepVertices", keepVertices) ||
        !read.Boolean(source.Find("keepIndices"), "keepIndices", keepIndices))
        return false;
    mesh.SetIsReadable(readable);
    mesh.SetKeepVertices(keepVertices);
    mesh.SetKeepIndices(keepIndices);
    return true;
}

// Without "streamed", or with it false, this succeeds and changes neither the mesh nor resource.
bool StreamMeshVertices(Mesh& mesh, const JsonValue& source, const std::string& fileName, const std::string& resourceName,
                        std::vector<uint8_t>& resource, ContentError& error)
{
    MeshSourceReader read{fileName, error};
    bool streamed = false;
    // May be null, but streamed can become true only through a member that was found, so the error
    // paths below can use its line.
    const JsonValue* member = source.kind == JsonValue::kObject ? source.Find("streamed") : nullptr;
    if (!read.Boolean(member, "streamed", streamed))
        return false;
    if (!streamed)
        return true;
    // The packed form holds the vertices itself.
    if (mesh.GetMeshCompression() != 0)
        return FailMeshSource(error, fileName, member->line, "a streamed mesh is not compressed");
    VertexData& vertices = mesh.GetSharedMeshData()->GetVertexData();
    // A mesh with no vertex block streams 0 bytes and still gets a stream entry.
    const uint64_t size = vertices.GetDataPointer() ? vertices.GetDataSize() : 0;
    // Rounds the present end up to the next multiple of 16: 100 gives 115 / 16 * 16 = 112, while
    // 112 stays 112.
    const uint64_t offset = (resource.size() + kMeshResourceAlignment - 1) / kMeshResourceAlignment * kMeshResourceAlignment;
    // Offset and size are stored in 32 bits, so the end of the range is checked in 64 bits before
    // the casts and before resource grows.
    if (offset + size > UINT32_MAX)
        return FailMeshSource(error, fileName, member->line, "the resource file '" + resourceName + "' would pass 4 GiB with this mesh");
    // Fills the gap up to the aligned offset with zeros, 12 bytes when going from 100 to 112.
    resource.resize(size_t(offset), 0);
    resource.insert(resource.end(), vertices.GetDataPointer(), vertices.GetDataPointer() + size);
    StreamingInfo info;
    info.offset = uint32_t(offset);
    info.size = uint32_t(size);
    info.path = resourceName.c_str();
    mesh.SetStreamData(info);
    // Comes last, because the copy into resource reads from this block.
    vertices.FreeDataBlock();
    return true;
}
