// Loads arbitrary bytes as a JPEG into a 2D texture, uploads it and encodes
// it back (fuzz/Support/FuzzImageLoad.h). No scanline may be written outside
// its storage. The header's size is read with the library itself.
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <jpeglib.h>
#include "fuzz/Support/FuzzImageLoad.h"

namespace
{
struct QuietError
{
    jpeg_error_mgr library;
    jmp_buf jump;
};

[[noreturn]] void JumpBack(j_common_ptr info)
{
    longjmp(reinterpret_cast<QuietError*>(info->err)->jump, 1);
}

void Silent(j_common_ptr, int)
{
}

// The header's pixel count; 0 when the library reads no header.
uint64_t HeaderPixels(const uint8_t* data, size_t size)
{
    jpeg_decompress_struct info{};
    QuietError error{};
    info.err = jpeg_std_error(&error.library);
    error.library.error_exit = &JumpBack;
    error.library.emit_message = &Silent;
    if (setjmp(error.jump))
    {
        jpeg_destroy_decompress(&info);
        return 0;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    const uint64_t pixels = uint64_t(info.image_width) * info.image_height;
    jpeg_destroy_decompress(&info);
    return pixels;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static char folder[] = "/tmp/quarn-fuzz-jpeg-XXXXXX";
    static const bool sStarted = StartFuzzImageLoading(folder);
    if (!sStarted || size == 0 || HeaderPixels(data, size) > kMaxFuzzedImagePixels)
        return 0;
    LoadFuzzedImage(data, size);
    return 0;
}
