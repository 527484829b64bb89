#include "Runtime/Camera/RenderManager.h"
#include <algorithm>
#include "Runtime/Camera/Camera.h"

namespace
{
RenderManager gRenderManager;
}

RenderManager::RenderManager()
{
    m_RenderObjects.m_Prev = &m_RenderObjects;
    m_RenderObjects.m_Next = &m_RenderObjects;
}

RenderManager::~RenderManager()
{
    Clear();
}

void RenderManager::Clear()
{
    while (HasOnRenderObjects())
        m_RenderObjects.m_Next->RemoveFromList();
}

void RenderManager::AddOnRenderObject(BehaviourListNode& node)
{
    node.RemoveFromList();
    node.m_Prev = m_RenderObjects.m_Prev;
    node.m_Next = &m_RenderObjects;
    m_RenderObjects.m_Prev->m_Next = &node;
    m_RenderObjects.m_Prev = &node;
}

void RenderManager::CallOnRenderObjects()
{
    if (!m_Call)
        return;
    // A cursor node keeps the walk valid when the current member leaves.
    BehaviourListNode cursor;
    BehaviourListNode* node = m_RenderObjects.m_Next;
    while (node != &m_RenderObjects)
    {
        cursor.m_Prev = node;
        cursor.m_Next = node->m_Next;
        node->m_Next->m_Prev = &cursor;
        node->m_Next = &cursor;
        if (node->m_Behaviour)
            m_Call(*node->m_Behaviour);
        BehaviourListNode* next = cursor.m_Next;
        cursor.RemoveFromList();
        node = next;
    }
}

RenderManager& GetRenderManager()
{
    return gRenderManager;
}

void ResetRenderManagerForTests()
{
    gRenderManager.Clear();
    gRenderManager.SetRenderObjectCall(nullptr);
    gRenderManager.SetCurrentCamera(nullptr);
    while (!gRenderManager.GetCameras().empty())
        gRenderManager.RemoveCamera(*gRenderManager.GetCameras().back());
}

void RenderManager::AddCamera(Camera& camera)
{
    if (std::find(m_Cameras.begin(), m_Cameras.end(), &camera) == m_Cameras.end())
        m_Cameras.push_back(&camera);
}

void RenderManager::RemoveCamera(Camera& camera)
{
    Camera** found = std::find(m_Cameras.begin(), m_Cameras.end(), &camera);
    if (found != m_Cameras.end())
        m_Cameras.erase(found);
}

void RenderManager::UpdateAllCameras()
{
    for (Camera* camera : m_Cameras)
        camera->UpdateAspectFromViewport();
}

void RenderManager::SetCurrentCamera(Camera* camera)
{
    m_CurrentCameraID = camera ? camera->GetInstanceID() : 0;
}

Camera* RenderManager::GetCurrentCamera() const
{
    return m_CurrentCameraID != 0 ? dynamic_cast<Camera*>(Object::IDToPointer(m_CurrentCameraID)) : nullptr;
}
