#pragma once
// Conversions between a list of UI vertices and one list per vertex channel, as the UI code builds
// and edits meshes. Each output list is written through its backing array (reused when long
// enough, else replaced by one of exactly the needed length), then its count set and its version
// bumped.
#include <cstdint>
#include "managed/corlib/CorlibCollections.h"
#include "managed/text/TextRenderingModuleTypes.h"

namespace QuarnEngine::UIVertexStreams
{
template <class T>
using List = System::Collections::Generic::List<T>;

struct ChannelLists
{
    List<Vector3>* positions;
    List<Color32>* colors;
    List<Vector2>* uv0;
    List<Vector2>* uv1;
    List<Vector2>* uv2;
    List<Vector2>* uv3;
    List<Vector3>* normals;
    List<Vector4>* tangents;
};

// Every channel list gets one entry per vertex. A null list raises ArgumentNullException.
void SplitUIVertexStreams(List<UIVertex>* vertices, const ChannelLists& channels);
// indices becomes 0, 1, ..., n - 1 for the n vertices.
void SplitIndicesStreams(List<UIVertex>* vertices, List<int32_t>* indices);
// One vertex per index from the channels at that index. An index outside any channel list raises
// ArgumentException and writes nothing.
void CreateUIVertexStream(List<UIVertex>* vertices, const ChannelLists& channels, List<int32_t>* indices);
} // namespace QuarnEngine::UIVertexStreams
