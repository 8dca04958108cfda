# SPDX-License-Identifier: MIT
# In the sanitizer build every test runs with leak checking on and the
# shared suppressions, and so does every program a test starts, since the
# tests hand these variables on. ctest sets them in its own environment
# before it reads any test, so tests that gtest discovers get them too.
# Options already in the environment come last, so they win.
if(NOT VELMORA_SANITIZE)
    return()
endif()

set(VELMORA_LSAN_SUPPRESSIONS ${CMAKE_CURRENT_SOURCE_DIR}/lsan.supp)
file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/sanitize-environment.cmake @ONLY CONTENT [=[
function(velmora_sanitizer_options variable options)
    if("$ENV{${variable}}" STREQUAL "")
        set(ENV{${variable}} "${options}")
    else()
        set(ENV{${variable}} "${options}:$ENV{${variable}}")
    endif()
endfunction()
velmora_sanitizer_options(ASAN_OPTIONS "detect_leaks=1")
velmora_sanitizer_options(LSAN_OPTIONS "suppressions=@VELMORA_LSAN_SUPPRESSIONS@:print_suppressions=0")
velmora_sanitizer_options(UBSAN_OPTIONS "print_stacktrace=1")
]=])
set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${CMAKE_CURRENT_BINARY_DIR}/sanitize-environment.cmake)
