# cmake -DSOURCE_DIR=<tree> [-DALLOW_LIST=<file>] [-DALLOW_LIST_LENGTH=<n>]
#       -P CheckLayers.cmake
#
# Reads every #include "..." of the engine, platform, shell, managed and game
# folders, maps the including file and the included header to the layer of
# their folder, and fails on an include of a higher layer that the allow-list
# (cmake/LayerAllowList.txt) does not name. The list holds one line per
# file -> header pair with its reason; an entry that no longer matches an
# include fails too, and so does a list longer or shorter than the length
# recorded below (ALLOW_LIST_LENGTH): a new upward include cannot be bought
# with a new entry, and a removed one lowers the recorded length, so the list
# only shrinks. The check prints the list's length: the layering debt left.
#
# Between modules: a file of Modules/<A> may include a header of Modules/<B>
# only when B is named in A's row of Runtime/Modules/ModuleList.h, and then
# only from B's public folder, Modules/<B>/Public/. Every folder of Modules/
# has a row, and a row names only folders of Modules/.
#
# -DWRITE_ALLOW_LIST=ON rewrites the list with the upward includes found now,
# keeping the reasons already written (a new pair gets its edge's reason, or
# "reason to be written").
cmake_policy(VERSION 3.25)
if(NOT SOURCE_DIR)
    message(FATAL_ERROR "CheckLayers: SOURCE_DIR is not set")
endif()
set(allowListFile ${SOURCE_DIR}/cmake/LayerAllowList.txt)
if(ALLOW_LIST)
    set(allowListFile ${ALLOW_LIST})
endif()
# The allow-list's length as last recorded: lower it when an entry goes;
# never raise it.
if(NOT DEFINED ALLOW_LIST_LENGTH)
    set(ALLOW_LIST_LENGTH 93)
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

# The module rows: MODULE(Name, Uses...) and FOLDER(Name, Uses...).
set(moduleRows "")
set(moduleFailures "")
if(EXISTS ${SOURCE_DIR}/Runtime/Modules/ModuleList.h)
    # Read whole: the rows end in the macro's line continuations.
    file(READ ${SOURCE_DIR}/Runtime/Modules/ModuleList.h listText)
    string(REGEX MATCHALL "[ \t](MODULE|FOLDER)\\([A-Za-z0-9_]+[^)]*\\)" rowLines "${listText}")
    foreach(line IN LISTS rowLines)
        string(REGEX MATCH "(MODULE|FOLDER)\\(([A-Za-z0-9_]+)([^)]*)\\)" row "${line}")
        set(name "${CMAKE_MATCH_2}")
        string(REGEX MATCHALL "[A-Za-z0-9_]+" uses "${CMAKE_MATCH_3}")
        list(APPEND moduleRows ${name})
        set(moduleUses_${name} "${uses}")
    endforeach()
endif()
file(GLOB moduleFolders LIST_DIRECTORIES true RELATIVE ${SOURCE_DIR}/Modules ${SOURCE_DIR}/Modules/*)
foreach(folder IN LISTS moduleFolders)
    if(IS_DIRECTORY ${SOURCE_DIR}/Modules/${folder} AND NOT folder IN_LIST moduleRows)
        list(APPEND moduleFailures "Modules/${folder} has no row in Runtime/Modules/ModuleList.h")
    endif()
endforeach()
foreach(name IN LISTS moduleRows)
    foreach(used IN LISTS moduleUses_${name})
        if(NOT IS_DIRECTORY ${SOURCE_DIR}/Modules/${used})
            list(APPEND moduleFailures "the row of ${name} names ${used}, which is no folder of Modules/")
        endif()
    endforeach()
endforeach()
set(moduleIncludes 0)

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
        if(file MATCHES "^Modules/([^/]+)/" AND header MATCHES "^Modules/([^/]+)/(.*)$")
            set(used "${CMAKE_MATCH_1}")
            set(usedPath "${CMAKE_MATCH_2}")
            string(REGEX REPLACE "^Modules/([^/]+)/.*$" "\\1" user "${file}")
            if(NOT used STREQUAL user)
                math(EXPR moduleIncludes "${moduleIncludes} + 1")
                set(fault "")
                if(NOT user IN_LIST moduleRows)
                    # Named once above: the folder has no row.
                elseif(NOT used IN_LIST moduleUses_${user})
                    set(fault "${file} includes ${header}: the row of ${user} does not name ${used}")
                elseif(NOT usedPath MATCHES "^Public/")
                    set(fault "${file} includes ${header}: past the public folder of ${used} (Modules/${used}/Public/)")
                endif()
                if(fault)
                    list(APPEND moduleFailures "${fault}")
                endif()
            endif()
        endif()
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
message("CheckLayers: ${moduleIncludes} includes between modules")
set(lengthFault "")
if(allowedCount GREATER ALLOW_LIST_LENGTH)
    set(lengthFault "the allow-list grew to ${allowedCount} entries, past the ${ALLOW_LIST_LENGTH} recorded in cmake/CheckLayers.cmake: replace the new upward include by a seam the higher layer fills\n")
elseif(allowedCount LESS ALLOW_LIST_LENGTH)
    set(lengthFault "the allow-list is down to ${allowedCount} entries: record ${allowedCount} as its length in cmake/CheckLayers.cmake (ALLOW_LIST_LENGTH)\n")
endif()
if(failures OR stale OR lengthFault OR moduleFailures)
    set(text "")
    if(failures)
        list(JOIN failures "\n  " lines)
        string(APPEND text "includes of a higher layer (include a lower layer's header, or reach up through a seam the higher layer fills):\n  ${lines}\n")
    endif()
    if(stale)
        list(JOIN stale "\n  " lines)
        string(APPEND text "allow-list entries that no longer match an include (remove them from ${allowListFile}):\n  ${lines}\n")
    endif()
    string(APPEND text "${lengthFault}")
    if(moduleFailures)
        list(JOIN moduleFailures "\n  " lines)
        string(APPEND text "includes between modules that their rows do not allow (name the module in the row of Runtime/Modules/ModuleList.h and include its Public/ header, or go through Runtime/Modules' interfaces):\n  ${lines}\n")
    endif()
    message(FATAL_ERROR "CheckLayers: ${text}")
endif()
