#pragma once
// A 2D affine transform as the kit's views use it: a point (x, y) maps to
// (a x + c y + tx, b x + d y + ty).

struct ShellAffineTransform
{
    double a = 1.0, b = 0.0, c = 0.0, d = 1.0, tx = 0.0, ty = 0.0;

    static ShellAffineTransform Identity() { return {}; }
    // Counter-clockwise by the angle in radians.
    static ShellAffineTransform Rotation(double radians);
    // This transform followed by `then`.
    ShellAffineTransform Concat(const ShellAffineTransform& then) const;
    // A transform that cannot be inverted comes back unchanged.
    ShellAffineTransform Inverted() const;
};
