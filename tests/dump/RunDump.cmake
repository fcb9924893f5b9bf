# Runs vorlank-dump with ARGS ("|"-separated) and checks its exit status
# and, where given, a text its output and its error output must hold.
#   PROGRAM, ARGS, EXPECT_EXIT, [STDOUT_HOLDS], [STDERR_HOLDS]
string(REPLACE "|" ";" arguments "${ARGS}")
execute_process(COMMAND "${PROGRAM}" ${arguments}
    RESULT_VARIABLE status OUTPUT_VARIABLE stdout ERROR_VARIABLE stderr)
if(NOT "${status}" STREQUAL "${EXPECT_EXIT}")
    message(FATAL_ERROR "exit status ${status}, expected ${EXPECT_EXIT}\nstdout: ${stdout}\nstderr: ${stderr}")
endif()

function(expect_holding stream text wanted)
    if(NOT "${wanted}" STREQUAL "")
        string(FIND "${text}" "${wanted}" found)
        if(found EQUAL -1)
            message(FATAL_ERROR "${stream} lacks \"${wanted}\":\n${text}")
        endif()
    endif()
endfunction()
expect_holding(stdout "${stdout}" "${STDOUT_HOLDS}")
expect_holding(stderr "${stderr}" "${STDERR_HOLDS}")
