# One test executable per area:
#   vemtora_add_test(name SOURCES a.cpp b.cpp LIBS lib1 lib2 [LABELS l...] [ENVIRONMENT v=x...]
#                    [EXTRA_ARGS a...])
include(GoogleTest)
find_package(GTest QUIET)

# vemtora_discover_tests(target [SUFFIX s] [LABELS l...] [ENVIRONMENT e...] [EXTRA_ARGS a...]):
# the target's cases as CTest tests. gtest_discover_tests hands its PROPERTIES on as one flat
# list of names and values, so a value that is itself a list ("LABELS ui;dialogs") falls
# apart into pairs that mean something else. The labels and the environment are therefore
# set by a file of our own that CTest reads after the discovered list.
function(vemtora_discover_tests target)
    cmake_parse_arguments(D "" "SUFFIX" "LABELS;ENVIRONMENT;EXTRA_ARGS" ${ARGN})
    set(list_name "${target}${D_SUFFIX}_TESTS")
    string(REPLACE "." "_" list_name "${list_name}")
    gtest_discover_tests(${target}
        TEST_SUFFIX "${D_SUFFIX}"
        TEST_LIST ${list_name}
        EXTRA_ARGS ${D_EXTRA_ARGS}
        WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests/bin
        DISCOVERY_TIMEOUT 60)
    set(properties "")
    if(D_LABELS)
        string(APPEND properties " LABELS [==[${D_LABELS}]==]")
    endif()
    if(D_ENVIRONMENT)
        string(APPEND properties " ENVIRONMENT [==[${D_ENVIRONMENT}]==]")
    endif()
    if(properties STREQUAL "")
        return()
    endif()
    set(file "${CMAKE_CURRENT_BINARY_DIR}/${list_name}_properties.cmake")
    file(WRITE "${file}"
        "if(${list_name})\n  set_tests_properties(\${${list_name}} PROPERTIES${properties})\nendif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${file}")
endfunction()

function(vemtora_add_test name)
    cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS;ENVIRONMENT;EXTRA_ARGS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/bin)
    vemtora_discover_tests(${name}
        LABELS ${T_LABELS} ENVIRONMENT ${T_ENVIRONMENT} EXTRA_ARGS ${T_EXTRA_ARGS})
endfunction()

# Subfolders that carry their own CMakeLists.txt are added in name order.
function(vemtora_add_subdirectories)
    file(GLOB children RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
    list(SORT children)
    foreach(child ${children})
        if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child}
           AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
            add_subdirectory(${child})
        endif()
    endforeach()
endfunction()

# libFuzzer targets, built only in the clang sanitizer build; scripts/fuzz.sh runs
# every build/sanitize/fuzz/*_fuzz for a bounded time. Seeds: tests/fuzz/seeds/<name>/.
function(vemtora_add_fuzzer name)
    cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
    if(NOT VEMTORA_FUZZERS)
        return()
    endif()
    add_executable(${name} ${F_SOURCES})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${name} PRIVATE ${F_LIBS})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
endfunction()
