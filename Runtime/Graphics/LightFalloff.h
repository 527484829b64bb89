#pragma once
// The engine's light falloff curve over the squared distance divided by the
// squared range: 1 / (1 + 25 d²), faded linearly to 0 between 0.64 and 1.
float LightFalloff(float distanceSquared);
