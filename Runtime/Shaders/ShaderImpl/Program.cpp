#include "Runtime/Shaders/ShaderImpl/Program.h"
#include <new>
#include "Runtime/Allocator/MemoryManager.h"

Program* Program::Create(int32_t stage)
{
    void* memory = AllocateMemory(sizeof(Program), alignof(Program), kMemShader, 0, __FILE__, __LINE__);
    return memory ? new (memory) Program(stage) : nullptr;
}

void Program::Release()
{
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    this->~Program();
    FreeMemory(this, kMemShader);
}

void Program::AddVariantKey(const ShaderKeywordSet& keys)
{
    m_VariantKeys.push_back(keys);
}

bool Program::HasVariantsBeyondFirstKeywords() const
{
    for (const ShaderKeywordSet& keys : m_VariantKeys)
    {
        if ((keys.words[0] >> 32) != 0)
            return true;
        for (int w = 1; w < kShaderKeywordWordCount; ++w)
        {
            if (keys.words[w] != 0)
                return true;
        }
    }
    return false;
}
