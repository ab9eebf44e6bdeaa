# The benchmarks: `cmake --build build --target bench` builds them all, bench/run-benchmarks.sh runs them and
# prints the table. Nothing here is registered with CTest: timings belong to the benchmark run, not to tests.
find_package(benchmark REQUIRED)
find_package(Qt6 REQUIRED COMPONENTS Widgets)

set(BENCH_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
add_custom_target(bench)

# bench_program(<name> SOURCES <files...> LIBS <targets...>): a benchmark program in build/bench, part of
# the bench target and of no other.
function(bench_program name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} EXCLUDE_FROM_ALL ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} project_warnings)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${BENCH_OUTPUT_DIRECTORY})
    add_dependencies(bench ${name})
endfunction()

# The installer's copies and its wait for a program, run whole beside cp and msexpand.
bench_program(bench_installer SOURCES installer_probe.cpp LIBS install_fileops)

# Kelvarn's start-up peer; the start-up benchmark runs kelvarn itself too.
bench_program(bench_minimal_window SOURCES minimal_window.cpp LIBS Qt6::Widgets)
if(TARGET kelvarn)
    add_dependencies(bench kelvarn)
endif()

# The rules on each lesson board and on a crowded one; the board loader on each lesson file.
if(TARGET kelvarn_rules)
    bench_program(bench_turns SOURCES turn_bench.cpp LIBS kelvarn_rules kelvarn_board benchmark::benchmark)
    target_compile_definitions(bench_turns PRIVATE
        KELVARN_LESSON_FOLDER="${PROJECT_SOURCE_DIR}/kelvarn/data/tutor"
        STAND_IN_LESSON_FOLDER="${CMAKE_CURRENT_SOURCE_DIR}/boards")
endif()

# The window's drawing, in Qt's offscreen mode.
if(TARGET kelvarn_shell)
    find_package(Qt6 REQUIRED COMPONENTS Test)
    bench_program(bench_drawing SOURCES draw_bench.cpp LIBS kelvarn_shell Qt6::Test benchmark::benchmark)
    target_compile_definitions(bench_drawing PRIVATE KELVARN_DATA_FOLDER="${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/")
    if(TARGET kelvarn_data)
        add_dependencies(bench_drawing kelvarn_data)
    endif()
endif()
