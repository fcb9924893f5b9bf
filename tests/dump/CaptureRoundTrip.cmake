# vorlank-dump run as a user would capture a machine: the dump with
# --capture FILE, then the capture replayed with --machine FILE must print
# the same dump byte for byte, and --capture - must print the capture alone.
#   PROGRAM, [EMULATOR], ARGS ("|"-separated), WORK (a folder made afresh),
#   [ONLY_COMPUTER]: the dump must be "Computer" alone, also when ARGS are
#   the only arguments (status 0)
#   [DETAILS]: both runs with --details, compared as JSON and as text: the
#   capture holds the kernel's details
string(REPLACE "|" ";" arguments "${ARGS}")
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

function(run_dump result)
    execute_process(COMMAND ${EMULATOR} "${PROGRAM}" ${ARGN} WORKING_DIRECTORY "${WORK}"
        RESULT_VARIABLE status OUTPUT_VARIABLE stdout ERROR_VARIABLE stderr)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "${PROGRAM} ${ARGN}: exit status ${status}\n${stderr}")
    endif()
    set(${result} "${stdout}" PARENT_SCOPE)
endfunction()

set(forms json)
set(details)
if(DETAILS)
    set(forms json text)
    set(details --details)
endif()
foreach(form ${forms})
    set(formOption)
    if(form STREQUAL "json")
        set(formOption --json)
    endif()
    # An older file of that name is replaced.
    file(WRITE "${WORK}/capture.json" "an older capture\n")
    run_dump(captured ${arguments} ${details} ${formOption} --capture capture.json)
    run_dump(replayed --machine capture.json ${details} ${formOption})
    if(NOT captured STREQUAL replayed)
        file(WRITE "${WORK}/captured.${form}" "${captured}")
        file(WRITE "${WORK}/replayed.${form}" "${replayed}")
        message(FATAL_ERROR "the replay differs: compare ${WORK}/captured.${form} and ${WORK}/replayed.${form}")
    endif()
endforeach()

run_dump(toStandardOutput ${arguments} --capture -)
file(READ "${WORK}/capture.json" written)
if(NOT toStandardOutput STREQUAL written)
    message(FATAL_ERROR "--capture - printed something else than the capture:\n${toStandardOutput}")
endif()

if(ONLY_COMPUTER)
    run_dump(plain ${arguments})
    if(NOT plain MATCHES "^\\[0\\] Computer\n" OR plain MATCHES "\\[1\\]")
        message(FATAL_ERROR "expected \"Computer\" alone:\n${plain}")
    endif()
    string(REGEX MATCHALL "\"node\": " nodes "${captured}")
    list(LENGTH nodes count)
    if(NOT count EQUAL 1 OR NOT captured MATCHES "\"text\": \"Computer\"")
        message(FATAL_ERROR "expected \"Computer\" alone:\n${captured}")
    endif()
endif()
