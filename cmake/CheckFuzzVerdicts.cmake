# cmake -DFUZZ_SCRIPT=<scripts/fuzz> -DWORK=<scratch folder> -P CheckFuzzVerdicts.cmake
#
# Runs the fuzz script over stand-in targets that act as libFuzzer does and
# checks its verdicts: a target still fuzzing when its slot ends is killed and
# passes, while one that reports an error fails the run with its log, also
# when the report came just before the kill or during the seed replay.
foreach(variable FUZZ_SCRIPT WORK)
    if(NOT ${variable})
        message(FATAL_ERROR "CheckFuzzVerdicts: ${variable} is not set")
    endif()
endforeach()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/fuzz)
# name -> what the stand-in does after its start-up.
set(kInited "printf '#2\\tINITED cov: 1\\n'")
set(standins
    "Passes|${kInited}\nexit 0"
    "FuzzesPastItsSlot|${kInited}\nexec sleep 600"
    "Crashes|${kInited}\necho '==7==ERROR: AddressSanitizer: heap-buffer-overflow'\nexit 1"
    "ReportsThenHangs|${kInited}\necho 'Unit.cpp:3:5: runtime error: signed integer overflow'\nexec sleep 600"
    "FailsInItsSeeds|echo '==7== ERROR: libFuzzer: deadly signal'\nexit 1")
foreach(standin ${standins})
    string(FIND "${standin}" "|" bar)
    string(SUBSTRING "${standin}" 0 ${bar} name)
    math(EXPR bar "${bar} + 1")
    string(SUBSTRING "${standin}" ${bar} -1 body)
    file(WRITE ${WORK}/fuzz/fuzz_${name} "#!/bin/sh\n${body}\n")
    file(CHMOD ${WORK}/fuzz/fuzz_${name} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
endforeach()

execute_process(COMMAND ${CMAKE_COMMAND} -E env QUARN_FUZZ_SECONDS=1 QUARN_FUZZ_JOBS=2 bash ${FUZZ_SCRIPT} ${WORK}
    OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE result)
set(failures "")
if(result EQUAL 0)
    string(APPEND failures "the run passed although three targets failed\n")
endif()
foreach(expected "fuzz_Passes ok" "fuzz_FuzzesPastItsSlot ok" "fuzz_Crashes FAILED" "fuzz_ReportsThenHangs FAILED"
        "fuzz_FailsInItsSeeds FAILED" "heap-buffer-overflow" "signed integer overflow" "deadly signal")
    string(FIND "${output}" "${expected}" at)
    if(at EQUAL -1)
        string(APPEND failures "the report lacks \"${expected}\"\n")
    endif()
endforeach()
if(failures)
    message(FATAL_ERROR "CheckFuzzVerdicts:\n${failures}report:\n${output}${errors}")
endif()
file(REMOVE_RECURSE ${WORK})
