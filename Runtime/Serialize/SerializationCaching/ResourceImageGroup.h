#pragma once
// The whole-file resource images that belong to one serialized file.
#include <cstdint>

class ResourceImage;

inline constexpr int32_t kResourceImageCount = 3;

struct ResourceImageGroup
{
    ResourceImage* m_Resources[kResourceImageCount] = {nullptr, nullptr, nullptr};
};
