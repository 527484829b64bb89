/*
 * Both public functions hand their texels to one shared row loop, together with a copy format,
 * whose pixels are laid out like the decoder's output, and a lambda that writes one pixel in the
 * destination format. Rows in the copy format are copied whole, others converted texel by texel.
 * Source rows are as long as the image is wide and destination rows as the destination is wide, so
 * each side advances by its own stride.
 */
#include "Runtime/Graphics/DecodedTexelStore.h"
#include <algorithm>
#include <cstring>
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Graphics/PixelAccess.h"
#include "Runtime/Math/Color.h"

namespace DecodedTexelStoreDetail
{
template <typename Texel, typename Write>
void StoreRows(const Texel* texels, int32_t width, int32_t height, int32_t destinationFormat, int32_t destinationWidth,
               int32_t destinationHeight, uint8_t* destination, int32_t copyFormat, Write write)
{
    const uint32_t bytesPerPixel = GetBytesPerPixel(destinationFormat);
    // With 0 bytes per pixel there is no pitch or pixel address to work with, so nothing is
    // written.
    if (destination == nullptr || bytesPerPixel == 0)
        return;
    const int32_t columns = std::min(width, destinationWidth), rows = std::min(height, destinationHeight);
    const size_t pitch = size_t(destinationWidth) * bytesPerPixel;
    for (int32_t y = 0; y < rows; ++y)
    {
        // The offset counts channels, not bytes: row 2 of an image 8 wide starts at 2 * 8 * 4 =
        // 64.
        const Texel* from = texels + size_t(y) * size_t(width) * 4;
        uint8_t* to = destination + size_t(y) * pitch;
        if (destinationFormat == copyFormat)
        {
            // Only the shared columns are copied, as a full source row could run into the next
            // destination row.
            std::memcpy(to, from, size_t(columns) * 4 * sizeof(Texel));
            continue;
        }
        for (int32_t x = 0; x < columns; ++x)
            write(to + size_t(x) * bytesPerPixel, from + size_t(x) * 4);
    }
}
} // namespace DecodedTexelStoreDetail

void StoreDecodedTexels32(const uint8_t* rgba, int32_t width, int32_t height, int32_t destinationFormat,
                          int32_t destinationWidth, int32_t destinationHeight, uint8_t* destination)
{
    DecodedTexelStoreDetail::StoreRows(rgba, width, height, destinationFormat, destinationWidth, destinationHeight,
                                       destination, kTexFormatRGBA32, [destinationFormat](uint8_t* at, const uint8_t* t) {
                                           WritePixelColor32(at, ColorRGBA(t[0], t[1], t[2], t[3]), destinationFormat);
                                       });
}

void StoreDecodedTexelsFloat(const float* rgba, int32_t width, int32_t height, int32_t destinationFormat,
                             int32_t destinationWidth, int32_t destinationHeight, uint8_t* destination)
{
    DecodedTexelStoreDetail::StoreRows(rgba, width, height, destinationFormat, destinationWidth, destinationHeight,
                                       destination, kTexFormatRGBAFloat, [destinationFormat](uint8_t* at, const float* t) {
                                           WritePixelColor(at, ColorRGBAf(t[0], t[1], t[2], t[3]), destinationFormat);
                                       });
}
