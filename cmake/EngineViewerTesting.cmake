# Registering tests: with the sanitizer settings, on the offscreen platform or
# on a private X display.
set(ENGINE_VIEWER_WITH_DISPLAY ${PROJECT_SOURCE_DIR}/tests/with-display.sh)
set(ENGINE_VIEWER_WITH_WESTON ${PROJECT_SOURCE_DIR}/tests/with-weston.sh)

# Sanitizer reports fail the test; leaks inside the system's own libraries are
# not ours to fix and are suppressed.
set(ENGINE_VIEWER_SANITIZER_ENV
    "ASAN_OPTIONS=detect_leaks=1"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
    "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0"
)

# engine_viewer_add_test(NAME target [OFFSCREEN | DISPLAY [DISPLAY_OPTIONS ...] | WAYLAND]
#                        [TIMEOUT seconds] [ARGS ...] [LABELS ...])
#   OFFSCREEN:       runs on Qt's offscreen platform.
#   DISPLAY:         runs on a private Xvfb display with openbox; DISPLAY_OPTIONS
#                    go to tests/with-display.sh (another window manager set-up).
#   WAYLAND:         runs as a client of a private headless weston.
#   TIMEOUT:         60 s unless given, so that a hung test fails on its own.
function(engine_viewer_add_test name target)
    cmake_parse_arguments(PARSE_ARGV 2 arg "OFFSCREEN;DISPLAY;WAYLAND" "TIMEOUT" "ARGS;LABELS;DISPLAY_OPTIONS")
    if(arg_DISPLAY)
        add_test(NAME ${name} COMMAND ${ENGINE_VIEWER_WITH_DISPLAY} ${arg_DISPLAY_OPTIONS} $<TARGET_FILE:${target}> ${arg_ARGS})
    elseif(arg_WAYLAND)
        add_test(NAME ${name} COMMAND ${ENGINE_VIEWER_WITH_WESTON} $<TARGET_FILE:${target}> ${arg_ARGS})
    else()
        add_test(NAME ${name} COMMAND ${target} ${arg_ARGS})
    endif()
    set(environment ${ENGINE_VIEWER_SANITIZER_ENV})
    if(arg_OFFSCREEN)
        list(APPEND environment "QT_QPA_PLATFORM=offscreen" "XDG_RUNTIME_DIR=${ENGINE_VIEWER_TEST_RUNTIME_DIR}")
    endif()
    if(NOT arg_TIMEOUT)
        set(arg_TIMEOUT 60)
    endif()
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${environment}" LABELS "${arg_LABELS}" TIMEOUT ${arg_TIMEOUT})
endfunction()

# The toolkit wants a private runtime directory; offscreen tests share this one.
set(ENGINE_VIEWER_TEST_RUNTIME_DIR ${PROJECT_BINARY_DIR}/test-runtime)
file(MAKE_DIRECTORY ${ENGINE_VIEWER_TEST_RUNTIME_DIR})
file(CHMOD ${ENGINE_VIEWER_TEST_RUNTIME_DIR} DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
