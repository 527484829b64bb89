#include "Runtime/Kavex/ImageFilters.h"
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/GameObject.h"

namespace
{
// The component's place on its game object now; -1 when it is on none.
int32_t ImageFilterComponentIndex(const ImageFilter& filter)
{
    const GameObject* gameObject = filter.component ? filter.component->GetGameObjectPtr() : nullptr;
    return gameObject ? gameObject->GetComponentIndex(filter.component) : -1;
}

// From the last record back: right after the first of a lower type, or of
// the same type on a component placed no later; at the front when none is.
void InsertImageFilterInOrder(dynamic_array<ImageFilter>& list, const ImageFilter& filter)
{
    const int32_t index = ImageFilterComponentIndex(filter);
    size_t position = list.size();
    for (; position > 0; --position)
    {
        const ImageFilter& before = list[position - 1];
        if (before.type < filter.type || (before.type == filter.type && ImageFilterComponentIndex(before) <= index))
            break;
    }
    list.insert(list.begin() + position, filter);
}

int32_t RemoveImageFilterRecords(dynamic_array<ImageFilter>& list, const ImageFilter& filter)
{
    int32_t commandBufferUsers = 0;
    for (size_t i = list.size(); i > 0; --i)
    {
        if (!(list[i - 1] == filter))
            continue;
        if (list[i - 1].usesCommandBuffer)
            ++commandBufferUsers;
        list.erase(list.begin() + (i - 1));
    }
    return commandBufferUsers;
}
} // namespace

ImageFilters::ImageFilters() : m_OpaqueFilters(kMemRenderer), m_Filters(kMemRenderer)
{
}

void ImageFilters::AddImageFilter(const ImageFilter& filter)
{
    RemoveImageFilter(filter);
    if (filter.usesCommandBuffer)
        ++m_CommandBufferUserCount;
    InsertImageFilterInOrder(filter.type == kImageFilterOpaque ? m_OpaqueFilters : m_Filters, filter);
}

void ImageFilters::RemoveImageFilter(const ImageFilter& filter)
{
    m_CommandBufferUserCount -= RemoveImageFilterRecords(m_OpaqueFilters, filter);
    m_CommandBufferUserCount -= RemoveImageFilterRecords(m_Filters, filter);
}
