// The canonical order and dump of the registered classes, shared by the
// metadata writer and the reader's hash check.
#include "Platform/Kavex/KavexMetadataRegistry.h"
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <xxhash.h>
#include "Platform/Kavex/KavexApi.h"
#include "Platform/Kavex/KavexMetadataFile.h"

namespace
{
using Text = dynamic_array<char>;

// Turns the registered classes into text, sorts them by it and hashes the result, giving an order
// and a fingerprint that do not depend on addresses. The append helpers build one line per class,
// calling each other for nested names and element types. The view builder sorts images by name and
// classes by their line, then fills parallel arrays and the dump behind the hash. Changing any
// piece of the text changes the hash, so files written earlier no longer match.
void AppendPart(Text& text, const char* part)
{
    if (part)
        text.insert(text.end(), part, strlen(part));
}

// The 64-bit parameter holds both signed sizes and unsigned 32-bit flags without changing their
// value. The longest result has 20 characters, which fits the buffer with its terminator.
void AppendNumber(Text& text, int64_t value)
{
    char digits[24];
    snprintf(digits, sizeof(digits), "%lld", static_cast<long long>(value));
    AppendPart(text, digits);
}

// "[image]Namespace.Outer/Inner"; nested classes take the namespace of the outermost class.
void AppendFullName(Text& text, const KavexClass* klass, bool withImage)
{
    if (!klass)
    {
        AppendPart(text, "-");
        return;
    }
    if (withImage)
    {
        AppendPart(text, "[");
        AppendPart(text, klass->m_Image ? klass->m_Image->m_Name : "");
        AppendPart(text, "]");
    }
    // The recursion goes outwards first and passes false, so the image prefix appears once, at the
    // front: [game.dll]Game.Outer/Inner. Only the outermost class reaches the namespace branch.
    if (const KavexClass* declaring = KavexClassGetDeclaringClass(klass))
    {
        AppendFullName(text, declaring, false);
        AppendPart(text, "/");
    }
    else if (klass->m_Namespace && *klass->m_Namespace)
    {
        AppendPart(text, klass->m_Namespace);
        AppendPart(text, ".");
    }
    AppendPart(text, klass->m_Name);
}

// Arrays are written as their element followed by brackets, other types as kind number and class.
// A by-reference parameter of kind 18 with attributes 2 could read #18[game.dll]Game.Player&^2. A
// class slot that is empty leaves just the number.
void AppendType(Text& text, const KavexType* type)
{
    if (!type)
    {
        AppendPart(text, "-");
        return;
    }
    const int32_t kind = KavexTypeGetKind(type);
    if (kind == kKavexTypeSZArray && type->m_Element)
    {
        AppendType(text, type->m_Element);
        AppendPart(text, "[]");
    }
    else
    {
        AppendPart(text, "#");
        AppendNumber(text, kind);
        if (const KavexClass* klass = type->m_ClassSlot ? *type->m_ClassSlot : nullptr)
            AppendFullName(text, klass, true);
    }
    if (type->m_ByRef)
        AppendPart(text, "&");
    if (type->m_ParamAttributes)
    {
        AppendPart(text, "^");
        AppendNumber(text, type->m_ParamAttributes);
    }
}

// Everything of the class the file and the hash cover, as one line.
void AppendClassText(Text& text, const KavexClass* klass)
{
    // The own image is left out because the dump writes it once ahead of its classes, while
    // parents and interfaces carry theirs, as they may live elsewhere. Fields and methods keep
    // their array order, which RenameAll relies on when it pairs them with records.
    AppendFullName(text, klass, false);
    AppendPart(text, "|k");
    AppendNumber(text, klass->m_Kinds);
    AppendPart(text, "|f");
    AppendNumber(text, klass->m_Flags);
    AppendPart(text, "|r");
    AppendNumber(text, klass->m_ReferenceKind);
    AppendPart(text, "|s");
    AppendNumber(text, klass->m_InstanceSize);
    AppendPart(text, ",");
    AppendNumber(text, klass->m_ValueSize);
    AppendPart(text, "|p");
    AppendFullName(text, KavexParentOf(klass), true);
    AppendPart(text, "|g");
    AppendFullName(text, KavexClassGetGenericDefinition(klass), true);
    AppendPart(text, "|e");
    AppendType(text, klass->m_EnumBaseType);
    for (KavexClass* const* slot : klass->m_Interfaces)
    {
        AppendPart(text, "|i");
        AppendFullName(text, *slot, true);
    }
    for (const KavexField* field : klass->m_Fields)
    {
        AppendPart(text, "|F");
        AppendPart(text, field->m_Name);
        AppendPart(text, ":");
        AppendNumber(text, field->m_Flags);
        AppendPart(text, ":");
        AppendNumber(text, field->m_Offset);
        AppendPart(text, ":");
        AppendType(text, field->m_Type);
    }
    for (const KavexMethod* method : klass->m_Methods)
    {
        AppendPart(text, "|M");
        AppendPart(text, method->m_Name);
        AppendPart(text, ":");
        AppendNumber(text, method->m_Flags);
        AppendPart(text, ":");
        AppendType(text, method->m_ReturnType);
        AppendPart(text, "(");
        for (int32_t i = 0; i < method->m_ParamCount; ++i)
        {
            if (i)
                AppendPart(text, ",");
            AppendType(text, method->m_Params[i]);
        }
        AppendPart(text, ")");
    }
}

// Holds an offset and not a pointer, because the shared text buffer may move while later classes
// are appended.
struct Entry
{
    KavexClass* m_Class;
    uint32_t m_Text; // offset of the NUL-terminated text
};
} // namespace

// Searches linearly and gives kKavexMetadataNone both for null and for a class that is not in the
// view.
uint32_t KavexRegistryView::IndexOf(const KavexClass* klass) const
{
    if (!klass)
        return kKavexMetadataNone;
    for (size_t i = 0; i < m_Classes.size(); ++i)
    {
        if (m_Classes[i] == klass)
            return static_cast<uint32_t>(i);
    }
    return kKavexMetadataNone;
}

bool KavexBuildRegistryView(KavexRegistryView& view)
{
    for (int32_t i = 0; i < KavexRegisteredImageCount(); ++i)
        view.m_Images.push_back(KavexRegisteredImage(i));
    std::sort(view.m_Images.begin(), view.m_Images.end(),
              [](const KavexImage* a, const KavexImage* b) { return strcmp(a->m_Name, b->m_Name) < 0; });

    Text dump(kMemKavex);
    Text texts(kMemKavex);
    dynamic_array<Entry> entries(kMemKavex);
    for (size_t imageIndex = 0; imageIndex < view.m_Images.size(); ++imageIndex)
    {
        const KavexImage* image = view.m_Images[imageIndex];
        AppendPart(dump, "I:");
        AppendPart(dump, image->m_Name);
        AppendPart(dump, "\n");

        texts.clear();
        entries.clear();
        for (KavexClass* klass : image->m_Classes)
        {
            entries.push_back(Entry{klass, static_cast<uint32_t>(texts.size())});
            AppendClassText(texts, klass);
            texts.push_back('\0');
        }
        // Taken only after the last append, when the buffer no longer moves.
        const char* base = texts.data();
        std::sort(entries.begin(), entries.end(),
                  [base](const Entry& a, const Entry& b) { return strcmp(base + a.m_Text, base + b.m_Text) < 0; });

        // Recorded before this image's classes are added. Two images with 3 and 2 classes get
        // first indices 0 and 3.
        view.m_ImageFirstClass.push_back(static_cast<uint32_t>(view.m_Classes.size()));
        view.m_ImageClassCount.push_back(static_cast<uint32_t>(entries.size()));
        for (const Entry& entry : entries)
        {
            view.m_Classes.push_back(entry.m_Class);
            view.m_ClassImage.push_back(static_cast<uint32_t>(imageIndex));
            AppendPart(dump, base + entry.m_Text);
            AppendPart(dump, "\n");
        }
    }
    // Class indices must stay below kKavexMetadataNone, which is reserved for no class.
    if (view.m_Classes.size() >= kKavexMetadataNone)
        return false;
    view.m_Hash = XXH64(dump.data(), dump.size(), 0);
    return true;
}

uint64_t KavexMetadataRegistryHash()
{
    KavexRegistryView view;
    return KavexBuildRegistryView(view) ? view.m_Hash : 0;
}
