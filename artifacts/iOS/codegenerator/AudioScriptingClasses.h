#pragma once
// The managed classes and methods that the engine code of the audio module calls, one slot each in
// this order, resolved in "QuarnEngine.AudioModule.dll" once per scripting domain. Read slots
// through GetAudioScriptingClasses every time: a domain set-up replaces the record.
#include "Runtime/Scripting/ScriptingClassesTable.h"

// Slot, lookup kind, namespace, class ("/" for nested, "`n" for generic), method.
#define QUARN_AUDIO_SCRIPTING_CLASSES(X) \
    X(AudioClipPlayable, Class, "QuarnEngine.Audio", "AudioClipPlayable", "") \
    X(AudioMixerPlayable, Class, "QuarnEngine.Audio", "AudioMixerPlayable", "") \
    X(AudioPlayableOutput, Class, "QuarnEngine.Audio", "AudioPlayableOutput", "") \
    X(AudioClip_InvokePCMReaderCallback_Internal, Method, "QuarnEngine", "AudioClip", "InvokePCMReaderCallback_Internal") \
    X(AudioClip_InvokePCMSetPositionCallback_Internal, Method, "QuarnEngine", "AudioClip", "InvokePCMSetPositionCallback_Internal") \
    X(AudioSettings_InvokeOnAudioConfigurationChanged, Method, "QuarnEngine", "AudioSettings", "InvokeOnAudioConfigurationChanged") \
    X(AudioSampleProvider_InvokeSampleFramesAvailable, Method, "QuarnEngine.Experimental.Audio", "AudioSampleProvider", "InvokeSampleFramesAvailable") \
    X(AudioSampleProvider_InvokeSampleFramesOverflow, Method, "QuarnEngine.Experimental.Audio", "AudioSampleProvider", "InvokeSampleFramesOverflow") \
    X(WebCamDevice, QuietClass, "QuarnEngine", "WebCamDevice", "")

struct AudioScriptingClasses
{
    QUARN_AUDIO_SCRIPTING_CLASSES(QUARN_SCRIPTING_CLASSES_SLOT)
};

QUARN_DECLARE_SCRIPTING_CLASSES_TABLE(Audio)
