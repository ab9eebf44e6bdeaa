# Replays one lesson's solution through kelvarn-replay; fails unless the player reaches the exit alive and the
# report is byte for byte the expected one. Run with -DREPLAY=<runner> -DTUTOR_DIR=<folder of tutor.N and
# tuttxt.N> -DSOLUTIONS=<file> -DLESSON=<N> -DEXPECTED=<expected report> -DACTUAL=<where the report goes>.

# Lines of the solutions file read "N KEYS": the lesson number, one space, the key presses to the end of the line.
file(STRINGS ${SOLUTIONS} lines)
set(keys "")
set(found 0)
foreach(line IN LISTS lines)
    if(line MATCHES "^${LESSON} (.*)$")
        set(keys "${CMAKE_MATCH_1}")
        math(EXPR found "${found} + 1")
    endif()
endforeach()
if(NOT found EQUAL 1)
    message(FATAL_ERROR "${SOLUTIONS} has ${found} lines for lesson ${LESSON}; it needs exactly one")
endif()

# The lesson's text is read whenever its board is; without it the tutorial shows an error instead.
if(NOT EXISTS ${TUTOR_DIR}/tuttxt.${LESSON})
    message(FATAL_ERROR "lesson ${LESSON} has a board but no text file ${TUTOR_DIR}/tuttxt.${LESSON}")
endif()

execute_process(
    COMMAND ${REPLAY} ${TUTOR_DIR}/tutor.${LESSON} "${keys}"
    OUTPUT_FILE ${ACTUAL}
    ERROR_VARIABLE errors
    RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "kelvarn-replay failed on lesson ${LESSON} (${status}): ${errors}")
endif()
file(READ ${ACTUAL} state)
if(NOT state MATCHES "\nFinished: 1\n" OR NOT state MATCHES "\nDead: 0\n")
    message(FATAL_ERROR "the solution of lesson ${LESSON} no longer finishes it alive:\n${state}")
endif()

# A lesson with a time limit leaves its solution some moves to spare.
string(REGEX MATCH "\nTimeLimit: (-?[0-9]+)\n" unused "${state}")
set(time_limit ${CMAKE_MATCH_1})
string(REGEX MATCH "\nTimeLeft: (-?[0-9]+)\n" unused "${state}")
set(time_left ${CMAKE_MATCH_1})
if(NOT time_limit EQUAL 0 AND time_left LESS 10)
    message(FATAL_ERROR "the solution of lesson ${LESSON} has only ${time_left} moves to spare:\n${state}")
endif()

# The whole report as checked in: any change in a rule shows as a difference. An intended change is written
# with update-replay-reports.sh and committed with it.
if(NOT EXISTS ${EXPECTED})
    message(FATAL_ERROR "lesson ${LESSON} has no expected report ${EXPECTED}; write it with "
        "kelvarn/tests/update-replay-reports.sh")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${EXPECTED} ${ACTUAL} RESULT_VARIABLE differs)
if(NOT differs EQUAL 0)
    # The difference goes straight to the output, line by line as diff writes it.
    find_program(DIFF diff)
    if(DIFF)
        execute_process(COMMAND ${DIFF} -u --label "expected ${EXPECTED}" --label "replayed ${ACTUAL}"
            ${EXPECTED} ${ACTUAL})
    else()
        execute_process(COMMAND ${CMAKE_COMMAND} -E echo "expected:")
        execute_process(COMMAND ${CMAKE_COMMAND} -E cat ${EXPECTED})
        execute_process(COMMAND ${CMAKE_COMMAND} -E echo "replayed:")
        execute_process(COMMAND ${CMAKE_COMMAND} -E cat ${ACTUAL})
    endif()
    message(FATAL_ERROR "the report of lesson ${LESSON}'s solution differs from ${EXPECTED} (above). If the "
        "change is intended, run kelvarn/tests/update-replay-reports.sh and commit the reports with it.")
endif()
