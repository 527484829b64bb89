# cmake -DSOURCE_DIR=<tree> [-DALLOW_LIST=<file>] -P CheckLayers.cmake
#
# Reads every #include "..." of the engine, platform, shell, managed and game
# folders, maps the including file and the included header to the layer of
# their folder, and fails on an include of a higher layer that the allow-list
# (cmake/LayerAllowList.txt) does not name. The list holds one line per
# file -> header pair with its reason; an entry that no longer matches an
# include fails too, so the list only shrinks. The check prints the list's
# length: the layering debt left.
#
# -DWRITE_ALLOW_LIST=ON rewrites the list with the upward includes found now,
# keeping the reasons already written (a new pair gets its edge's reason, or
# "reason to be written").
if(NOT SOURCE_DIR)
    message(FATAL_ERROR "CheckLayers: SOURCE_DIR is not set")
endif()
set(allowListFile ${SOURCE_DIR}/cmake/LayerAllowList.txt)
if(ALLOW_LIST)
    set(allowListFile ${ALLOW_LIST})
endif()

# The layers, lowest first; a step within a layer is the order that layer's
# folders take among themselves. Folders that share a value form one layer.
#  1  Allocator, Containers, Utilities, Threads, Core, Bootstrap, Profiler, Tarnel
#     (each other Platform layer sits just above the highest engine layer it
#     needs: Absent, Device and Physics, which need none, at 0.5; CrashReporter,
#     Fonts, Sensors and TextureCodecs at 1.5, Localization at 2.5, Shell at 3.5,
#     Audio at 3.6;
#     none reaches the modules)
#  2  VirtualFileSystem, File, Network (sockets), BaseClasses, Serialize, Math, Jobs, Transform
#  3  Platform/Kavex; then Scripting, ScriptingBackend, Kavex
#  4  Input, Modules (the module interfaces)
#  5  GfxDevice and PluginInterface; then Shaders, Graphics, Camera, 2D, Streaming, GI
#  6  SceneManager, PreloadManager, GameCode, Misc, Director; then Export
#  7  Modules/*, External/*
#  9  PlatformDependent/iPhonePlayer, the registration lists, artifacts/
#  10 Classes (the shell); then managed (the managed API layer); then game,
#     which sees managed only
foreach(folder Allocator Containers Utilities Threads Core Bootstrap Profiler Tarnel)
    set(layer_Runtime/${folder} 1.0)
endforeach()
foreach(folder VirtualFileSystem File Network BaseClasses Serialize Math Jobs Transform)
    set(layer_Runtime/${folder} 2.0)
endforeach()
set(layer_Platform/Kavex 3.0)
foreach(folder Scripting ScriptingBackend Kavex)
    set(layer_Runtime/${folder} 3.1)
endforeach()
foreach(folder Input Modules)
    set(layer_Runtime/${folder} 4.0)
endforeach()
set(layer_Runtime/GfxDevice 5.0)
set(layer_Runtime/PluginInterface 5.0)
set(layer_Runtime/Shaders 5.1)
set(layer_Runtime/Graphics 5.2)
set(layer_Runtime/Camera 5.3)
set(layer_Runtime/2D 5.4)
set(layer_Runtime/Streaming 5.5)
set(layer_Runtime/GI 5.6)
foreach(folder SceneManager PreloadManager GameCode Misc Director)
    set(layer_Runtime/${folder} 6.0)
endforeach()
set(layer_Runtime/Export 6.1)
set(layer_Platform/Absent 0.5)
set(layer_Platform/Device 0.5)
set(layer_Platform/Physics 0.5)
foreach(folder CrashReporter Fonts Sensors TextureCodecs)
    set(layer_Platform/${folder} 1.5)
endforeach()
set(layer_Platform/Localization 2.5)
set(layer_Platform/GI 2.5)
set(layer_Platform/Shell 3.5)
set(layer_Platform/Audio 3.6)
set(layer_Platform/Media 1.5)
set(layer_Platform/Net 1.5)
set(layer_Modules 7.0)
set(layer_External 7.0)
set(layer_PlatformDependent 9.0)
set(layer_artifacts 9.0)
set(layer_Classes 10.0)
set(layer_managed 10.1)
set(layer_game 10.2)

# The folder whose layer a path takes: Runtime/<area> and Platform/<layer>
# by themselves, every other top-level folder whole.
function(layer_folder path out)
    string(REGEX MATCH "^[^/]+/[^/]+" head "${path}")
    if(head MATCHES "^(Runtime|Platform)/")
        set(${out} ${head} PARENT_SCOPE)
    else()
        string(REGEX MATCH "^[^/]+" top "${path}")
        set(${out} ${top} PARENT_SCOPE)
    endif()
endfunction()

# Reads the allow-list: pairs, and each pair's reason.
set(allowedPairs "")
if(EXISTS ${allowListFile})
    file(STRINGS ${allowListFile} allowLines ENCODING UTF-8)
    foreach(line IN LISTS allowLines)
        if(line MATCHES "^#" OR line STREQUAL "")
            continue()
        endif()
        if(NOT line MATCHES "^([^ ]+) -> ([^ ]+): (.+)$")
            message(FATAL_ERROR "CheckLayers: ${allowListFile}: not a 'file -> header: reason' line: ${line}")
        endif()
        set(pair "${CMAKE_MATCH_1} -> ${CMAKE_MATCH_2}")
        if(DEFINED "reason_${pair}")
            message(FATAL_ERROR "CheckLayers: ${allowListFile}: listed twice: ${pair}")
        endif()
        set("reason_${pair}" "${CMAKE_MATCH_3}")
        list(APPEND allowedPairs "${pair}")
        # A pair's edge lends its reason to new pairs of the same edge.
        layer_folder("${CMAKE_MATCH_1}" from)
        layer_folder("${CMAKE_MATCH_2}" to)
        set("edgeReason_${from}+${to}" "${CMAKE_MATCH_3}")
    endforeach()
endif()

set(checked "")
foreach(top Runtime Platform PlatformDependent Modules External Classes managed game artifacts)
    file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/${top}/*.h ${SOURCE_DIR}/${top}/*.hpp
        ${SOURCE_DIR}/${top}/*.inl ${SOURCE_DIR}/${top}/*.c ${SOURCE_DIR}/${top}/*.cpp)
    list(APPEND checked ${files})
endforeach()
list(SORT checked)

set(found "")
set(failures "")
set(stale "")
foreach(file IN LISTS checked)
    layer_folder("${file}" fileFolder)
    set(fileLayer "${layer_${fileFolder}}")
    if(fileLayer STREQUAL "")
        message(FATAL_ERROR "CheckLayers: ${fileFolder} has no layer: give it one in cmake/CheckLayers.cmake")
    endif()
    file(STRINGS ${SOURCE_DIR}/${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS includes)
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" header "${line}")
        layer_folder("${header}" headerFolder)
        set(headerLayer "${layer_${headerFolder}}")
        if(headerLayer STREQUAL "")
            if(header MATCHES "^(Runtime|Platform)/" AND EXISTS ${SOURCE_DIR}/${header})
                message(FATAL_ERROR "CheckLayers: ${headerFolder} has no layer: give it one in cmake/CheckLayers.cmake")
            endif()
            # A header of a library outside the tree.
            continue()
        endif()
        set(upward OFF)
        if(headerLayer GREATER fileLayer)
            set(upward ON)
        elseif(fileFolder STREQUAL "game" AND NOT headerFolder MATCHES "^(game|managed)$")
            # Scripts see the managed API layer only.
            set(upward ON)
        endif()
        if(NOT upward)
            continue()
        endif()
        set(pair "${file} -> ${header}")
        list(APPEND found "${pair}")
        if(NOT DEFINED "reason_${pair}")
            list(APPEND failures "${file} (${fileFolder}, layer ${fileLayer}) includes ${header} (${headerFolder}, layer ${headerLayer})")
        endif()
    endforeach()
endforeach()

if(WRITE_ALLOW_LIST)
    file(READ ${allowListFile} previous)
    string(REGEX MATCH "^(#[^\n]*\n)*" preamble "${previous}")
    set(text "${preamble}")
    foreach(pair IN LISTS found)
        if(DEFINED "reason_${pair}")
            set(reason "${reason_${pair}}")
        else()
            string(REGEX MATCH "^[^ ]+" from "${pair}")
            string(REGEX REPLACE "^.* -> " "" to "${pair}")
            layer_folder("${from}" from)
            layer_folder("${to}" to)
            set(reason "${edgeReason_${from}+${to}}")
            if(reason STREQUAL "")
                set(reason "reason to be written")
            endif()
        endif()
        string(APPEND text "${pair}: ${reason}\n")
    endforeach()
    file(WRITE ${allowListFile} "${text}")
    list(LENGTH found count)
    message("CheckLayers: wrote ${count} allowed upward includes to ${allowListFile}")
    return()
endif()

foreach(pair IN LISTS allowedPairs)
    list(FIND found "${pair}" index)
    if(index EQUAL -1)
        list(APPEND stale "${pair}")
    endif()
endforeach()

list(LENGTH allowedPairs allowedCount)
message("CheckLayers: ${allowedCount} upward includes allowed in ${allowListFile}")
if(failures OR stale)
    set(text "")
    if(failures)
        list(JOIN failures "\n  " lines)
        string(APPEND text "includes of a higher layer (include a lower layer's header, or reach up through a seam the higher layer fills):\n  ${lines}\n")
    endif()
    if(stale)
        list(JOIN stale "\n  " lines)
        string(APPEND text "allow-list entries that no longer match an include (remove them from ${allowListFile}):\n  ${lines}\n")
    endif()
    message(FATAL_ERROR "CheckLayers: ${text}")
endif()
