// QuarnEngine.UI.FontUpdateTracker: the texts of each font and the relay of
// the fonts' texture rebuilds to them.
#include "managed/ui/core/FontUpdateTracker.h"
#include "managed/corlib/CorlibDelegates.h"
#include "managed/text/Font.h"
#include "managed/ui/events/UIEngineCalls.h"
#include "managed/ui/graphics/UIGraphicsTypes.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine::UI
{
namespace
{
// A pooled list goes back to the pool however the walk over it ends.
struct PooledListScope
{
    ObjectList* list;
    explicit PooledListScope(ObjectList* pooled) : list(pooled) {}
    // Releasing in the destructor also covers an early return from the walk, which must not touch
    // the list afterwards.
    ~PooledListScope() { ListPool::Release(list); }
    PooledListScope(const PooledListScope&) = delete;
    PooledListScope& operator=(const PooledListScope&) = delete;
};

IndexedSet* NewTextSet()
{
    auto* set = static_cast<IndexedSet*>(KavexObjectNew(gKavexClassSlot<IndexedSet>));
    set->ctor();
    return set;
}

IndexedSet* Fonts()
{
    // The two collections are created together, so a test of s_Fonts alone is enough. Code that
    // uses s_TextSets must have come through here first, which each method below does by way of
    // IndexOfFont.
    if (!FontUpdateTracker::s_Fonts)
    {
        KavexGCWriteBarrier(&FontUpdateTracker::s_Fonts, NewTextSet());
        KavexGCWriteBarrier(&FontUpdateTracker::s_TextSets, KavexObjectNew(gKavexClassSlot<ObjectList>));
    }
    return FontUpdateTracker::s_Fonts;
}

// The font's index among the tracked ones, or -1.
int32_t IndexOfFont(Font* font)
{
    return Fonts()->IndexOf(reinterpret_cast<KavexObject*>(font));
}

void Subscribe()
{
    static KavexMethod* const rebuild = CoreFindDeclaredMethod(gKavexClassSlot<FontUpdateTracker>, "RebuildForFont", 1);
    auto* handler = static_cast<FontTextureRebuiltHandler*>(
        CorlibDelegateCreate(gKavexClassSlot<FontTextureRebuiltHandler>, nullptr, rebuild));
    // The delegate is kept because the same object is handed back to remove_textureRebuilt later.
    KavexGCWriteBarrier(&FontUpdateTracker::s_RebuiltHandler, handler);
    Font::add_textureRebuilt(handler);
}

void Unsubscribe()
{
    // Removal needs the kept handler, so the field is emptied only afterwards.
    Font::remove_textureRebuilt(FontUpdateTracker::s_RebuiltHandler);
    KavexGCWriteBarrier(&FontUpdateTracker::s_RebuiltHandler, static_cast<FontTextureRebuiltHandler*>(nullptr));
}
} // namespace

IndexedSet* FontUpdateTracker::s_Fonts = nullptr;
ObjectList* FontUpdateTracker::s_TextSets = nullptr;
FontTextureRebuiltHandler* FontUpdateTracker::s_RebuiltHandler = nullptr;

void FontUpdateTracker::TrackText(Text* t)
{
    if (!IsPresentObject(t) || !IsPresentObject(reinterpret_cast<Object*>(t->get_font())))
        return;
    Font* font = t->get_font();
    const int32_t index = IndexOfFont(font);
    // A font already tracked only gains a text; AddUnique makes a repeated call for the same text
    // harmless.
    if (index >= 0)
    {
        static_cast<IndexedSet*>(s_TextSets->get_Item(index))->AddUnique(t);
        return;
    }
    // IndexOfFont has created the collections by now, so s_Fonts can be used directly. The handler
    // is added for the first font only; a second subscription would relay each rebuild twice.
    if (s_Fonts->get_Count() == 0)
        Subscribe();
    IndexedSet* texts = NewTextSet();
    texts->Add(t);
    // Both appends belong together: they give the font and its set of texts the same index.
    s_Fonts->Add(reinterpret_cast<KavexObject*>(font));
    s_TextSets->Add(texts);
}

void FontUpdateTracker::UntrackText(Text* t)
{
    if (!IsPresentObject(t) || !IsPresentObject(reinterpret_cast<Object*>(t->get_font())))
        return;
    // The set is found through the font the text reports now, so a text that changes its font has
    // to be untracked before the change and tracked again after it.
    const int32_t index = IndexOfFont(t->get_font());
    if (index < 0)
        return;
    auto* texts = static_cast<IndexedSet*>(s_TextSets->get_Item(index));
    texts->Remove(t);
    if (texts->get_Count() > 0)
        return;
    // The font set moves its last entry into the freed place; the text sets follow it.
    s_Fonts->RemoveAt(index);
    // With fonts A, B, C and A removed, the font set becomes C, B. Copying the last text set to
    // index 0 and dropping index 2 gives the sets of C, B as well. If the removed font is the last
    // one, the copy writes the entry onto itself and the removal drops it.
    const int32_t last = s_TextSets->m_Size - 1;
    s_TextSets->set_Item(index, s_TextSets->get_Item(last));
    s_TextSets->RemoveAt(last);
    if (s_Fonts->get_Count() == 0)
        Unsubscribe();
}

void FontUpdateTracker::RebuildForFont(Font* f)
{
    // A null font never reaches the lookup and counts as untracked.
    const int32_t index = f ? IndexOfFont(f) : -1;
    if (index < 0)
        return;
    // A text may untrack itself while it rebuilds: the walk goes over a copy.
    const PooledListScope texts(ListPool::Get());
    ObjectList* tracked = static_cast<IndexedSet*>(s_TextSets->get_Item(index))->m_List;
    for (int32_t i = 0; i < tracked->m_Size; ++i)
        texts.list->Add(tracked->get_Item(i));
    // Only the copy is read from here on, since a callback may alter the tracked set or move it to
    // another index.
    for (int32_t i = 0; i < texts.list->m_Size; ++i)
        static_cast<Text*>(texts.list->get_Item(i))->FontTextureChanged();
}
} // namespace QuarnEngine::UI

using namespace QuarnEngine::UI;

KX_CLASS(kUIImage, "QuarnEngine.UI", "FontUpdateTracker", FontUpdateTracker, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassAbstract | kKavexClassSealed);
    kx.StaticField("s_Fonts", &FontUpdateTracker::s_Fonts, kKavexFieldPrivate);
    kx.StaticField("s_TextSets", &FontUpdateTracker::s_TextSets, kKavexFieldPrivate);
    kx.StaticField("s_RebuiltHandler", &FontUpdateTracker::s_RebuiltHandler, kKavexFieldPrivate);
    kx.StaticMethod<&Self::TrackText>("TrackText");
    kx.StaticMethod<&Self::UntrackText>("UntrackText");
    // Subscribe looks this method up by its name and one parameter, so the registration and that
    // lookup must agree.
    kx.StaticMethod<&Self::RebuildForFont>("RebuildForFont");
KX_END()
