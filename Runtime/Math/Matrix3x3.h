#pragma once
// 3x3 float matrix, column-major: element (row r, column c) at index r + 3c. It is the
// upper-left block of a Matrix4x4f in the same column order.
#include "Runtime/Math/Vector3.h"

struct Matrix4x4f;

struct Matrix3x3f
{
    float m_Data[9];

    float& Get(int row, int column) { return m_Data[row + 3 * column]; }
    constexpr float Get(int row, int column) const { return m_Data[row + 3 * column]; }
    float& operator[](int index) { return m_Data[index]; }
    constexpr float operator[](int index) const { return m_Data[index]; }
    constexpr Vector3f GetColumn(int column) const
    {
        return Vector3f(m_Data[3 * column], m_Data[3 * column + 1], m_Data[3 * column + 2]);
    }
    constexpr Vector3f MultiplyVector3(const Vector3f& v) const
    {
        return Vector3f(m_Data[0] * v.x + m_Data[3] * v.y + m_Data[6] * v.z,
                        m_Data[1] * v.x + m_Data[4] * v.y + m_Data[7] * v.z,
                        m_Data[2] * v.x + m_Data[5] * v.y + m_Data[8] * v.z);
    }

    Matrix3x3f& SetIdentity();
    Matrix3x3f& FromMatrix4x4(const Matrix4x4f& matrix);
    Matrix3x3f& Scale(const Vector3f& scale);
    Matrix3x3f& Transpose();
    // self := self * other.
    Matrix3x3f& Multiply(const Matrix3x3f& other);
    // The six-term expansion in single precision.
    float Determinant() const;
    // In place; a singular matrix becomes all zeros and false is returned.
    bool Invert();
    // Invert, then transpose whatever the result; returns the result of the inversion.
    bool InvertTranspose();

    static const Matrix3x3f identity;
};

inline constexpr Matrix3x3f Matrix3x3f::identity = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};
