#pragma once
// Vector normalisation that survives very large and very small vectors.
struct Vector3f;

// Components with |c| <= epsilon count as 0. The zero vector gives (0, 1, 0)
// and an inverse length of 0; otherwise the unit vector and 1 / length.
Vector3f NormalizeRobust(const Vector3f& v, float& invLength, float epsilon);
