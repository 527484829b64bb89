#pragma once
// A fixed-depth stack of 4x4 matrices as immediate-mode drawing saves and
// restores them: slot 0 starts as the identity and the depth at 1; a push
// stores the given matrix in the top slot and then raises the depth, so a
// pop back to depth 1 leaves the matrix of the first push on top.
#include <cstdint>
#include "Runtime/Math/Matrix4x4.h"

class MatrixStack
{
public:
    static constexpr int32_t kMaxDepth = 16;

    MatrixStack();

    // False, storing nothing, when the stack is already full.
    bool Push(const Matrix4x4f& matrix);
    // False, staying, when only slot 0 is left.
    bool Pop();
    const Matrix4x4f& GetTop() const { return m_Matrices[m_Depth - 1]; }
    int32_t GetDepth() const { return m_Depth; }
    void Reset();

private:
    Matrix4x4f m_Matrices[kMaxDepth];
    int32_t m_Depth = 1;
};
