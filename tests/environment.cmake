# SPDX-License-Identifier: MIT
# Every test starts from an environment of the suite's own, whoever runs it
# and from wherever: nothing of the caller's desktop (its display, Qt's
# scale and font settings), session bus, home or runtime folder reaches a
# test, unless the test sets it itself. ctest runs the file made here in its
# own process before it starts any test, so the tests that gtest discovers
# get it too; the home and runtime folder it gives are new for each run.
set(test_environment ${CMAKE_CURRENT_BINARY_DIR}/test-environment)
file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/test-environment.cmake @ONLY CONTENT [=[
execute_process(COMMAND "@CMAKE_COMMAND@" -E environment OUTPUT_VARIABLE environment)
string(REGEX MATCHALL "(^|\n)[A-Za-z_][A-Za-z0-9_]*=" names "${environment}")
foreach(name IN LISTS names)
    string(REGEX REPLACE "^\n?(.*)=$" "\\1" name "${name}")
    # Kept: who runs the tests, where scratch files go, the sanitizers'
    # options and ctest's own settings.
    if(NOT name MATCHES "^(USER|LOGNAME|TZ|TMPDIR|ASAN_OPTIONS|LSAN_OPTIONS|UBSAN_OPTIONS|CTEST_.*)$")
        unset(ENV{${name}})
    endif()
endforeach()
# The sbin folders too, which dpkg and its scripts look in.
set(ENV{PATH} "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin")
set(ENV{LANG} "C.UTF-8")
file(REMOVE_RECURSE "@test_environment@")
file(MAKE_DIRECTORY "@test_environment@/home" "@test_environment@/runtime")
file(CHMOD "@test_environment@/home" "@test_environment@/runtime"
    PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
# Python's byte code of the tests it imports goes there too, not beside them.
set(ENV{PYTHONPYCACHEPREFIX} "@test_environment@/pycache")
set(ENV{HOME} "@test_environment@/home")
set(ENV{XDG_RUNTIME_DIR} "@test_environment@/runtime")
]=])
set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${CMAKE_CURRENT_BINARY_DIR}/test-environment.cmake)
