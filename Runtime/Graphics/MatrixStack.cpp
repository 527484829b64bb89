/*
 * Keeps the depth between 1 and kMaxDepth, so the index m_Depth - 1 used by Push and GetTop stays
 * inside the array.
 */
#include "Runtime/Graphics/MatrixStack.h"

MatrixStack::MatrixStack()
{
    Reset();
}

bool MatrixStack::Push(const Matrix4x4f& matrix)
{
    if (m_Depth >= kMaxDepth)
        return false;
    m_Matrices[m_Depth - 1] = matrix;
    ++m_Depth;
    return true;
}

bool MatrixStack::Pop()
{
    if (m_Depth <= 1)
        return false;
    --m_Depth;
    return true;
}

void MatrixStack::Reset()
{
    m_Matrices[0].SetIdentity();
    m_Depth = 1;
}
