# nlohmann/json for both builds: Debian's header-only copy
# (nlohmann-json3-dev) from /usr/include/nlohmann. As for Boost, the cross
# compiler reaches it through a folder of the build tree that holds only a
# "nlohmann" link, so that the rest of /usr/include stays out of its sight.
#
# Target: nlohmann_json_headers (INTERFACE).
set(TRACKBEACON_NLOHMANN_INCLUDE_DIR /usr/include/nlohmann CACHE PATH "nlohmann/json headers (nlohmann-json3-dev)")
if(NOT EXISTS ${TRACKBEACON_NLOHMANN_INCLUDE_DIR}/json.hpp)
    message(FATAL_ERROR "nlohmann/json headers not found in ${TRACKBEACON_NLOHMANN_INCLUDE_DIR}; "
                        "run scripts/install-deps.sh")
endif()

set(TRACKBEACON_NLOHMANN_LINK_DIR ${CMAKE_BINARY_DIR}/nlohmann-include)
file(MAKE_DIRECTORY ${TRACKBEACON_NLOHMANN_LINK_DIR})
file(CREATE_LINK ${TRACKBEACON_NLOHMANN_INCLUDE_DIR} ${TRACKBEACON_NLOHMANN_LINK_DIR}/nlohmann SYMBOLIC)

add_library(nlohmann_json_headers INTERFACE)
# SYSTEM: the library's own warnings are not ours to fix.
target_include_directories(nlohmann_json_headers SYSTEM INTERFACE ${TRACKBEACON_NLOHMANN_LINK_DIR})
