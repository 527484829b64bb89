#pragma once
// PNG and JPEG bytes into 2D textures, and images into PNG bytes or files.
//
// Loading picks the decoder by the first byte (0xFF JPEG into RGB24, 0x89
// PNG into ARGB32); rows land bottom-up, the first file row in the last
// texture row. Bytes that are neither, that do not decode, or whose declared
// size needs more memory than the process can have, leave the 8 × 8 RGB24
// placeholder (white with a red question mark) in the texture, log one line
// naming the texture and return false.
#include <cstddef>
#include <cstdint>
#include "Runtime/Utilities/dynamic_array.h"

class Texture2D;
struct ImageReference;

// The texture keeps its data when the decoded size and format match it.
// compress asks for DXT5, which only a device that samples it gets; no
// compressor exists at run time, so such a load returns false. With
// markNonReadable the texture drops its CPU copy once uploaded.
bool LoadImageIntoTexture(Texture2D& texture, const uint8_t* data, size_t size, bool compress, bool markNonReadable);
// The same, then the upload (DXT formats without rebuilding their mips).
bool LoadImageAndApply(Texture2D& texture, const uint8_t* data, size_t size, bool compress, bool markNonReadable);

// RGBA when the image's format has alpha, else RGB; other formats are
// converted first. zlib level 1, rows from the image's last to its first.
// The output grows from 4,096 bytes by half its capacity (or to what is
// needed); true when any byte was produced.
bool EncodeImageToPNG(const ImageReference& image, dynamic_array<uint8_t>& output);
// Encodes, then writes the bytes through the virtual file system.
bool EncodeImageToPNGFile(const ImageReference& image, const char* path);

// The placeholder's 192 bytes, bottom row first.
const uint8_t* GetImageLoadPlaceholder();
