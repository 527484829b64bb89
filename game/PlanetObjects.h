#pragma once
// "Game.dll": the engine calls the planet makes its drawables with: named
// objects with components, hide flags, and adoption into the planet's frame.
#include <cstdint>
#include <string>
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/CoreModule/CoreValueTypes.h"

namespace QuarnEngine
{
struct Transform;
} // namespace QuarnEngine

namespace Game
{
inline constexpr int32_t kPlanetHideFlags = 11;

QuarnEngine::GameObject* NewPlanetObject(const std::string& name);
QuarnEngine::Component* AddPlanetComponentOfClass(QuarnEngine::GameObject* object, KavexClass* klass);
template <class T>
T* AddPlanetComponent(QuarnEngine::GameObject* object)
{
    return static_cast<T*>(AddPlanetComponentOfClass(object, gKavexClassSlot<T>));
}
void SetPlanetHideFlags(QuarnEngine::Object* object, int32_t flags);

// While it lives the planet stands at the origin, unrotated, so that objects
// it adopts (keeping their world placement) get the local origin and the
// identity rotation; the planet's placement comes back at the end.
class ScopedPlanetAtOrigin
{
public:
    explicit ScopedPlanetAtOrigin(QuarnEngine::Transform* planet);
    ~ScopedPlanetAtOrigin();
    ScopedPlanetAtOrigin(const ScopedPlanetAtOrigin&) = delete;
    ScopedPlanetAtOrigin& operator=(const ScopedPlanetAtOrigin&) = delete;

    void Adopt(QuarnEngine::GameObject* object);

private:
    QuarnEngine::Transform* m_Planet;
    QuarnEngine::Vector3 m_Position;
    QuarnEngine::Quaternion m_Rotation;
};
} // namespace Game
