/*
 * Scales a vector to unit length by way of its largest component, so that for finite input the sum
 * of squares stays between 1 and 3.
 */
#include "Runtime/Math/NormalizeRobust.h"
#include <cmath>
#include "Runtime/Math/Vector3.h"

Vector3f NormalizeRobust(const Vector3f& v, float& invLength, float epsilon)
{
    float components[3];
    float magnitudes[3];
    for (int i = 0; i < 3; ++i)
    {
        const float magnitude = std::fabs(v[i]);
        components[i] = magnitude <= epsilon ? 0.0f : v[i];
        magnitudes[i] = magnitude <= epsilon ? 0.0f : magnitude;
    }

    // Ties go to the earlier axis.
    int largest = 0;
    if (magnitudes[1] > magnitudes[largest])
        largest = 1;
    if (magnitudes[2] > magnitudes[largest])
        largest = 2;

    const float m = magnitudes[largest];
    if (m == 0.0f)
    {
        invLength = 0.0f;
        return Vector3f(0.0f, 1.0f, 0.0f);
    }

    // Dividing by the largest component first keeps the squares in range.
    const int a = (largest + 1) % 3;
    const int b = (largest + 2) % 3;
    const float ra = components[a] / m;
    const float rb = components[b] / m;
    // For (3, 0, 4), m is 4, the ratios are 0.75 and 0, and k is 0.8, giving (0.6, 0, 0.8).
    const float k = 1.0f / std::sqrt(ra * ra + rb * rb + 1.0f);
    Vector3f result;
    result[a] = ra * k;
    result[b] = rb * k;
    result[largest] = components[largest] < 0.0f ? -k : k;
    // The length is m / k, so its inverse needs no further root: 0.8 / 4 = 0.2 in the example.
    invLength = k / m;
    return result;
}
