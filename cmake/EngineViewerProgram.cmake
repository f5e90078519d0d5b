# The viewer program is main.cpp over viewer-ui with 24 frame pictures built in;
# these make it, or build the pictures into another target.

# engine_viewer_embed_frames(target dir)
#   Builds Image01.jpg ... Image24.jpg of dir into target as :/frames/ImageNN.jpg,
#   uncompressed, so that they are decoded straight from the program's memory.
function(engine_viewer_embed_frames target dir)
    set(files)
    foreach(i RANGE 1 24)
        if(i LESS 10)
            set(i "0${i}")
        endif()
        list(APPEND files "${dir}/Image${i}.jpg")
    endforeach()
    qt_add_resources(${target} ${target}_frames
        PREFIX /frames
        BASE ${dir}
        OPTIONS -no-compress
        FILES ${files}
    )
endfunction()

# engine_viewer_add_program(name dir)
#   The viewer program, carrying the frame pictures of dir.
function(engine_viewer_add_program name dir)
    qt_add_executable(${name} ${PROJECT_SOURCE_DIR}/viewer/main.cpp)
    target_link_libraries(${name} PRIVATE viewer-ui)
    engine_viewer_embed_frames(${name} ${dir})
endfunction()
