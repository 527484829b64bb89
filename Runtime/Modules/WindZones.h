#pragma once
// What the wind module offers the particle system: its wind zones, in the
// order they were added, and what each zone answers. The manager behind the
// GetWindManager slot implements it; until a wind module registers one the
// slot is null and no wind blows on particles.
#include <cstddef>
#include <cstdint>
#include "Runtime/Math/Matrix4x4.h"

class WindZoneQueries
{
public:
    virtual bool IsActiveAndEnabled() const = 0;
    virtual uint32_t GetLayerBit() const = 0; // exactly the bit of the zone's layer
    virtual Matrix4x4f GetLocalToWorldMatrix() const = 0;
    virtual uint16_t GetMode() const = 0; // 0 directional, 1 spherical
    virtual float GetRadius() const = 0;
    virtual float GetWindMain() const = 0;
    virtual float GetWindPulseMagnitude() const = 0;
    virtual float GetWindPulseFrequency() const = 0;

protected:
    ~WindZoneQueries() = default;
};

class IWind
{
public:
    virtual size_t GetWindZoneCount() const = 0;
    virtual const WindZoneQueries& GetWindZone(size_t index) const = 0;

protected:
    ~IWind() = default;
};

class WindManager : public IWind
{
protected:
    ~WindManager() = default;
};
