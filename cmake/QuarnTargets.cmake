# Build helpers: area libraries, the engine's two link forms, and the test,
# benchmark and fuzz programs.
#
# The engine's objects are compiled once and linked two ways: whole into the
# static player and the build tools, and once into one shared library that
# every test, benchmark and fuzz program loads. A program's link then costs
# its own objects, not the engine again, so the build grows with the code
# rather than with programs × engine size.

set(QUARN_AREA_LIBRARIES "" CACHE INTERNAL "")

# -fPIC for every object (programs too, rather than -fPIE): one set of flags
# lets one precompiled header serve every test program. Without semantic
# interposition calls inside the engine stay direct and inlinable.
add_compile_options(-fPIC -fno-semantic-interposition)

# mold links the shared engine and the static programs in a fraction of ld's time.
find_program(QUARN_MOLD_LINKER NAMES ld.mold mold)
if(QUARN_MOLD_LINKER)
    add_link_options(-fuse-ld=mold)
endif()

if(QUARN_SANITIZE)
    # Without the fake stacks of use-after-return detection: the scripting
    # collector does not scan them (scripts/test keeps the check off at run
    # time for that reason), and their code in every function with locals
    # costs compile and run time.
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer
        -fsanitize-address-use-after-return=never)
    add_link_options(-fsanitize=address,undefined)
endif()
# ThreadSanitizer: scripts/test --tsan builds and runs the suites of the
# allocators, the job system and the threads (lock-free containers) with it.
# Programs link its runtime without the C++ part, which defines the global new
# and delete operators that every program links from the engine (they reach
# the C heap, which the sanitizer watches).
option(QUARN_TSAN "Build with ThreadSanitizer" OFF)
if(QUARN_TSAN)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-runtime-dir OUTPUT_VARIABLE QUARN_SANITIZER_RUNTIME_DIR
                    OUTPUT_STRIP_TRAILING_WHITESPACE)
    set(QUARN_TSAN_RUNTIME ${QUARN_SANITIZER_RUNTIME_DIR}/libclang_rt.tsan-${CMAKE_SYSTEM_PROCESSOR}.a)
    # -mcx16: the double-width swaps are the builtin there, which the sanitizer sees.
    # -O0 (after the build type's -O2): the engine compiles in two fifths of
    # the time -O1 takes while the suites run a third longer, and the
    # sanitizer sees every access the code makes.
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer -mcx16 -O0)
    add_link_options(-fsanitize=thread -fno-sanitize-link-runtime
        "$<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:LINKER:--whole-archive,${QUARN_TSAN_RUNTIME},--no-whole-archive;LINKER:--dynamic-list=${QUARN_TSAN_RUNTIME}.syms;-ldl;-lrt;-lm;-lpthread>")
endif()
# The optimised and the sanitized builds carry line tables only: backtraces,
# the sanitizers' reports and profiles name each frame's function, file and
# line (inlined frames too) from them, and the full form costs a quarter of
# the compile time. A plain Debug build keeps the full form for stepping.
if(QUARN_SANITIZE OR CMAKE_BUILD_TYPE STREQUAL "RelWithDebInfo")
    add_compile_options($<$<C_COMPILER_ID:GNU>:-g1> $<$<C_COMPILER_ID:Clang>:-gline-tables-only>)
endif()

# The sanitized build's engine code (the area libraries and the content
# builder, which share one precompiled header) at this optimisation level
# (a list of flags; empty keeps the build type's -O0). At -O1 the engine
# compiles in about two and a half times the CPU time of -O0, while a player
# run under the sanitizers takes less than half of the CPU time (the job
# workers' idle rounds and the renderer's per-frame work most of all), which
# the player and content tests repay many times over. Tests stay at the build
# type's level: their own code is cheap to run and costly to optimise.
set(QUARN_SANITIZE_ENGINE_OPTIMIZATION "-O1" CACHE STRING "Optimisation flags of the engine's code in sanitized builds")
function(quarn_sanitized_engine_optimization target)
    if(QUARN_SANITIZE)
        target_compile_options(${target} PRIVATE ${QUARN_SANITIZE_ENGINE_OPTIMIZATION})
    endif()
endfunction()

function(quarn_apply_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -ffp-contract=off)
    if(QUARN_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
endfunction()

# The area libraries whose readers of outside data the fuzz targets drive.
set(QUARN_FUZZED_LIBRARIES quarn_runtime quarn_platform quarn_modules)

# Area libraries and benchmark programs compile in batched units: the
# headers most files share are parsed once a unit instead of once a file. A
# unit holds up to QUARN_BATCH_SIZE files of one folder of the area
# (Runtime/Graphics with everything below it, say), in path order, so a file
# added to one folder changes only that folder's units. A unit is a generated
# source that includes its files one after the other; each file's own
# `kSourceFile` (the path its log entries name) is renamed per file inside it,
# so the files keep their file-local constant.
set(QUARN_BATCH_SIZE 16 CACHE STRING "Sources of an area library compiled together as one unit (0: every file alone)")
# Two files of one folder that define the same file-scope name compile only
# while they fall into different units: the configure step fails, naming
# both, whichever units they fall into now.
if(QUARN_BATCH_SIZE GREATER 0)
    block()
        set(SOURCE_DIR ${PROJECT_SOURCE_DIR})
        include(${CMAKE_CURRENT_LIST_DIR}/CheckBatchedNames.cmake)
    endblock()
endif()
# A file that opens a namespace for the rest of itself (a file-scope `using
# namespace`) would open it for the files after it too: it compiles alone
# (with its library's precompiled header, which it reads before it opens the
# namespace). So does a file given compile options or definitions of its own,
# which a unit could not keep to it; those are set further down the
# configuration, so the units are written when it ends.
function(quarn_batched_units target sources)
    # Types of one file's anonymous namespace seen by another file's records
    # in the same unit are no fault of either.
    target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
    cmake_language(EVAL CODE "cmake_language(DEFER DIRECTORY [[${PROJECT_SOURCE_DIR}]] CALL quarn_write_batched_units [[${target}]] [[${sources}]])")
endfunction()

# Writes the units of quarn_batched_units and hands their files to them.
function(quarn_write_batched_units target sources)
    list(SORT sources)
    set(groups "")
    foreach(source ${sources})
        file(STRINGS ${source} opened REGEX "^using namespace ")
        if(opened)
            continue()
        endif()
        get_source_file_property(options ${source} TARGET_DIRECTORY ${target} COMPILE_OPTIONS)
        get_source_file_property(definitions ${source} TARGET_DIRECTORY ${target} COMPILE_DEFINITIONS)
        if(options OR definitions OR QUARN_BATCH_SIZE EQUAL 0)
            continue()
        endif()
        file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${source})
        string(REPLACE "/" ";" parts "${relative}")
        list(LENGTH parts depth)
        list(GET parts 0 group)
        if(depth GREATER 2)
            list(GET parts 1 folder)
            string(APPEND group "_${folder}")
        endif()
        if(NOT DEFINED count_${group})
            set(count_${group} 0)
        endif()
        math(EXPR unit "${count_${group}} / ${QUARN_BATCH_SIZE}")
        math(EXPR count_${group} "${count_${group}} + 1")
        set(name "${group}_${unit}")
        if(NOT DEFINED unit_${name})
            list(APPEND groups ${name})
            set(unit_${name} "")
        endif()
        string(APPEND unit_${name}
            "#define QUARN_BATCH_FILE_ID file${count_${group}}\n"
            "#define QUARN_BATCH_JOIN2(a, b) a##_##b\n"
            "#define QUARN_BATCH_JOIN(a, b) QUARN_BATCH_JOIN2(a, b)\n"
            "#define kSourceFile QUARN_BATCH_JOIN(kSourceFile, QUARN_BATCH_FILE_ID)\n"
            "#include \"${source}\"\n"
            "#undef kSourceFile\n#undef QUARN_BATCH_JOIN\n#undef QUARN_BATCH_JOIN2\n#undef QUARN_BATCH_FILE_ID\n")
        set_source_files_properties(${source} TARGET_DIRECTORY ${target} PROPERTIES HEADER_FILE_ONLY ON)
    endforeach()
    foreach(name ${groups})
        # Written only when its text changes, so a configure rebuilds no unit
        # whose files stayed the same.
        set(path ${PROJECT_BINARY_DIR}/BatchedUnits/${target}/${name}.cpp)
        file(CONFIGURE OUTPUT ${path} CONTENT "${unit_${name}}" @ONLY)
        target_sources(${target} PRIVATE ${path})
    endforeach()
endfunction()

# A precompiled header (EnginePrecompiled or ManagedPrecompiled, in cmake/)
# for the target's units: compiled by the first target of a kind and reused
# by the others of that kind, which share its flags. The kind is the flag
# set: the fuzzed libraries carry coverage instrumentation, which a header
# compiled without it would not match. clang does not see through a
# precompiled header which private fields the class's friends might use, and
# reports them as unused.
function(quarn_precompiled_header target header kind)
    get_property(owner GLOBAL PROPERTY QUARN_PCH_OWNER_${header}_${kind})
    if(owner)
        target_precompile_headers(${target} REUSE_FROM ${owner})
    else()
        target_precompile_headers(${target} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/${header}.h)
        set_property(GLOBAL PROPERTY QUARN_PCH_OWNER_${header}_${kind} ${target})
    endif()
    target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:Clang>:-Wno-unused-private-field>)
endfunction()

# quarn_area_library(name folder [ALONE] [MANAGED] [EXCLUDE files...]):
# every .cpp under the folder, in batched units with the engine's
# precompiled header unless ALONE; MANAGED code (written against the Kavex
# layer, not the engine) precompiles the headers of that layer instead.
function(quarn_area_library name folder)
    cmake_parse_arguments(ARG "ALONE;MANAGED" "" "EXCLUDE" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.cpp)
    foreach(excluded ${ARG_EXCLUDE})
        list(REMOVE_ITEM sources ${PROJECT_SOURCE_DIR}/${excluded})
    endforeach()
    if(NOT sources)
        return()
    endif()
    add_library(${name} STATIC ${sources})
    quarn_apply_warnings(${name})
    quarn_sanitized_engine_optimization(${name})
    set(kind plain)
    if(QUARN_FUZZ AND name IN_LIST QUARN_FUZZED_LIBRARIES)
        # Coverage for the engine code the fuzz targets reach.
        target_compile_options(${name} PRIVATE -fsanitize=fuzzer-no-link)
        set(kind fuzzed)
    endif()
    # The files of an ALONE library include little: loading a precompiled
    # header would cost them more than it saves.
    if(NOT ARG_ALONE)
        quarn_batched_units(${name} "${sources}")
        set(header EnginePrecompiled)
        if(ARG_MANAGED)
            set(header ManagedPrecompiled)
        endif()
        quarn_precompiled_header(${name} ${header} ${kind})
    endif()
    set(QUARN_AREA_LIBRARIES ${QUARN_AREA_LIBRARIES} ${name} CACHE INTERNAL "")
endfunction()

# Links static libraries whole into a target (interface, shared library or
# executable), so that units reached only through their static initialisers
# stay in.
function(quarn_link_whole target)
    get_target_property(kind ${target} TYPE)
    set(scope PRIVATE)
    if(kind STREQUAL "INTERFACE_LIBRARY")
        set(scope INTERFACE)
    endif()
    foreach(lib ${ARGN})
        target_link_libraries(${target} ${scope} "$<LINK_LIBRARY:WHOLE_ARCHIVE,${lib}>")
    endforeach()
endfunction()

# quarn_shared_engine(name libraries...): the given static libraries linked
# whole into one shared library. Calls inside it bind to its own functions.
function(quarn_shared_engine name)
    set(source ${PROJECT_BINARY_DIR}/${name}.cpp)
    if(NOT EXISTS ${source})
        file(WRITE ${source} "// The shared engine holds only the area libraries linked whole.\n")
    endif()
    add_library(${name} SHARED ${source})
    quarn_link_whole(${name} ${ARGN})
    target_link_options(${name} PRIVATE -Wl,-Bsymbolic-functions)
    foreach(lib ${ARGN})
        target_include_directories(${name} PUBLIC $<TARGET_PROPERTY:${lib},INTERFACE_INCLUDE_DIRECTORIES>)
    endforeach()
    set_target_properties(${name} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/lib)
endfunction()

# Compile settings of test units. Google Test's assertions instantiate the
# same templates in every source, so a program's sources are compiled in
# batches, one unit each: names at file scope must then be unique within a
# test folder. gtest, the standard headers and the engine's most included
# headers come from one precompiled header (owned by the test support
# library). In optimised builds the tests themselves are built at a lighter
# level: the engine under test keeps its optimisation.
set(QUARN_TEST_OPTIMIZATION "-O0" CACHE STRING "Flags of test units in optimised builds (a list)")
set(QUARN_TEST_BATCH 0 CACHE STRING "Test sources compiled together as one unit (0: all of a program)")
function(quarn_test_compile_settings target)
    quarn_apply_warnings(${target})
    foreach(flag ${QUARN_TEST_OPTIMIZATION})
        target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo,Release>:${flag}>)
    endforeach()
    # A fixture in an anonymous namespace is fine in a batch: each batch is one unit.
    target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
    # The precompiled header carries engine classes (see quarn_precompiled_header).
    target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:Clang>:-Wno-unused-private-field>)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${QUARN_TEST_BATCH})
endfunction()

# Shared support code of the test executables (main with the runtime
# environment, fakes). Linked whole by every suite.
function(quarn_test_support folder)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/Support/*.cpp)
    add_library(quarn_test_support STATIC ${sources})
    quarn_test_compile_settings(quarn_test_support)
    target_precompile_headers(quarn_test_support PRIVATE ${PROJECT_SOURCE_DIR}/${folder}/Support/TestPrecompiled.h
        ${PROJECT_SOURCE_DIR}/cmake/EnginePrecompiled.h)
    target_link_libraries(quarn_test_support PUBLIC quarn_all GTest::gtest)
endfunction()

# Sets var to the program name of the separate folder (one of the further
# arguments, below the programs' folder) that holds the file at rel (a path
# below that folder too), Runtime/Camera/LitScene giving
# Runtime_Camera_LitScene; leaves var as it is when none holds it.
function(quarn_separate_program var rel)
    foreach(separate ${ARGN})
        string(FIND "${rel}" "${separate}/" at)
        if(at EQUAL 0)
            string(REPLACE "/" "_" program "${separate}")
            set(${var} ${program} PARENT_SCOPE)
        endif()
    endforeach()
endfunction()

# One test executable per folder two levels below tests/ (tests/Runtime/Allocator
# becomes test_Runtime_Allocator), registered with CTest. Each SEPARATE folder
# (below tests/) is a program of its own (Runtime/GfxDevice/opengles/Compute
# becomes test_Runtime_GfxDevice_opengles_Compute).
function(quarn_test_suites folder)
    cmake_parse_arguments(ARG "" "" "SEPARATE" ${ARGN})
    quarn_test_support(${folder})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.cpp)
    set(groups "")
    foreach(source ${sources})
        file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR}/${folder} ${source})
        string(REPLACE "/" ";" parts ${rel})
        list(GET parts 0 top)
        if(top STREQUAL "Support")
            continue()
        endif()
        set(separate_group "")
        quarn_separate_program(separate_group "${rel}" ${ARG_SEPARATE})
        list(LENGTH parts depth)
        if(NOT separate_group STREQUAL "")
            set(group "${separate_group}")
        elseif(depth GREATER 2)
            list(GET parts 1 second)
            set(group "${top}_${second}")
        elseif(depth EQUAL 2)
            set(group "${top}")
        else()
            set(group "Root")
        endif()
        list(APPEND groups ${group})
        list(APPEND group_${group} ${source})
    endforeach()
    list(REMOVE_DUPLICATES groups)
    foreach(group ${groups})
        set(exe test_${group})
        add_executable(${exe} ${group_${group}})
        quarn_test_compile_settings(${exe})
        target_precompile_headers(${exe} REUSE_FROM quarn_test_support)
        target_link_libraries(${exe} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,quarn_test_support>" GTest::gtest)
        add_test(NAME ${exe} COMMAND ${exe})
        set_tests_properties(${exe} PROPERTIES LABELS unit)
    endforeach()
endfunction()

# One benchmark program per top-level folder below bench/ (bench/Runtime
# becomes bench_Runtime), sharing bench/Support; each SEPARATE folder (below
# bench/) is a program of its own (Runtime/Camera/LitScene becomes
# bench_Runtime_Camera_LitScene). Each program is also registered as a short
# smoke test so a broken benchmark, or a row reporting an error, fails CI.
# Benchmarks measure speed: they keep the engine's optimisation and are built
# in the optimised (g++) half only, in batched units as the engine is (names
# at file scope must then be unique within an area's benchmarks). mimalloc is
# a baseline of the allocator benchmarks only.
find_library(QUARN_MIMALLOC_LIBRARY NAMES mimalloc)

function(quarn_benchmarks folder)
    cmake_parse_arguments(ARG "" "" "SEPARATE" ${ARGN})
    file(GLOB_RECURSE support CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/Support/*.cpp)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.cpp)
    if(support)
        list(REMOVE_ITEM sources ${support})
    endif()
    add_library(quarn_bench_support OBJECT ${support})
    quarn_apply_warnings(quarn_bench_support)
    target_precompile_headers(quarn_bench_support PRIVATE ${PROJECT_SOURCE_DIR}/${folder}/Support/BenchPrecompiled.h
        ${PROJECT_SOURCE_DIR}/cmake/EnginePrecompiled.h)
    target_link_libraries(quarn_bench_support PUBLIC quarn_all benchmark::benchmark)
    set(groups "")
    foreach(source ${sources})
        file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR}/${folder} ${source})
        string(REPLACE "/" ";" parts ${rel})
        list(LENGTH parts depth)
        list(GET parts 0 group)
        if(depth EQUAL 1)
            set(group "Root")
        endif()
        quarn_separate_program(group "${rel}" ${ARG_SEPARATE})
        list(APPEND groups ${group})
        list(APPEND group_${group} ${source})
    endforeach()
    list(REMOVE_DUPLICATES groups)
    foreach(group ${groups})
        set(exe bench_${group})
        add_executable(${exe} ${group_${group}} $<TARGET_OBJECTS:quarn_bench_support>)
        quarn_apply_warnings(${exe})
        quarn_batched_units(${exe} "${group_${group}}")
        target_precompile_headers(${exe} REUSE_FROM quarn_bench_support)
        target_link_libraries(${exe} PRIVATE quarn_all benchmark::benchmark)
        set_target_properties(${exe} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bench)
        if(QUARN_MIMALLOC_LIBRARY)
            # Loaded at run time with local symbols: its shared library exports
            # malloc, and linking it would replace the C heap of the baseline.
            target_compile_definitions(${exe} PRIVATE QUARN_MIMALLOC_LIBRARY="${QUARN_MIMALLOC_LIBRARY}")
        endif()
        # One iteration of every row (a minimum time of 0; fixed counts ask
        # BenchIterations, which gives 1 under QUARN_BENCH_SMOKE); a row that
        # reports an error fails the entry.
        add_test(NAME ${exe}_smoke COMMAND ${exe} --benchmark_min_time=0)
        set_tests_properties(${exe}_smoke PROPERTIES LABELS bench ENVIRONMENT QUARN_BENCH_SMOKE=1)
    endforeach()
endfunction()

# One libFuzzer executable per .cpp directly under fuzz/ (clang only).
function(quarn_fuzz_targets folder)
    file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.cpp)
    foreach(source ${sources})
        get_filename_component(stem ${source} NAME_WE)
        set(exe fuzz_${stem})
        add_executable(${exe} ${source})
        quarn_apply_warnings(${exe})
        target_compile_options(${exe} PRIVATE -fsanitize=fuzzer)
        target_link_options(${exe} PRIVATE -fsanitize=fuzzer)
        target_link_libraries(${exe} PRIVATE quarn_all)
        set_target_properties(${exe} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/fuzz)
    endforeach()
endfunction()

# Without libFuzzer, each fuzz target is linked with a small main that runs it
# over its seeds (fuzz/seeds/<name>/), registered with CTest.
function(quarn_fuzz_replays folder)
    file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.cpp)
    add_library(quarn_fuzz_replay_main OBJECT ${PROJECT_SOURCE_DIR}/${folder}/Support/FuzzReplayMain.cpp)
    quarn_apply_warnings(quarn_fuzz_replay_main)
    foreach(source ${sources})
        get_filename_component(stem ${source} NAME_WE)
        set(exe fuzz_replay_${stem})
        add_executable(${exe} ${source} $<TARGET_OBJECTS:quarn_fuzz_replay_main>)
        quarn_apply_warnings(${exe})
        target_link_libraries(${exe} PRIVATE quarn_all)
        set_target_properties(${exe} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/fuzz)
        add_test(NAME ${exe} COMMAND ${exe} ${PROJECT_SOURCE_DIR}/${folder}/seeds/${stem})
        set_tests_properties(${exe} PROPERTIES LABELS fuzz)
    endforeach()
endfunction()
