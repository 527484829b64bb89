/*
 * Builds, chains and inverts the kit's 2D transforms.
 */
#include "Platform/Shell/ShellAffineTransform.h"
#include <cmath>

ShellAffineTransform ShellAffineTransform::Rotation(double radians)
{
    const double cosine = std::cos(radians), sine = std::sin(radians);
    return {cosine, sine, -sine, cosine, 0.0, 0.0};
}

// Order matters: a move by (10, 0) followed by a quarter turn gives the offset (0, 10), while the
// turn followed by the move gives (10, 0).
ShellAffineTransform ShellAffineTransform::Concat(const ShellAffineTransform& then) const
{
    return {a * then.a + b * then.c,
            a * then.b + b * then.d,
            c * then.a + d * then.c,
            c * then.b + d * then.d,
            tx * then.a + ty * then.c + then.tx,
            tx * then.b + ty * then.d + then.ty};
}

ShellAffineTransform ShellAffineTransform::Inverted() const
{
    const double determinant = a * d - b * c;
    // A determinant of 0 would divide by zero below.
    if (determinant == 0.0)
        return *this;
    return {d / determinant, -b / determinant, -c / determinant, a / determinant, (c * ty - d * tx) / determinant, (b * tx - a * ty) / determinant};
}
