#pragma once
// Puts a test decoder behind DecodeCompressedTextureData for a scope.
#include "Runtime/Graphics/TextureDecompression.h"

// A decoder that decodes nothing, as a codec that fails would.
inline bool DecodeNothingForTests(int32_t, int32_t, int32_t, int32_t, const uint8_t*, int32_t, int32_t, uint8_t*)
{
    return false;
}

class ScopedCompressedTextureDecoder
{
public:
    explicit ScopedCompressedTextureDecoder(CompressedTextureDecoder decoder)
        : m_Previous(SetCompressedTextureDecoder(decoder))
    {
    }
    ~ScopedCompressedTextureDecoder() { SetCompressedTextureDecoder(m_Previous); }
    ScopedCompressedTextureDecoder(const ScopedCompressedTextureDecoder&) = delete;
    ScopedCompressedTextureDecoder& operator=(const ScopedCompressedTextureDecoder&) = delete;

private:
    CompressedTextureDecoder m_Previous;
};
