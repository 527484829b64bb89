#pragma once
// Puts a test decoder behind DecodeCompressedTextureData for a scope.
#include "Runtime/Graphics/TextureDecompression.h"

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
