/*
 * Decodes JPEG data with libjpeg, which pulls its input through callbacks from the decoder's byte
 * source. ReadImageInfo sets up the error and source managers and parses the header. DecodePixels
 * continues with the same library record, so it must follow a successful ReadImageInfo, and it
 * works once, since it destroys that record at the end. Library errors store their message in the
 * decoder and jump to the setjmp of the running method, which returns through Fail.
 */
#include <cstdio>
#include <csetjmp>
#include <jpeglib.h>
#include <new>
#include "Modules/ImageConversion/ImageDecoder.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/TextureFormat.h"

namespace
{
const char kSourceFile[] = "Modules/ImageConversion/JpegDecoder";
constexpr size_t kSourceBufferSize = 65536;
// The interface version the decompressor is created for.
constexpr int kJpegInterfaceVersion = 62;
static_assert(JPEG_LIB_VERSION >= kJpegInterfaceVersion, "libjpeg with the 6.2 interface");
} // namespace

struct JpegDecoder::State
{
    jpeg_decompress_struct decompress;
    // The library's struct must stay the first member: ErrorOf casts the library's pointer to it
    // back to this type. SourceManager relies on the same layout.
    struct ErrorManager
    {
        jpeg_error_mgr library;
        jmp_buf jump;
        JpegDecoder* decoder;
    } error;
    struct SourceManager
    {
        jpeg_source_mgr library;
        JpegDecoder* decoder;
        // Room for the end-of-image marker after a short read.
        JOCTET buffer[kSourceBufferSize + 2];
    } source;
    // True between creation and destruction of the library's record, so a second Destroy does
    // nothing.
    bool created;
};

namespace
{
JpegDecoder::State::ErrorManager& ErrorOf(j_common_ptr info)
{
    return *reinterpret_cast<JpegDecoder::State::ErrorManager*>(info->err);
}

// The message goes to the decoder, not to the console.
void OnJpegMessage(j_common_ptr info)
{
    char text[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, text);
    ErrorOf(info).decoder->SetFailed(text);
}

// libjpeg requires that error_exit does not return, hence the jump once the message is stored.
[[noreturn]] void OnJpegError(j_common_ptr info)
{
    (*info->err->output_message)(info);
    longjmp(ErrorOf(info).jump, 1);
}

// Warnings (corrupt data the library reads past) are not failures.
void OnJpegWarning(j_common_ptr, int)
{
}

JpegDecoder::State::SourceManager& SourceOf(j_decompress_ptr info)
{
    return *reinterpret_cast<JpegDecoder::State::SourceManager*>(info->src);
}

void InitJpegSource(j_decompress_ptr)
{
}

boolean FillJpegSource(j_decompress_ptr info)
{
    JpegDecoder::State::SourceManager& source = SourceOf(info);
    size_t count = source.decoder->ReadBytes(source.buffer, kSourceBufferSize);
    // A full read gets no marker. With 100 bytes left, the marker goes to positions 100 and 101
    // and count becomes 102; with none left the buffer holds just the marker, so the library gets
    // at least two bytes from every call.
    if (count < kSourceBufferSize)
    {
        source.buffer[count++] = 0xFF;
        source.buffer[count++] = JPEG_EOI;
    }
    source.library.next_input_byte = source.buffer;
    source.library.bytes_in_buffer = count;
    return TRUE;
}

void SkipJpegSource(j_decompress_ptr info, long count)
{
    if (count <= 0)
        return;
    JpegDecoder::State::SourceManager& source = SourceOf(info);
    size_t left = static_cast<size_t>(count);
    // Each refill brings at least two bytes, so the loop ends even past the end of the data.
    // Skipping 70000 with 1000 buffered leaves 69000, then 3464 after a full refill of 65536.
    while (left > source.library.bytes_in_buffer)
    {
        left -= source.library.bytes_in_buffer;
        FillJpegSource(info);
    }
    source.library.next_input_byte += left;
    source.library.bytes_in_buffer -= left;
}

void TermJpegSource(j_decompress_ptr)
{
}

// JCS_UNKNOWN for a format the decoder does not write.
J_COLOR_SPACE JpegColorSpaceFor(int32_t textureFormat)
{
    switch (textureFormat)
    {
        case kTexFormatRGB24: return JCS_RGB;
        // The JCS_EXT_ spaces are libjpeg-turbo extensions; those with an alpha byte are written
        // opaque.
        case kTexFormatRGBA32: return JCS_EXT_RGBA;
        case kTexFormatARGB32: return JCS_EXT_ARGB;
        case kTexFormatBGR24: return JCS_EXT_BGR;
        case kTexFormatBGRA32: return JCS_EXT_BGRA;
        default: return JCS_UNKNOWN;
    }
}
} // namespace

JpegDecoder::JpegDecoder()
{
    void* memory = AllocateMemoryZeroed(1, sizeof(State), alignof(State), kMemTempAlloc, 0, kSourceFile, __LINE__);
    m_State = static_cast<State*>(memory);
    // The failed mark keeps ReadImageInfo and DecodePixels from using a null m_State.
    if (!m_State)
        SetFailed("out of memory for the JPEG decoder");
}

JpegDecoder::~JpegDecoder()
{
    Destroy();
    if (m_State)
        FreeMemory(m_State, kMemTempAlloc);
}

void JpegDecoder::Destroy()
{
    if (m_State && m_State->created)
    {
        jpeg_destroy_decompress(&m_State->decompress);
        m_State->created = false;
    }
}

bool JpegDecoder::Fail()
{
    // Takes effect only when no message with text was stored before.
    SetFailed("JPEG decoding failed");
    Destroy();
    return false;
}

bool JpegDecoder::ReadImageInfo()
{
    if (m_Failed)
        return false;
    State& state = *m_State;
    // The error manager goes in before the record is created, because creation itself can raise an
    // error; created is still false then, so Destroy skips the record.
    state.decompress.err = jpeg_std_error(&state.error.library);
    state.error.library.error_exit = &OnJpegError;
    state.error.library.output_message = &OnJpegMessage;
    state.error.library.emit_message = &OnJpegWarning;
    state.error.decoder = this;
    if (setjmp(state.error.jump))
        return Fail();
    jpeg_CreateDecompress(&state.decompress, kJpegInterfaceVersion, sizeof(state.decompress));
    state.created = true;
    state.source.decoder = this;
    state.source.library.init_source = &InitJpegSource;
    state.source.library.fill_input_buffer = &FillJpegSource;
    state.source.library.skip_input_data = &SkipJpegSource;
    state.source.library.resync_to_restart = &jpeg_resync_to_restart;
    state.source.library.term_source = &TermJpegSource;
    // Empty at first, so the library's first read calls FillJpegSource.
    state.source.library.bytes_in_buffer = 0;
    state.source.library.next_input_byte = nullptr;
    // Set after creation, which clears the record apart from its error and client pointers.
    state.decompress.src = &state.source.library;
    if (jpeg_read_header(&state.decompress, TRUE) != JPEG_HEADER_OK || state.decompress.image_height == 0)
    {
        SetFailed("the data holds no JPEG image");
        return Fail();
    }
    m_Width = state.decompress.image_width;
    m_Height = state.decompress.image_height;
    return true;
}

bool JpegDecoder::DecodePixels(uint8_t* destination, size_t rowBytes, bool flipVertically, int32_t textureFormat)
{
    if (m_Failed || !m_State->created)
        return false;
    State& state = *m_State;
    const J_COLOR_SPACE space = JpegColorSpaceFor(textureFormat);
    if (space == JCS_UNKNOWN)
    {
        SetFailed("the JPEG decoder writes no pixels of that format");
        return Fail();
    }
    // Armed again, because the ReadImageInfo frame that armed it before has returned and cannot be
    // jumped to.
    if (setjmp(state.error.jump))
        return Fail();
    // Overrides the default that jpeg_read_header chose, and has to come before the start.
    state.decompress.out_color_space = space;
    jpeg_start_decompress(&state.decompress);
    const size_t pixelBytes = static_cast<size_t>(state.decompress.output_components);
    // Checked before any row is written: 100 pixels of RGB24 need 300 bytes, so a rowBytes of 299
    // fails.
    if (state.decompress.output_width != m_Width || state.decompress.output_height != m_Height ||
        size_t(state.decompress.output_width) * pixelBytes > rowBytes)
    {
        SetFailed("the decoded rows do not fit the destination");
        return Fail();
    }
    while (state.decompress.output_scanline < state.decompress.output_height)
    {
        const uint32_t line = state.decompress.output_scanline;
        JSAMPROW row = destination + rowBytes * (flipVertically ? m_Height - 1 - line : line);
        jpeg_read_scanlines(&state.decompress, &row, 1);
    }
    jpeg_finish_decompress(&state.decompress);
    Destroy();
    return true;
}
