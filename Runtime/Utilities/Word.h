#pragma once
// C-string comparison and search, and the everyday string operations:
// concatenation, case, trimming, splitting, joining, replacing, and
// placeholder formatting. Case-insensitive forms fold ASCII A-Z only.
#include <cstddef>
#include <cstdint>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Utilities/dynamic_array.h"

// Comparison: unsigned bytes up to the first difference or NUL; the result
// is a's byte minus b's.
int StrCmp(const char* a, const char* b);
int StrICmp(const char* a, const char* b);
// At most n bytes.
int StrNCmp(const char* a, const char* b, size_t n);
int StrNICmp(const char* a, const char* b, size_t n);

bool BeginsWith(const char* text, const char* prefix);
bool BeginsWithCaseInsensitive(const char* text, const char* prefix);
bool EndsWith(const char* text, size_t textLength, const char* suffix, size_t suffixLength);
bool EndsWithCaseInsensitive(const char* text, size_t textLength, const char* suffix, size_t suffixLength);

const char* StrStr(const char* text, const char* needle);
// First occurrence of the needle that lies wholly within the first n bytes
// of the text (a NUL of the text also ends the search). Never reads at or
// past text + n. An empty needle returns the text; null when absent,
// including when the needle is longer than n.
const char* StrStrN(const char* text, const char* needle, size_t n);

// a + b under label String.
core::string ConcatCStrings(const char* a, const char* b);
// a + b under label String whatever a's label is.
core::string ConcatString(const core::string& a, const char* b);
// a, the separator when both a and b are non-empty, then b; label of a.
core::string ConcatWithSeparator(const core::string& a, TextSpan separator, const core::string& b);

core::string ToLower(const core::string& text);
void ToLowerInPlace(core::string& text);

// Copies min(length, capacity - 1) characters and a NUL; nothing when the
// capacity is 0.
void CopyStringBounded(char* destination, size_t capacity, const char* source, size_t length);

inline constexpr const char* kWhitespaceCharacters = " \t\n\v\f\r";
// From the first to the last character not in the set (String label).
core::string Trim(TextSpan text, TextSpan characterSet = kWhitespaceCharacters);

// Appends the non-empty pieces between separators to `out`. Once
// maxPieces - 1 pieces are taken, everything after the separator that ended
// the last of them is the final piece; 1 keeps the whole text, 0 means no limit.
void Split(TextSpan text, char separator, dynamic_array<core::string>& out, size_t maxPieces = 0);
void SplitToSpans(TextSpan text, char separator, dynamic_array<TextSpan>& out, size_t maxPieces = 0);

// Joined through a StringBuilder; the result is labelled TempAlloc.
core::string Join(const dynamic_array<core::string>& pieces, TextSpan separator);

// Replaces every occurrence of oldText at or after `start`, in place. Either
// text may be a piece of `text` itself.
void ReplaceString(core::string& text, TextSpan oldText, TextSpan newText, uint64_t start = 0);

// One or more ASCII letters followed by "://".
bool HasURLScheme(TextSpan text);

// core::string::find on a span: the first position at or after pos where the
// n bytes match; pos itself when n is 0; npos when absent.
uint64_t FindInSpan(TextSpan span, const char* text, uint64_t pos, uint64_t n);

// Fills {0}..{9} from up to ten C-string arguments; the list ends at the
// first null (always pass a final nullptr). "{{" and "}}" write one brace.
core::string FormatIndexed(const char* format, ...) __attribute__((sentinel));
