# cmake -DSOURCE_DIR=<tree> -P CheckTestPaths.cmake
#
# Tests sit where their code is: a test file named after a source file
# (tests/<path>/<Name>Tests.cpp for <Name>.cpp or <Name>.h) sits at the
# mirror of that file's folder under tests/, or in a folder below the mirror
# that mirrors no source folder (a program of its own). A test of several
# files names its folder (tests/managed/CoreModule/CoreModuleTests.cpp); a
# test named after no source file is free to sit where its behaviours are.
cmake_policy(VERSION 3.25)
if(NOT SOURCE_DIR)
    message(FATAL_ERROR "CheckTestPaths: SOURCE_DIR is not set")
endif()

# The folders of every source stem.
set(stems "")
foreach(top Runtime Modules External PlatformDependent Classes Platform managed game artifacts tools)
    file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/${top}/*.h ${SOURCE_DIR}/${top}/*.hpp
        ${SOURCE_DIR}/${top}/*.c ${SOURCE_DIR}/${top}/*.cpp)
    foreach(file IN LISTS files)
        get_filename_component(stem "${file}" NAME_WE)
        get_filename_component(folder "${file}" DIRECTORY)
        list(APPEND "stemFolders_${stem}" "${folder}")
    endforeach()
endforeach()

file(GLOB_RECURSE tests RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/tests/*Tests.cpp)
list(SORT tests)
set(misplaced "")
set(count 0)
foreach(test IN LISTS tests)
    if(test MATCHES "^tests/Support/")
        continue()
    endif()
    get_filename_component(fileName "${test}" NAME)
    string(REGEX REPLACE "Tests\\.cpp$" "" name "${fileName}")
    get_filename_component(testFolder "${test}" DIRECTORY)
    string(REGEX REPLACE "^tests/?" "" folder "${testFolder}")
    get_filename_component(folderName "${folder}" NAME)
    if(folderName STREQUAL name OR NOT DEFINED "stemFolders_${name}")
        continue()
    endif()
    math(EXPR count "${count} + 1")
    set(placed OFF)
    foreach(mirror IN LISTS "stemFolders_${name}")
        if(folder STREQUAL mirror)
            set(placed ON)
        elseif(folder MATCHES "^${mirror}/" AND NOT IS_DIRECTORY ${SOURCE_DIR}/${folder})
            set(placed ON)
        endif()
    endforeach()
    if(placed)
        continue()
    endif()
    set(mirrors "${stemFolders_${name}}")
    list(REMOVE_DUPLICATES mirrors)
    list(TRANSFORM mirrors PREPEND "tests/")
    list(JOIN mirrors " or " mirrors)
    list(APPEND misplaced "${test} tests ${name}: it belongs in ${mirrors}")
endforeach()

message("CheckTestPaths: ${count} tests named after a source file")
if(misplaced)
    list(JOIN misplaced "\n  " lines)
    message(FATAL_ERROR "CheckTestPaths: tests away from their code's mirrored path (move them there):\n  ${lines}\n")
endif()
