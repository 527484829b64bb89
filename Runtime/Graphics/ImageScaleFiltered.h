#pragma once
// Filtered (separable, stb_image_resize) scaling of images in one of the
// resampler's ten formats, and the blit that converts into and out of them.
#include <cstdint>

struct ImageReference;

// The format the filtered scale works in for that pair, 0 when there is none.
int32_t ChooseFilteredWorkingFormat(int32_t sourceFormat, int32_t destinationFormat);
// Resamples source into destination; both in the same working format.
void ScaleImageFiltered(const ImageReference& source, const ImageReference& destination, bool sRGB);
// Mode-3 blit: equal sizes convert only; else resample through the working format.
void BlitImageFiltered(const ImageReference& destination, const ImageReference& source, bool sRGB);
