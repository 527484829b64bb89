#pragma once
// The records handed to managed code, laid out as the managed structs of the
// same names (fields in order, naturally aligned).
#include <cstdint>
#include "Runtime/Core/ScriptingTypes.h"

struct GcUserProfileData
{
    ScriptingStringPtr alias;
    ScriptingStringPtr playerID;
    int32_t isFriend;
    ScriptingObjectPtr image;
};

struct GcAchievementDescriptionData
{
    ScriptingStringPtr m_Identifier;
    ScriptingStringPtr m_Title;
    ScriptingObjectPtr m_Image;
    ScriptingStringPtr m_AchievedDescription;
    ScriptingStringPtr m_UnachievedDescription;
    int32_t m_Hidden;
    int32_t m_MaximumPoints;
};

struct GcAchievementData
{
    ScriptingStringPtr m_Identifier;
    double m_PercentComplete;
    int32_t m_Completed;
    int32_t m_Hidden;
    int32_t m_LastReportedDate;
};

struct GcScoreData
{
    ScriptingStringPtr m_LeaderboardIdentifier;
    uint32_t m_ValueLow;
    int32_t m_ValueHigh;
    int32_t m_Date;
    ScriptingStringPtr m_FormattedValue;
    ScriptingStringPtr m_PlayerID;
    int32_t m_Rank;
};
