#pragma once
// Custom render texture tests: the render texture fixture with a time manager
// and the custom render texture manager made for each test.
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Graphics/CustomRenderTextureManager.h"
#include "Runtime/Input/TimeManager.h"
#include "tests/Runtime/Graphics/RenderTextureTestSupport.h"

class CustomRenderTextureTestBase : public RenderTextureTest
{
protected:
    void SetUp() override
    {
        RenderTextureTest::SetUp();
        m_Time = NewRegisteredObject<TimeManager>();
        m_Time->Reset();
        SetManagerAtIndex(kManagerTimeManager, m_Time);
        CustomRenderTextureManager::Create();
    }
    void TearDown() override
    {
        CustomRenderTextureManager::Destroy();
        SetManagerAtIndex(kManagerTimeManager, nullptr);
        RenderTextureTest::TearDown();
    }

    TimeManager* m_Time = nullptr;
};
