# Compiler settings shared by every target of the project.

# The project's own targets get the high warning level; third-party sources
# (GoogleTest) are built with their own.
function(trackbeacon_warnings target)
    set(flags
        -Wall -Wextra -Wpedantic -Wconversion -Wsign-conversion -Wshadow
        -Wnon-virtual-dtor -Wold-style-cast -Wcast-align -Wnull-dereference
        -Wdouble-promotion -Wformat=2 -Wimplicit-fallthrough)
    if(TRACKBEACON_WARNINGS_AS_ERRORS)
        list(APPEND flags -Werror)
    endif()
    target_compile_options(${target} PRIVATE "$<$<COMPILE_LANGUAGE:CXX>:${flags}>")
endfunction()

if(WIN32)
    # Unicode entry points (wWinMain, wmain) and executables that need no DLL
    # beyond the system's own.
    add_compile_options($<$<COMPILE_LANGUAGE:C,CXX>:-municode>)
    add_link_options(-municode -static -static-libgcc -static-libstdc++)
    add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)
    # Reproducible exes: no link time stamp, no build machine's paths.
    add_compile_options("$<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${PROJECT_SOURCE_DIR}=.;-ffile-prefix-map=${CMAKE_BINARY_DIR}=build>")
    add_link_options(-Wl,--no-insert-timestamp)
elseif(TRACKBEACON_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()

# Every executable of a build lands in one folder: build/<preset>/bin.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
