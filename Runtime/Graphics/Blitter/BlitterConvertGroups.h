#pragma once
// Group routines of the conversion table: the same results as the per-pixel
// routines, several pixels per step. count is a multiple of the group.
#include "Runtime/Graphics/Blitter/BlitterPixels.h"

namespace BlitterPixels
{
// Any pair, group by group through the per-pixel arithmetic: loops of a fixed
// length the compiler can turn into vector code.
template <class Reader, class Writer, size_t Group>
void ConvertGroups(const BlitRowJob& job)
{
    const uint8_t* __restrict src = job.src;
    uint8_t* __restrict dst = job.dst;
    for (size_t i = 0; i < job.count; i += Group, src += Group * Reader::kBytes, dst += Group * Writer::kBytes)
        for (size_t j = 0; j < Group; ++j)
            ConvertPixel<Reader, Writer>(src + j * Reader::kBytes, dst + j * Writer::kBytes);
}

// Hand-written groups for the busiest pairs. Reorders of four-byte pixels:
// destination byte k takes source byte sourceByteOf[k].
void ReorderBytes4Groups(const BlitRowJob& job, const uint8_t (&sourceByteOf)[4]);
template <class Reader, class Writer>
void ReorderGroups(const BlitRowJob& job)
{
    uint8_t sourceByteOf[4];
    sourceByteOf[Writer::kA] = Reader::kA, sourceByteOf[Writer::kR] = Reader::kR;
    sourceByteOf[Writer::kG] = Reader::kG, sourceByteOf[Writer::kB] = Reader::kB;
    ReorderBytes4Groups(job, sourceByteOf);
}
void RGB24ToARGB32Groups(const BlitRowJob& job);
void RGBAFloatToARGB32Groups(const BlitRowJob& job);
void RFloatToR8Groups(const BlitRowJob& job);
} // namespace BlitterPixels
