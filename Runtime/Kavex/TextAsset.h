#pragma once
// A named blob of text or bytes (class 49), and the base of the script asset.
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Containers/CoreString.h"

class TextAsset : public NamedObject
{
public:
    TextAsset(MemLabelId label, ObjectCreationMode mode);
    ~TextAsset() override = default;

    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass(const char* moduleName);

    const core::string& GetScriptText() const { return m_Script; }
    void SetScriptText(const char* text, size_t length);
    void SetScriptText(const core::string& text) { SetScriptText(text.c_str(), text.size()); }

    DECLARE_OBJECT_TRANSFER();

protected:
    // Text assets keep their content stored; scripts store other fields instead.
    template <class TransferFunction>
    void TransferNamedPart(TransferFunction& transfer);

private:
    core::string m_Script;
};
