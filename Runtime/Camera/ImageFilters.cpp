#include "Runtime/Camera/ImageFilters.h"

namespace
{
void InsertByStage(dynamic_array<ImageFilter>& list, const ImageFilter& filter)
{
    ImageFilter* at = list.begin();
    while (at != list.end() && at->stage <= filter.stage)
        ++at;
    list.insert(at, filter);
}

bool RemoveFrom(dynamic_array<ImageFilter>& list, const ImageFilter& filter, bool& usedCommandBuffer)
{
    for (ImageFilter* at = list.begin(); at != list.end(); ++at)
    {
        if (!(*at == filter))
            continue;
        usedCommandBuffer = at->usesCommandBuffer != 0;
        list.erase(at);
        return true;
    }
    return false;
}
} // namespace

ImageFilters::ImageFilters() : m_OpaqueFilters(kMemRenderer), m_Filters(kMemRenderer)
{
}

void ImageFilters::AddImageFilter(const ImageFilter& filter)
{
    InsertByStage(filter.stage == 0 ? m_OpaqueFilters : m_Filters, filter);
    if (filter.usesCommandBuffer)
        ++m_CommandBufferFilterCount;
}

void ImageFilters::RemoveImageFilter(const ImageFilter& filter)
{
    bool usedCommandBuffer = false;
    if (!RemoveFrom(m_OpaqueFilters, filter, usedCommandBuffer) && !RemoveFrom(m_Filters, filter, usedCommandBuffer))
        return;
    if (usedCommandBuffer)
        --m_CommandBufferFilterCount;
}
