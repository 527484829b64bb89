#pragma once
// Every active light in one list, so that culling walks lights without
// searching the scene; listeners (the realtime GI runtime) hear when lights
// come, go or change; moved lights are found through the transform change
// system "LightManager::kSystemTRS". Main thread only.
#include <cstdint>
#include "Runtime/Camera/Light.h"
#include "Runtime/Utilities/dynamic_array.h"

class LightManager
{
public:
    static constexpr const char* kSystemTRS = "LightManager::kSystemTRS";

    class LightListener
    {
    public:
        virtual ~LightListener() = default;
        virtual void OnLightAdded(Light& light) = 0;
        virtual void OnLightRemoved(Light& light) = 0;
        virtual void OnLightChanged(Light& light) = 0;
    };

    LightManager();
    ~LightManager();
    LightManager(const LightManager&) = delete;
    LightManager& operator=(const LightManager&) = delete;

    void AddLight(Light& light);
    void RemoveLight(Light& light);
    void NotifyLightChanged(Light& light);
    void AddListener(LightListener& listener);
    void RemoveListener(LightListener& listener);

    // Linked and without a pending change for the manager's transform system.
    bool IsLightTransformCurrent(const Light& light);
    // Every light whose transform changed since the last call refreshes its shared data.
    void UpdateChangedLights();

    // Walks run from the earliest added light to the latest.
    template <class Visit>
    void ForEachLight(Visit visit) const
    {
        for (const LightListNode* node = m_Head.prev; node != &m_Head; node = node->prev)
            visit(*node->light);
    }
    uint32_t GetLightCount() const;
    const dynamic_array<LightListener*>& GetListeners() const { return m_Listeners; }
    // The transform system's id, registered with the current dispatch on first use; -1 without one.
    int32_t GetTransformSystem();

private:
    static void Unlink(LightListNode& node);
    void SetTransformInterest(Light& light, bool interested);

    LightListNode m_Head;
    dynamic_array<LightListener*> m_Listeners;
    int32_t m_SystemTRS = -1;
    const void* m_SystemDispatch = nullptr;
};

LightManager& GetLightManager();
