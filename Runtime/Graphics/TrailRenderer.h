#pragma once
// A renderer drawing the trail its transform leaves for `time` seconds, with
// the shared width parameters of lines.
#include "Runtime/Graphics/Renderer.h"

struct LineParameters;

class TrailRenderer : public Renderer
{
public:
    TrailRenderer(MemLabelId label, ObjectCreationMode mode);
    ~TrailRenderer() override;

    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass(const char* moduleName);

    const LineParameters& GetParameters() const { return *m_Parameters; }
    void SetStartWidth(float width);
    void SetEndWidth(float width);
    float GetTime() const { return m_Time; }
    // Unchecked.
    void SetTime(float time) { m_Time = time; }

    DECLARE_OBJECT_TRANSFER();

private:
    LineParameters* m_Parameters;
    float m_Time = 5.0f;
};
