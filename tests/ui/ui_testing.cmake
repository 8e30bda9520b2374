# The window test rig and vemtora_add_ui_test, shared by the window tests of every
# subsystem (include this file; it defines the rig once).
include_guard(GLOBAL)

find_package(X11 REQUIRED)
add_library(vemtora_ui_rig STATIC ${CMAKE_SOURCE_DIR}/tests/ui/rig/ui_rig.cpp)
target_include_directories(vemtora_ui_rig PUBLIC ${CMAKE_SOURCE_DIR})
target_compile_definitions(vemtora_ui_rig
    PRIVATE VEMTORA_SCREENSHOT_DIR="${CMAKE_BINARY_DIR}/tests/screenshots")
target_link_libraries(vemtora_ui_rig PUBLIC vemtora_platform_ui GTest::gtest PRIVATE X11::X11)

# vemtora_add_ui_test(name SOURCES ... LIBS ... [LABELS ...]): a window test program whose
# cases CTest runs twice, on the large screen and (suffix ".small") on the small one. Each
# copy tells the rig which screen it was meant for, so a copy on the wrong one fails.
function(vemtora_add_ui_test name)
    cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
    vemtora_add_test(${name} SOURCES ${T_SOURCES} LIBS vemtora_ui_rig ${T_LIBS}
        LABELS ui ${T_LABELS}
        ENVIRONMENT VEMTORA_UI_SCREEN=large
        EXTRA_ARGS --vemtora_ui_screen=large)
    vemtora_discover_tests(${name} SUFFIX .small
        LABELS ui ${T_LABELS}
        ENVIRONMENT VEMTORA_UI_SCREEN=small
        EXTRA_ARGS --vemtora_ui_screen=small)
endfunction()
