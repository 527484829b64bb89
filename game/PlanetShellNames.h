#pragma once
// The names the planet's shells share with the shader content: the material
// properties (the chunk surface material uses the same ones) and the objects.
namespace Game
{
inline constexpr const char kPlanetBaseRadiusProperty[] = "_BaseRadius";
inline constexpr const char kPlanetRadiusProperty[] = "_Radius";
inline constexpr const char kPlanetTintColour1Property[] = "_TintColour1";
inline constexpr const char kPlanetTintColour2Property[] = "_TintColour2";
inline constexpr const char kPlanetTintParam1Property[] = "_TintParam1";
inline constexpr const char kPlanetTintParam2Property[] = "_TintParam2";
inline constexpr const char kPlanetTintParam3Property[] = "_TintParam3";
inline constexpr const char kPlanetTintParam4Property[] = "_TintParam4";
inline constexpr const char kPlanetShellParamProperty[] = "_ShellParam";
inline constexpr const char kPlanetSunDirectionProperty[] = "_SunDirection";
inline constexpr const char kPlanetCameraPositionProperty[] = "_CameraPosition";
inline constexpr const char kPlanetShellObjectName[] = "PlanetShell";
} // namespace Game
