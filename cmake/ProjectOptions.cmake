# Compiler warnings, sanitizers and the helper that declares a GoogleTest program.

add_library(project_warnings INTERFACE)
target_compile_options(project_warnings INTERFACE
    -Wall -Wextra -Wpedantic -Wconversion -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual
    -Wimplicit-fallthrough -Wformat=2 -Wcast-qual)
if(KELVARN_WERROR)
    target_compile_options(project_warnings INTERFACE -Werror)
endif()

if(KELVARN_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_compile_definitions(_GLIBCXX_ASSERTIONS)
    add_link_options(-fsanitize=address,undefined)
endif()

# Environment every test runs in: Qt offscreen, a private runtime folder and settings folder, leak reports
# only for our own code.
set(PROJECT_TEST_ENVIRONMENT
    QT_QPA_PLATFORM=offscreen
    XDG_RUNTIME_DIR=${CMAKE_BINARY_DIR}/test-runtime
    XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/test-config
    SDL_AUDIODRIVER=dummy
    LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/cmake/lsan.supp
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    PROJECT_SOURCE_DIR=${CMAKE_SOURCE_DIR}
    PROJECT_BINARY_DIR=${CMAKE_BINARY_DIR})
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/test-runtime)
file(CHMOD ${CMAKE_BINARY_DIR}/test-runtime DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)

# project_add_gtest(<name> SOURCES <files...> LIBS <targets...>)
# Builds a GoogleTest program into build/tests and registers its cases with CTest.
function(project_add_gtest name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest_main GTest::gmock project_warnings)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_TEST_OUTPUT_DIRECTORY})
    gtest_discover_tests(${name}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60)
    # The environment is set by a file of our own that CTest reads after the discovered tests: passed through
    # gtest_discover_tests' PROPERTIES, a list loses all but its first entry.
    set(env_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_environment.cmake)
    file(WRITE ${env_file}
        "foreach(test IN LISTS ${name}_TESTS)\n"
        "    set_tests_properties(\"\${test}\" PROPERTIES ENVIRONMENT \"${PROJECT_TEST_ENVIRONMENT}\")\n"
        "endforeach()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${env_file})
endfunction()
