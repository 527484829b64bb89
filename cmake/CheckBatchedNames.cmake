# cmake -DSOURCE_DIR=<tree> -P CheckBatchedNames.cmake
# (the configure step includes it with SOURCE_DIR set)
#
# No two files of one batched folder define the same file-scope name: a
# name in an anonymous namespace, a `static` or constant one at namespace
# scope, or an alias (a function, type, constant, variable or enum value).
# The build compiles the files of a folder (Runtime/Graphics with everything
# below it, say: see quarn_write_batched_units) in units of a few files each,
# in path order, so two files that define one name compile today only while
# they fall into different units, and adding or removing a file nearby
# joins them: the build breaks, or one file's name quietly hides the other's.
# Identical definitions count too, since a unit cannot hold a definition
# twice (only an alias may repeat its very text). A file that opens a
# namespace for the rest of itself (a file-scope `using namespace`) compiles
# alone and is left out. BatchedNames.awk reads the sources.
cmake_policy(VERSION 3.25)
if(NOT SOURCE_DIR)
    message(FATAL_ERROR "CheckBatchedNames: SOURCE_DIR is not set")
endif()
get_filename_component(SOURCE_DIR ${SOURCE_DIR} ABSOLUTE)
find_program(QUARN_AWK NAMES mawk gawk awk REQUIRED)

# The folders whose sources compile in batched units: the area libraries, the
# content builder and the benchmarks.
set(files "")
foreach(top Runtime Modules External PlatformDependent Classes Platform managed game tools bench)
    file(GLOB_RECURSE found RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/${top}/*.cpp)
    list(APPEND files ${found})
endforeach()
list(SORT files)
# A unit renames each file's kSourceFile; the managed classes' registration
# macros open and close a body.
execute_process(COMMAND ${QUARN_AWK} -v "EXEMPT=kSourceFile" -v "OPENS=KX_CLASS KX_CLASS_NUMBERED" -v "CLOSES=KX_END"
        -f ${CMAKE_CURRENT_LIST_DIR}/BatchedNames.awk ${files}
    WORKING_DIRECTORY ${SOURCE_DIR}
    OUTPUT_VARIABLE found
    RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "CheckBatchedNames: ${QUARN_AWK} failed on the sources (${result})")
endif()

if(found)
    string(REPLACE "\n" ";" lines "${found}")
    list(SORT lines)
    set(clashes "")
    foreach(line IN LISTS lines)
        if(line STREQUAL "")
            continue()
        endif()
        string(REPLACE "\t" ";" fields "${line}")
        list(GET fields 0 folder)
        list(GET fields 1 name)
        list(GET fields 2 places)
        list(APPEND clashes "${folder}: ${name} at ${places}")
    endforeach()
    list(JOIN clashes "\n  " text)
    message(FATAL_ERROR "CheckBatchedNames: file-scope names that two files of one batched folder define (give one its own name, or share one definition from a header):\n  ${text}\n")
endif()
list(LENGTH files fileCount)
message(STATUS "CheckBatchedNames: ${fileCount} sources, no file-scope name defined twice in a batched folder")
