#pragma once
// Conversion of vertex channels between element formats and dimensions, and
// the formats a device can read in place of the ones it cannot.
#include <cstdint>

struct ChannelFormatTable;
struct ChannelInfo;
struct GraphicsCaps;
struct StreamInfo;
class VertexData;

// For every channel of the mask, lowest first, converts vertexCount elements
// from the source layout to the destination layout. Same formats copy and
// zero-fill; the float family (Float32, Float16, UNorm8, SNorm8) converts
// with a missing fourth position component of 1; the integer formats widen
// by signedness and narrow to the low bits. Other pairs log "Unsupported
// conversion of vertex data ..." and leave that destination channel alone.
void ConvertVertexData(uint32_t vertexCount, uint32_t channelMask, const StreamInfo* sourceStreams, const ChannelInfo* sourceChannels,
                       const uint8_t* sourceBlock, const StreamInfo* destinationStreams, const ChannelInfo* destinationChannels,
                       uint8_t* destinationBlock);
// The same between two records' layouts, with blocks of the caller's.
void ConvertVertexChannels(uint32_t vertexCount, uint32_t channelMask, const VertexData& sourceLayout, const uint8_t* sourceBlock,
                           const VertexData& destinationLayout, uint8_t* destinationBlock);

// The nearest formats the device accepts for each present channel (the
// record's own where accepted), and the mask of the channels that change.
void ResolveDeviceVertexFormats(const GraphicsCaps& caps, const VertexData& data, ChannelFormatTable& formats, uint32_t& changedMask);
