# Installs the build into a fresh prefix and checks what lands there.
#   cmake -D BUILD_DIR=... -D PREFIX=... -D BINDIR=bin -P install-check.cmake
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed (${result}):\n${output}")
endif()
file(GLOB_RECURSE installed RELATIVE ${PREFIX} ${PREFIX}/*)
if(NOT installed STREQUAL "${BINDIR}/engine-viewer")
    message(FATAL_ERROR "expected only ${BINDIR}/engine-viewer under the prefix, found: ${installed}")
endif()
execute_process(COMMAND test -x ${PREFIX}/${BINDIR}/engine-viewer RESULT_VARIABLE notExecutable)
if(notExecutable)
    message(FATAL_ERROR "${PREFIX}/${BINDIR}/engine-viewer is not executable")
endif()
file(REMOVE_RECURSE ${PREFIX})
