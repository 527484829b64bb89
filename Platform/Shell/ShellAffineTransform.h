#pragma once
// A 2D affine transform as the kit's views use it: a point (x, y) maps to
// (a x + c y + tx, b x + d y + ty).
#include <cmath>

struct ShellAffineTransform
{
    double a = 1.0, b = 0.0, c = 0.0, d = 1.0, tx = 0.0, ty = 0.0;

    static ShellAffineTransform Identity() { return {}; }
    static ShellAffineTransform Rotation(double radians)
    {
        const double cosine = std::cos(radians), sine = std::sin(radians);
        return {cosine, sine, -sine, cosine, 0.0, 0.0};
    }
    // This transform followed by `then`.
    ShellAffineTransform Concat(const ShellAffineTransform& then) const
    {
        return {a * then.a + b * then.c, a * then.b + b * then.d, c * then.a + d * then.c,
                c * then.b + d * then.d, tx * then.a + ty * then.c + then.tx, tx * then.b + ty * then.d + then.ty};
    }
    // A transform that cannot be inverted comes back unchanged.
    ShellAffineTransform Inverted() const
    {
        const double determinant = a * d - b * c;
        if (determinant == 0.0)
            return *this;
        return {d / determinant, -b / determinant, -c / determinant, a / determinant,
                (c * ty - d * tx) / determinant, (b * tx - a * ty) / determinant};
    }
};
