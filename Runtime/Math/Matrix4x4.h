#pragma once
// 4x4 float matrix, column-major: element (row r, column c) at index r + 4c. Vectors are
// columns multiplied on the right (p' = M p); column 3 holds the translation. A product A B
// applies B first. Projections follow the OpenGL convention (view down -z, depth -1..1).
#include <cstdint>
#include "Runtime/Math/Vector3.h"

struct Matrix3x3f;
struct Quaternionf;

struct FrustumExtents
{
    float left, right, bottom, top, zNear, zFar;
};

struct Matrix4x4f
{
    float m_Data[16];

    float& Get(int row, int column) { return m_Data[row + 4 * column]; }
    constexpr float Get(int row, int column) const { return m_Data[row + 4 * column]; }
    float& operator[](int index) { return m_Data[index]; }
    constexpr float operator[](int index) const { return m_Data[index]; }
    float* GetPtr() { return m_Data; }
    const float* GetPtr() const { return m_Data; }

    // Stored row by row: e<row><column>, so e01 is the first float of the
    // second column in memory.
    static const char* GetTypeString() { return "Matrix4x4f"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kElementNames[16] = {"e00", "e01", "e02", "e03", "e10", "e11", "e12", "e13",
                                                      "e20", "e21", "e22", "e23", "e30", "e31", "e32", "e33"};
        for (int row = 0; row < 4; ++row)
        {
            for (int column = 0; column < 4; ++column)
                transfer.Transfer(Get(row, column), kElementNames[row * 4 + column]);
        }
    }

    constexpr Vector3f GetAxisX() const { return Vector3f(m_Data[0], m_Data[1], m_Data[2]); }
    constexpr Vector3f GetAxisY() const { return Vector3f(m_Data[4], m_Data[5], m_Data[6]); }
    constexpr Vector3f GetAxisZ() const { return Vector3f(m_Data[8], m_Data[9], m_Data[10]); }
    constexpr Vector3f GetPosition() const { return Vector3f(m_Data[12], m_Data[13], m_Data[14]); }
    // The 3x4 part applied to (p, 1); row 3 is ignored.
    constexpr Vector3f MultiplyPoint3(const Vector3f& p) const
    {
        return Vector3f(m_Data[0] * p.x + m_Data[4] * p.y + m_Data[8] * p.z + m_Data[12],
                        m_Data[1] * p.x + m_Data[5] * p.y + m_Data[9] * p.z + m_Data[13],
                        m_Data[2] * p.x + m_Data[6] * p.y + m_Data[10] * p.z + m_Data[14]);
    }
    // The 3x3 block applied to v.
    constexpr Vector3f MultiplyVector3(const Vector3f& v) const
    {
        return Vector3f(m_Data[0] * v.x + m_Data[4] * v.y + m_Data[8] * v.z,
                        m_Data[1] * v.x + m_Data[5] * v.y + m_Data[9] * v.z,
                        m_Data[2] * v.x + m_Data[6] * v.y + m_Data[10] * v.z);
    }

    // Builders: each overwrites all 16 elements and returns the matrix.
    Matrix4x4f& SetIdentity();
    Matrix4x4f& SetTranslate(const Vector3f& translation);
    Matrix4x4f& SetScale(const Vector3f& scale);
    Matrix4x4f& SetBasis(const Vector3f& x, const Vector3f& y, const Vector3f& z);
    Matrix4x4f& SetBasisRows(const Vector3f& x, const Vector3f& y, const Vector3f& z);
    Matrix4x4f& SetBasisAndPosition(const Vector3f& position, const Vector3f& x, const Vector3f& y, const Vector3f& z);
    Matrix4x4f& FromMatrix3x3(const Matrix3x3f& matrix);
    Matrix4x4f& SetTR(const Vector3f& position, const Quaternionf& rotation);
    Matrix4x4f& SetTRS(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale);
    // The inverse of T R.
    Matrix4x4f& SetTRInverse(const Vector3f& position, const Quaternionf& rotation);
    // Degenerate input (zero field of view, near == far, left == right) is not checked.
    Matrix4x4f& SetPerspective(float fovYDegrees, float aspect, float zNear, float zFar);
    Matrix4x4f& SetPerspectiveCotan(float cotanHalfFov, float zNear, float zFar);
    Matrix4x4f& SetOrtho(float left, float right, float bottom, float top, float zNear, float zFar);
    Matrix4x4f& SetFrustum(float left, float right, float bottom, float top, float zNear, float zFar);

    // M := M S and M := M T: they act before what the matrix already held.
    Matrix4x4f& Scale(const Vector3f& scale);
    Matrix4x4f& Translate(const Vector3f& translation);
    Matrix4x4f& Transpose();
    // New clip planes: orthographic when row 3 is exactly (0, 0, 0, 1), else perspective.
    Matrix4x4f& AdjustDepthRange(float zNear, float zFar);

    float GetXAxisLength() const;
    // The 24-term expansion in double precision, rounded to float.
    float Determinant() const;
    // Column lengths; x negated when the 3x3 block mirrors.
    Vector3f GetLossyScale() const;

    static const Matrix4x4f identity;
};

inline constexpr Matrix4x4f Matrix4x4f::identity = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};

// lhs := lhs rhs; lhs and rhs may be the same matrix.
void MultiplyMatrices4x4(Matrix4x4f& lhs, const Matrix4x4f& rhs);
// out := a b as affine matrices (row 3 of out is (0, 0, 0, 1)); out must not alias a or b.
void MultiplyMatrices3x4(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& out);
// Every element within epsilon (and never when either holds NaN).
bool CompareApproximately(const Matrix4x4f& a, const Matrix4x4f& b, float epsilon);

// Strides are in bytes; each element read and written is three consecutive floats.
// Nothing is done for count <= 0.
void TransformPoints(const Matrix4x4f& matrix, const void* in, int inStride, void* out, int outStride, int count);
void TransformDirections(const Matrix4x4f& matrix, const void* in, int inStride, void* out, int outStride, int count);

// Near-plane extents of an orthographic or perspective projection.
FrustumExtents ExtractFrustumExtents(const Matrix4x4f& projection);

// Gauss-Jordan with partial pivoting; in and out may be the same matrix. Fails only on an
// exactly zero pivot: then out is all zeros and false is returned.
bool InvertGeneralMatrix(const Matrix4x4f& in, Matrix4x4f& out);
// Inverse of an affine matrix (row 3 ignored); in and out may be the same matrix. Fails with
// an all-zero out when the squared determinant of the 3x3 block is below 1e-25.
bool InvertAffineMatrix(const Matrix4x4f& in, Matrix4x4f& out);

enum TransformScaleKind : int
{
    kNoScaleTransform = 0,
    kUniformScaleTransform = 1,
    kNonUniformScaleTransform = 2,
};
TransformScaleKind ClassifyMatrixScale(const Matrix4x4f& matrix, float epsilon);
// The transform-type flags of a matrix: its scale kind in bits 0-1 and bit 2
// (odd negative scale) when the matrix mirrors.
uint32_t ComputeTransformType(const Matrix4x4f& matrix, float epsilon);
