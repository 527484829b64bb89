/*
 * Decodes a PNG with libpng's simplified API, which converts any colour type to 8-bit RGBA.
 */
#include "tests/Support/PNGReader.h"
#include <png.h>
#include <cstdio>

bool ReadPNGForTests(const std::string& path, PNGPicture& picture, std::string& error)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
    {
        error = path + ": " + image.message;
        return false;
    }
    picture.width = image.width;
    picture.height = image.height;
    // Must be read before the format is overwritten below, while it still describes the file. A
    // 16-bit file shows up as linear and a palette file as colour-mapped.
    picture.rgba8 = (image.format & PNG_FORMAT_FLAG_COLOR) && (image.format & PNG_FORMAT_FLAG_ALPHA) &&
                    !(image.format & PNG_FORMAT_FLAG_LINEAR) && !(image.format & PNG_FORMAT_FLAG_COLORMAP);
    image.format = PNG_FORMAT_RGBA;
    picture.pixels.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, picture.pixels.data(), 0, nullptr))
    {
        error = path + ": " + image.message;
        png_image_free(&image);
        return false;
    }
    return true;
}
