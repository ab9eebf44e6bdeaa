# Replays one lesson's solution through kelvarn-replay; fails unless the player reaches the exit alive.
# Run with -DREPLAY=<runner> -DTUTOR_DIR=<folder of tutor.N and tuttxt.N> -DSOLUTIONS=<file> -DLESSON=<N>.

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
    OUTPUT_VARIABLE state
    ERROR_VARIABLE errors
    RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "kelvarn-replay failed on lesson ${LESSON} (${status}): ${errors}")
endif()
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
