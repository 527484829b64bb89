# cmake -DNM=<nm> -DPROGRAM=<linked file> -DLIBRARIES=<a;b;...> -P CheckWholeLink.cmake
#
# Checks that every unit of the given static libraries that has a static
# initialiser is linked into the program or shared library, so that the
# initialisers of units nobody references run there too. Each such unit
# carries one _GLOBAL__sub_I_<source> symbol; the program must hold at least
# as many of each name as the libraries do.
foreach(variable NM PROGRAM LIBRARIES)
    if(NOT ${variable})
        message(FATAL_ERROR "CheckWholeLink: ${variable} is not set")
    endif()
endforeach()

function(initialiser_symbols file out)
    execute_process(COMMAND ${NM} ${file} OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "CheckWholeLink: ${NM} ${file} failed: ${errors}")
    endif()
    string(REGEX MATCHALL "_GLOBAL__sub_I_[^\n]+" symbols "${listing}")
    set(${out} ${symbols} PARENT_SCOPE)
endfunction()

set(expected "")
foreach(library ${LIBRARIES})
    initialiser_symbols(${library} symbols)
    list(APPEND expected ${symbols})
endforeach()
initialiser_symbols(${PROGRAM} present)

list(LENGTH expected expectedCount)
if(expectedCount EQUAL 0)
    message(FATAL_ERROR "CheckWholeLink: the libraries hold no static initialisers")
endif()
set(missing "")
set(names ${expected})
list(REMOVE_DUPLICATES names)
foreach(name ${names})
    string(REGEX REPLACE "([].+*?^$()|[])" "\\\\\\1" pattern "${name}")
    set(wanted ${expected})
    list(FILTER wanted INCLUDE REGEX "^${pattern}$")
    set(found ${present})
    list(FILTER found INCLUDE REGEX "^${pattern}$")
    list(LENGTH wanted wantedCount)
    list(LENGTH found foundCount)
    if(foundCount LESS wantedCount)
        list(APPEND missing ${name})
    endif()
endforeach()
if(missing)
    list(JOIN missing "\n  " text)
    message(FATAL_ERROR "${PROGRAM} lacks the static initialisers of:\n  ${text}")
endif()
message(STATUS "${PROGRAM}: all ${expectedCount} static initialisers of the libraries are linked")
