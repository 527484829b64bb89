# The layer check's CTest entries: the tree's includes against its allow-list
# and module rows, and the check itself on small fixture trees (a listed, an
# unlisted and a stale upward include; a list longer or shorter than its
# recorded length; module includes that their rows allow or refuse).
set(layerCheck ${PROJECT_SOURCE_DIR}/cmake/CheckLayers.cmake)
set(layerFixture ${PROJECT_SOURCE_DIR}/cmake/LayerCheckFixture)
set(moduleFixture ${PROJECT_SOURCE_DIR}/cmake/ModuleCheckFixture)
add_test(NAME build_includes_run_down_the_layers
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -P ${layerCheck})
add_test(NAME build_layer_check_passes_listed_includes
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${layerFixture} -DALLOW_LIST=${layerFixture}/Allowed.txt -DALLOW_LIST_LENGTH=2 -P ${layerCheck})
add_test(NAME build_layer_check_names_unlisted_includes
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${layerFixture} -DALLOW_LIST=${layerFixture}/Empty.txt -DALLOW_LIST_LENGTH=0 -P ${layerCheck})
set_tests_properties(build_layer_check_names_unlisted_includes PROPERTIES PASS_REGULAR_EXPRESSION
    "Runtime/Core/Low.h \\(Runtime/Core, layer 1.0\\) includes Runtime/Misc/High.h \\(Runtime/Misc, layer 6.0\\)\n *game/Script.cpp \\(game, layer 10.2\\) includes Runtime/Core/Low.h")
add_test(NAME build_layer_check_names_stale_entries
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${layerFixture} -DALLOW_LIST=${layerFixture}/Stale.txt -DALLOW_LIST_LENGTH=3 -P ${layerCheck})
set_tests_properties(build_layer_check_names_stale_entries PROPERTIES
    PASS_REGULAR_EXPRESSION "no longer match an include.*Runtime/Core/Gone.h -> Runtime/Misc/High.h"
    FAIL_REGULAR_EXPRESSION "includes of a higher layer")
# An entry added beside a new upward include fails, as does a removed one
# whose recorded length stays.
add_test(NAME build_layer_check_refuses_a_longer_allow_list
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${layerFixture} -DALLOW_LIST=${layerFixture}/Allowed.txt -DALLOW_LIST_LENGTH=1 -P ${layerCheck})
set_tests_properties(build_layer_check_refuses_a_longer_allow_list PROPERTIES
    PASS_REGULAR_EXPRESSION "the allow-list grew to 2 entries, past the 1 recorded"
    FAIL_REGULAR_EXPRESSION "includes of a higher layer|between modules that")
add_test(NAME build_layer_check_asks_to_lower_the_recorded_length
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${layerFixture} -DALLOW_LIST=${layerFixture}/Allowed.txt -DALLOW_LIST_LENGTH=3 -P ${layerCheck})
set_tests_properties(build_layer_check_asks_to_lower_the_recorded_length PROPERTIES
    PASS_REGULAR_EXPRESSION "the allow-list is down to 2 entries: record 2"
    FAIL_REGULAR_EXPRESSION "includes of a higher layer|between modules that")
# The include past a public folder and the one of a module the row does not
# name fail; the allowed one does not.
add_test(NAME build_layer_check_names_module_includes_their_rows_refuse
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${moduleFixture} -DALLOW_LIST=${layerFixture}/Empty.txt -DALLOW_LIST_LENGTH=0
        -P ${layerCheck})
set_tests_properties(build_layer_check_names_module_includes_their_rows_refuse PROPERTIES
    PASS_REGULAR_EXPRESSION "Modules/Alpha/AlphaInner.cpp includes Modules/Beta/BetaInner.h: past the public folder of Beta[^\n]*\n *Modules/Gamma/GammaUse.cpp includes Modules/Beta/Public/BetaFace.h: the row of Gamma does not name Beta"
    FAIL_REGULAR_EXPRESSION "AlphaUse|includes of a higher layer")
set_tests_properties(build_includes_run_down_the_layers build_layer_check_passes_listed_includes
    build_layer_check_names_unlisted_includes build_layer_check_names_stale_entries
    build_layer_check_refuses_a_longer_allow_list build_layer_check_asks_to_lower_the_recorded_length
    build_layer_check_names_module_includes_their_rows_refuse PROPERTIES LABELS unit)

# Tests sit at their code's mirrored path: the tree's tests, and the check
# on a small fixture tree (a test in place, one that names its folder, one
# away from its mirror).
set(testPathCheck ${PROJECT_SOURCE_DIR}/cmake/CheckTestPaths.cmake)
set(testPathFixture ${PROJECT_SOURCE_DIR}/cmake/TestPathsFixture)
add_test(NAME build_tests_sit_at_their_code_s_path
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -P ${testPathCheck})
add_test(NAME build_test_path_check_names_misplaced_tests
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${testPathFixture} -P ${testPathCheck})
set_tests_properties(build_test_path_check_names_misplaced_tests PROPERTIES
    PASS_REGULAR_EXPRESSION "tests/Runtime/Core/OtherTests.cpp tests Other: it belongs in tests/Runtime/Core/Sub"
    FAIL_REGULAR_EXPRESSION "ThingTests|CoreTests")
set_tests_properties(build_tests_sit_at_their_code_s_path build_test_path_check_names_misplaced_tests PROPERTIES LABELS unit)

# No file over 1,000 lines: the tree, and the check on a fixture tree with a
# limit of 3 lines.
set(lengthCheck ${PROJECT_SOURCE_DIR}/cmake/CheckFileLengths.cmake)
set(lengthFixture ${PROJECT_SOURCE_DIR}/cmake/FileLengthsFixture)
add_test(NAME build_no_file_is_over_a_thousand_lines
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -P ${lengthCheck})
add_test(NAME build_length_check_names_long_files
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${lengthFixture} -DMAX_LINES=3 -P ${lengthCheck})
set_tests_properties(build_length_check_names_long_files PROPERTIES
    PASS_REGULAR_EXPRESSION "Runtime/Core/Long.cpp \\(5 lines\\)" FAIL_REGULAR_EXPRESSION "Short.cpp")
set_tests_properties(build_no_file_is_over_a_thousand_lines build_length_check_names_long_files PROPERTIES LABELS unit)

# No two files of a batched folder define one file-scope name: the tree, and
# the check on a fixture tree (a function and a constant that two files of
# one folder define, and a constant of a namespace that a using-directive
# brings out beside another file's; the same alias twice, names in sibling
# namespaces, one in a namespace that nothing brings out, a file that
# compiles alone, one of another folder, and the text of a comment and of a
# string, none of which count).
set(batchedNameCheck ${PROJECT_SOURCE_DIR}/cmake/CheckBatchedNames.cmake)
set(batchedNameFixture ${PROJECT_SOURCE_DIR}/cmake/BatchedNamesFixture)
add_test(NAME build_batched_folders_define_each_file_scope_name_once
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -P ${batchedNameCheck})
add_test(NAME build_batched_name_check_names_both_definitions
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${batchedNameFixture} -P ${batchedNameCheck})
set_tests_properties(build_batched_name_check_names_both_definitions PROPERTIES PASS_REGULAR_EXPRESSION
    "Modules/Anim: SignOf at Modules/Anim/Constraint.cpp:8, Modules/Anim/State.cpp:12\n *Modules/Anim: kPi at Modules/Anim/Constraint.cpp:3, Modules/Anim/State.cpp:7\n *Modules/Anim: kWhite at Modules/Anim/State.cpp:9, Modules/Anim/Trail.cpp:5\n"
    FAIL_REGULAR_EXPRESSION "Seconds|Sibling|Scale|kStep|Alone.cpp|Elsewhere.cpp")
set_tests_properties(build_batched_folders_define_each_file_scope_name_once build_batched_name_check_names_both_definitions
    PROPERTIES LABELS unit)
