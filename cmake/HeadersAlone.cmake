# Every header compiles on its own: the target quarn_headers_alone (part of
# the default build) runs `-fsyntax-only` once per header of the engine's,
# the game's and the tools' folders, the header included first and alone, so
# a header that leans on what its includer happened to include before it
# fails the build. The batched units and precompiled headers of the real
# build would hide that. Each header's check is one build step with its
# dependency file: a header is checked again when it or anything it includes
# changes. Built only with g++ outside the sanitized and thread-checked
# builds, which compile the same headers. The standard headers the tree's
# headers include are built once as header units, which each check imports
# in place of reading them as text (cmake/HeaderAloneCheck.sh; a check that
# fails that way is made again as text, whose verdict stands).
function(quarn_headers_alone)
    set(headers "")
    foreach(top Runtime Modules External PlatformDependent Classes Platform managed game artifacts tools)
        file(GLOB_RECURSE found CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/${top}/*.h)
        list(APPEND headers ${found})
    endforeach()
    list(SORT headers)
    set(dir ${PROJECT_BINARY_DIR}/HeadersAlone)
    set(unit ${dir}/HeaderAlone.cpp)
    file(CONFIGURE OUTPUT ${unit} CONTENT "// The header a check names, included first and alone.\n#include QUARN_HEADER\n")
    # The standard headers the tree's headers include. <new> is read as text:
    # this compiler fails on classes with their own operator delete when it
    # comes from a unit.
    set(standardHeaders algorithm array atomic bit bitset cerrno chrono climits cmath condition_variable csignal cstdarg
        cstddef cstdint cstdio cstring deque functional initializer_list iterator limits list map memory mutex optional
        semaphore set shared_mutex span sstream string string_view tuple type_traits unordered_map utility vector)
    set(units ${dir}/HeaderUnits.ok)
    add_custom_command(OUTPUT ${units}
        COMMAND sh ${PROJECT_SOURCE_DIR}/cmake/HeaderUnits.sh ${CMAKE_CXX_COMPILER} ${units} ${standardHeaders}
        DEPENDS ${PROJECT_SOURCE_DIR}/cmake/HeaderUnits.sh
        WORKING_DIRECTORY ${dir}
        COMMENT "Header units of the standard headers"
        VERBATIM)
    # The include folders of the area libraries: the tree and the system
    # libraries whose headers live in folders of their own.
    set(flags -std=c++20 -fsyntax-only -I${PROJECT_SOURCE_DIR} -isystem ${QUARN_BULLET_INCLUDE_DIR})
    foreach(target Freetype::Freetype SDL2::SDL2)
        get_target_property(folders ${target} INTERFACE_INCLUDE_DIRECTORIES)
        foreach(folder ${folders})
            list(APPEND flags -isystem ${folder})
        endforeach()
    endforeach()
    set(stamps "")
    foreach(header ${headers})
        string(MAKE_C_IDENTIFIER "${header}" name)
        set(stamp ${dir}/${name}.ok)
        add_custom_command(OUTPUT ${stamp}
            COMMAND sh ${PROJECT_SOURCE_DIR}/cmake/HeaderAloneCheck.sh ${CMAKE_CXX_COMPILER} ${unit} ${stamp} ${header} ${flags}
            DEPENDS ${PROJECT_SOURCE_DIR}/${header} ${units} ${PROJECT_SOURCE_DIR}/cmake/HeaderAloneCheck.sh
            DEPFILE ${stamp}.d
            WORKING_DIRECTORY ${dir}
            COMMENT "Header alone: ${header}"
            VERBATIM)
        list(APPEND stamps ${stamp})
    endforeach()
    add_custom_target(quarn_headers_alone ALL DEPENDS ${stamps})
    # The step's own command fails a header that leans on its includer.
    add_test(NAME build_header_check_fails_a_header_that_leans_on_its_includer
        COMMAND sh ${PROJECT_SOURCE_DIR}/cmake/HeaderAloneCheck.sh ${CMAKE_CXX_COMPILER} ${unit} ${dir}/LeansOnItsIncluder.ok
            cmake/HeadersAloneFixture/LeansOnItsIncluder.h ${flags}
        WORKING_DIRECTORY ${dir})
    set_tests_properties(build_header_check_fails_a_header_that_leans_on_its_includer PROPERTIES
        PASS_REGULAR_EXPRESSION "LeansOnItsIncluder.h:5:[0-9]+: error: " LABELS unit)
endfunction()
