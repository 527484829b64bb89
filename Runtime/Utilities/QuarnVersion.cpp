/*
 * Parses version texts into five comparable numbers and hands out the engine's own identification
 * strings. The constructor passes one cursor through ParseNumber, ParseSeparator and
 * ParseReleaseType; each moves it past what it accepts, and a false result ends the parse. The
 * engine's own version is kept in a global, filled by the start-up entry or earlier by
 * GetQuarnVersion.
 */
#include "Runtime/Utilities/QuarnVersion.h"
#include <cstdio>
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StaticInitCleanup.h"

const char* const kQuarnVersionText = "2026.1.0f1";
const char* const kQuarnOldestSupportedVersionText = "5.0.0a1";

namespace
{
const char* const kSourceFile = "Runtime/Utilities/QuarnVersion";
const char* const kVersionWithChangeset = "2026.1.0f1 (5e1c0a93d27b)";
const char* const kVersionUnderscoreChangeset = "2026.1.0f1_5e1c0a93d27b";
const char* const kBuildBranch = "2026.1/release";

// These go into the log entry as its line, so each kind of error reports a fixed number.
constexpr int kDigitErrorLine = 24;
constexpr int kSeparatorErrorLine = 39;
constexpr int kReleaseTypeErrorLine = 55;

void ReportVersionError(const char* expected, char got, int line)
{
    char message[160];
    // The parsers deal with the terminating NUL before they report, so got is a real character
    // here.
    snprintf(message, sizeof(message), "Invalid version provided - %s or end of string expected, got %c", expected, got);
    SubmitLogEntry(MakeLogEntry(message, kLogModeError, kSourceFile, line));
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Reads the digits at `cursor`; beyond INT32_MAX the value stays at INT32_MAX.
bool ParseNumber(const char*& cursor, int32_t& value)
{
    // The end of the text counts as 0 and as success, so "2026" parses like "2026.0.0f0".
    if (*cursor == '\0')
    {
        value = 0;
        return true;
    }
    if (!IsDigit(*cursor))
    {
        ReportVersionError("number digit(0 - 9)", *cursor, kDigitErrorLine);
        return false;
    }
    int64_t result = 0;
    for (; IsDigit(*cursor); ++cursor)
    {
        result = result * 10 + (*cursor - '0');
        // Clamping in each round keeps the int64_t from overflowing, as the next value is at most
        // INT32_MAX * 10 + 9. The loop still consumes the remaining digits, so the cursor ends up
        // after the number.
        if (result > INT32_MAX)
            result = INT32_MAX;
    }
    value = static_cast<int32_t>(result);
    return true;
}

bool ParseSeparator(const char*& cursor)
{
    if (*cursor == '\0')
        return true;
    if (*cursor == '.')
    {
        ++cursor;
        return true;
    }
    ReportVersionError("separator (.)", *cursor, kSeparatorErrorLine);
    return false;
}

// Returns false when parsing ends here, after an error or after "x".
bool ParseReleaseType(const char*& cursor, int32_t& type)
{
    switch (*cursor)
    {
        case '\0': type = QuarnVersion::kFinal; return true;
        case 'a': case 'A': type = QuarnVersion::kAlpha; break;
        case 'b': case 'B': type = QuarnVersion::kBeta; break;
        case 'f': case 'F': type = QuarnVersion::kFinal; break;
        case 'p': case 'P': type = QuarnVersion::kPatch; break;
        // The type is stored before parsing stops, and nothing is logged. In "1.0.0x7" the 7 is
        // not read and the incremental number stays 0.
        case 'x': case 'X': type = QuarnVersion::kExperimental; ++cursor; return false;
        default:
            // The type is not written on this path, so m_ReleaseType keeps its initial 0, which
            // equals kAlpha.
            ReportVersionError("release type(a|b|f|p|x)", *cursor, kReleaseTypeErrorLine);
            return false;
    }
    ++cursor;
    return true;
}
}

QuarnVersion::QuarnVersion(const char* text)
{
    // Null parses like an empty text and yields type kFinal, so it differs from a
    // default-constructed version, whose type is 0.
    const char* cursor = text ? text : "";
    if (!ParseNumber(cursor, m_Major))
        return;
    if (!ParseSeparator(cursor) || !ParseNumber(cursor, m_Minor))
        return;
    if (!ParseSeparator(cursor) || !ParseNumber(cursor, m_Revision))
        return;
    if (!ParseReleaseType(cursor, m_ReleaseType))
        return;
    // Whatever follows the incremental digits is ignored.
    ParseNumber(cursor, m_Incremental);
}

bool QuarnVersion::Less(const QuarnVersion& other) const
{
    // Array order is the order of significance. For 1.0.0b9 and 1.0.0f1 the types 1 and 2 decide,
    // so the beta is less and 9 against 1 is never compared.
    const int32_t lhs[] = {m_Major, m_Minor, m_Revision, m_ReleaseType, m_Incremental};
    const int32_t rhs[] = {other.m_Major, other.m_Minor, other.m_Revision, other.m_ReleaseType, other.m_Incremental};
    for (int i = 0; i < 5; ++i)
    {
        if (lhs[i] != rhs[i])
            return lhs[i] < rhs[i];
    }
    return false;
}

const char* GetQuarnVersionText()
{
    return kQuarnVersionText;
}

const char* GetQuarnVersionWithChangeset()
{
    return kVersionWithChangeset;
}

const char* GetQuarnVersionUnderscoreChangeset()
{
    return kVersionUnderscoreChangeset;
}

const char* GetQuarnBuildBranch()
{
    return kBuildBranch;
}

namespace
{
QuarnVersion gQuarnVersion;
bool gQuarnVersionParsed = false;

void ParseEngineVersion(void*)
{
    gQuarnVersion = QuarnVersion(kQuarnVersionText);
    gQuarnVersionParsed = true;
}

void ResetEngineVersion(void*)
{
    gQuarnVersion = QuarnVersion();
    gQuarnVersionParsed = false;
}
}

const QuarnVersion& GetQuarnVersion()
{
    // Covers calls from other static initialisers that run before the entry below, and calls after
    // ResetEngineVersion. The start-up parse later writes the same value again.
    if (!gQuarnVersionParsed)
        ParseEngineVersion(nullptr);
    return gQuarnVersion;
}

static StaticInitCleanupEntry gQuarnVersionStaticInit(&ParseEngineVersion, &ResetEngineVersion, 0);
