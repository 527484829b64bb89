#pragma once
// Projection of one cube face into order-2 spherical harmonics, as the
// ambient light of a gradient source is built from six small faces.
struct SphericalHarmonicsL2;
struct ImageReference;
struct Vector3f;

// Adds the face (ARGB32 or ARGBFloat, square, edge = its width) seen along
// forward with its right and up axes, normalised by its own solid angle and
// one sixth of the sphere. Other formats and empty faces add nothing;
// convertSRGB decodes the colours to linear first.
void AddCubeFaceToSH(SphericalHarmonicsL2& destination, const ImageReference& face, const Vector3f& right, const Vector3f& up,
                     const Vector3f& forward, bool convertSRGB);
