#include "Modules/ParticleSystem/ParticleSystemGeometryJob.h"
#include "Runtime/Allocator/MemoryManager.h"

ParticleGeometryScratch::ParticleGeometryScratch(uint32_t particleCount, bool textureSheet, bool sorted)
{
    const size_t rounded = (static_cast<size_t>(particleCount) + 3) & ~size_t(3);
    const size_t colors = rounded * sizeof(ColorRGBA);
    const size_t frames = textureSheet ? rounded * sizeof(float) : 0;
    const size_t entries = sorted ? rounded * sizeof(ParticleSortEntry) : 0;
    const size_t total = colors + frames + entries;
    uint8_t* block = static_cast<uint8_t*>(AllocateMemory(total > 0 ? total : 16, 16, kMemTempJobAlloc, 0, __FILE__, __LINE__));
    m_Colors = reinterpret_cast<ColorRGBA*>(block);
    m_Frames = textureSheet ? reinterpret_cast<float*>(block + colors) : nullptr;
    m_SortEntries = sorted ? reinterpret_cast<ParticleSortEntry*>(block + colors + frames) : nullptr;
}

ParticleGeometryScratch::~ParticleGeometryScratch()
{
    FreeMemory(m_Colors, kMemTempJobAlloc);
}
