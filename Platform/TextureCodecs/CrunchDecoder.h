#pragma once
// The Crunch decompressor: begin unpacking a crunched blob, read its texture
// information, unpack one level into plain DXT or ETC blocks, end unpacking.
// No written description of the Crunch bit stream exists to decode from, so
// the built-in decoder accepts blobs but answers no information for any of
// them; tests put a decoder of their own behind these four operations.
#include <cstdint>

struct CrunchContext;

// Filled by CrunchGetTextureInfo; structSize must be sizeof (40) on entry.
struct CrunchTextureInfo
{
    uint32_t structSize = sizeof(CrunchTextureInfo);
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t levels = 0;
    uint32_t faces = 0;
    uint32_t bytesPerBlock = 0;
    uint32_t userData0 = 0;
    uint32_t userData1 = 0;
    uint32_t format = 0;
    uint32_t reserved = 0;
};
static_assert(sizeof(CrunchTextureInfo) == 40, "the information record is 40 bytes");

// Null for null data and blobs of 61 bytes or less.
CrunchContext* CrunchUnpackBegin(const void* data, uint32_t size);
bool CrunchGetTextureInfo(CrunchContext* context, CrunchTextureInfo* info);
// Writes level `level` of every face, face f at destinations[f], rows
// rowPitch bytes apart; never more than capacity bytes per destination
// (false when the level does not fit).
bool CrunchUnpackLevel(CrunchContext* context, void** destinations, uint32_t destinationCount, uint32_t capacity,
                       uint32_t rowPitch, uint32_t level);
// Frees the context; false when unpacking went wrong.
bool CrunchUnpackEnd(CrunchContext* context);

// The decoder behind the four operations. Begin's size check happens before it.
struct CrunchDecoder
{
    CrunchContext* (*begin)(const void* data, uint32_t size);
    bool (*getInfo)(CrunchContext* context, CrunchTextureInfo* info);
    bool (*unpackLevel)(CrunchContext* context, void** destinations, uint32_t destinationCount, uint32_t capacity,
                        uint32_t rowPitch, uint32_t level);
    bool (*end)(CrunchContext* context);
};
// Puts a decoder in place (null: the built-in one) and returns the previous one.
const CrunchDecoder* SetCrunchDecoder(const CrunchDecoder* decoder);
