// Loads arbitrary bytes as a JPEG into a 2D texture and uploads it. Whatever
// the bytes, the texture ends with the decoded image or the 8 × 8
// placeholder, and no scanline is written outside its storage. Headers of
// more than 4 Mi pixels are passed by (read with the library itself): their
// storage alone would exceed the fuzzer's memory cap.
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <jpeglib.h>
#include "Modules/ImageConversion/ImageConversion.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/Texture2D.h"
#include "fuzz/Support/FuzzObjectModel.h"
#include "fuzz/Support/FuzzTextureDevice.h"

namespace
{
constexpr uint64_t kMaxFuzzedPixels = uint64_t(1) << 22;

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

bool Start()
{
    if (!StartFuzzObjectModel())
        return false;
    static char folder[] = "/tmp/quarn-fuzz-jpeg-XXXXXX";
    return StartFuzzTextureDevice(folder);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool sStarted = Start();
    if (!sStarted || size == 0)
        return 0;
    if (HeaderPixels(data, size) > kMaxFuzzedPixels)
        return 0;
    Texture2D* texture = NewRegisteredObject<Texture2D>();
    if (!texture)
        return 0;
    LoadImageAndApply(*texture, data, size, false, false);
    ImageReference level;
    if (!texture->GetPixelsToBuffer(level, 0, 0) || level.GetWidth() <= 0)
        __builtin_trap();
    DestroySingleObject(texture);
    return 0;
}
