#pragma once
// The physics manager's second cooking object, for meshes cooked while the
// game runs: the main cooking object's parameters, tuned for cooking speed
// instead of simulation speed. The manager makes it with itself and releases
// it in its destructor.
namespace PhysicsKit
{
class Cooking;
class Foundation;
}

class FastCooker
{
public:
    FastCooker() = default;
    ~FastCooker() { Release(); }
    FastCooker(const FastCooker&) = delete;
    FastCooker& operator=(const FastCooker&) = delete;

    // Without a foundation: a warning and no cooking object.
    void Create(PhysicsKit::Foundation* foundation);
    void Release();
    // Null until created, or when there was no foundation.
    PhysicsKit::Cooking* GetCooking() const { return m_Cooking; }

private:
    PhysicsKit::Cooking* m_Cooking = nullptr;
};
