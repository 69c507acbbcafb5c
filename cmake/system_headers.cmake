# Header-only libraries from Debian's /usr/include for both builds. The cross
# compiler must not see the rest of /usr/include (Linux headers would shadow
# mingw's), so each library is reached through a folder of the build tree
# that holds only a link to its own folder.
#
# trackbeacon_system_headers(TARGET NAME DIR): an INTERFACE target whose
# users include <NAME/...> from DIR, as system headers (their warnings are
# not ours to fix).
function(trackbeacon_system_headers target name dir)
    set(link_dir ${CMAKE_BINARY_DIR}/${name}-include)
    file(MAKE_DIRECTORY ${link_dir})
    file(CREATE_LINK ${dir} ${link_dir}/${name} SYMBOLIC)
    add_library(${target} INTERFACE)
    target_include_directories(${target} SYSTEM INTERFACE ${link_dir})
endfunction()
