# The layer check's CTest entries: the tree's includes against its allow-list,
# and the check itself on a small fixture tree (a listed, an unlisted and a
# stale upward include).
set(layerCheck ${PROJECT_SOURCE_DIR}/cmake/CheckLayers.cmake)
set(layerFixture ${PROJECT_SOURCE_DIR}/cmake/LayerCheckFixture)
add_test(NAME build_includes_run_down_the_layers
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -P ${layerCheck})
add_test(NAME build_layer_check_passes_listed_includes
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${layerFixture} -DALLOW_LIST=${layerFixture}/Allowed.txt -P ${layerCheck})
add_test(NAME build_layer_check_names_unlisted_includes
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${layerFixture} -DALLOW_LIST=${layerFixture}/Empty.txt -P ${layerCheck})
set_tests_properties(build_layer_check_names_unlisted_includes PROPERTIES PASS_REGULAR_EXPRESSION
    "Runtime/Core/Low.h \\(Runtime/Core, layer 1.0\\) includes Runtime/Misc/High.h \\(Runtime/Misc, layer 6.0\\)\n *game/Script.cpp \\(game, layer 10.2\\) includes Runtime/Core/Low.h")
add_test(NAME build_layer_check_names_stale_entries
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${layerFixture} -DALLOW_LIST=${layerFixture}/Stale.txt -P ${layerCheck})
set_tests_properties(build_layer_check_names_stale_entries PROPERTIES
    PASS_REGULAR_EXPRESSION "no longer match an include.*Runtime/Core/Gone.h -> Runtime/Misc/High.h"
    FAIL_REGULAR_EXPRESSION "includes of a higher layer")
set_tests_properties(build_includes_run_down_the_layers build_layer_check_passes_listed_includes
    build_layer_check_names_unlisted_includes build_layer_check_names_stale_entries PROPERTIES LABELS unit)
