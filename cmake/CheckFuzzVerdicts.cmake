# cmake -DFUZZ_SCRIPT=<scripts/fuzz> -DWORK=<scratch folder> -P CheckFuzzVerdicts.cmake
#
# Runs the fuzz script over stand-in targets that act as libFuzzer does and
# checks its verdicts: a target still fuzzing when its slot ends is asked to
# stop (SIGUSR1) and passes when it then exits cleanly, while one that reports
# an error fails the run with its log, also when the error comes as it stops
# or during its seed replay.
foreach(variable FUZZ_SCRIPT WORK)
    if(NOT ${variable})
        message(FATAL_ERROR "CheckFuzzVerdicts: ${variable} is not set")
    endif()
endforeach()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/fuzz)
# name -> what the stand-in does after its start-up; libFuzzer finishes its
# input and exits when asked to stop.
set(kInited "printf '#2\\tINITED cov: 1\\n'")
set(kFuzzUntilAsked "while :\ndo sleep 0.05\ndone")
set(standins
    "Passes|${kInited}\nexit 0"
    "FuzzesUntilAsked|trap 'exit 0' USR1\n${kInited}\n${kFuzzUntilAsked}"
    "Crashes|${kInited}\necho '==7==ERROR: AddressSanitizer: heap-buffer-overflow'\nexit 1"
    "LeaksWhenAsked|trap 'echo ==7==ERROR: LeakSanitizer: detected memory leaks\nexit 1' USR1\n${kInited}\n${kFuzzUntilAsked}"
    "FailsInItsSeeds|echo '==7== ERROR: libFuzzer: deadly signal'\nexit 1")
foreach(standin ${standins})
    string(FIND "${standin}" "|" bar)
    string(SUBSTRING "${standin}" 0 ${bar} name)
    math(EXPR bar "${bar} + 1")
    string(SUBSTRING "${standin}" ${bar} -1 body)
    file(WRITE ${WORK}/fuzz/fuzz_${name} "#!/bin/sh\n${body}\n")
    file(CHMOD ${WORK}/fuzz/fuzz_${name} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
endforeach()

execute_process(COMMAND ${CMAKE_COMMAND} -E env QUARN_FUZZ_CPU_SECONDS=2 QUARN_FUZZ_JOBS=2 bash ${FUZZ_SCRIPT} ${WORK}
    OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE result)
set(failures "")
if(result EQUAL 0)
    string(APPEND failures "the run passed although three targets failed\n")
endif()
foreach(expected "fuzz_Passes ok" "fuzz_FuzzesUntilAsked ok" "fuzz_Crashes FAILED" "fuzz_LeaksWhenAsked FAILED"
        "fuzz_FailsInItsSeeds FAILED" "heap-buffer-overflow" "detected memory leaks" "deadly signal")
    string(FIND "${output}" "${expected}" at)
    if(at EQUAL -1)
        string(APPEND failures "the report lacks \"${expected}\"\n")
    endif()
endforeach()
if(failures)
    message(FATAL_ERROR "CheckFuzzVerdicts:\n${failures}report:\n${output}${errors}")
endif()
file(REMOVE_RECURSE ${WORK})
