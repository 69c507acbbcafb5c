# nlohmann/json for both builds: Debian's header-only copy
# (nlohmann-json3-dev) from /usr/include/nlohmann, through a folder of its
# own (system_headers.cmake).
#
# Target: nlohmann_json_headers (INTERFACE).
set(TRACKBEACON_NLOHMANN_INCLUDE_DIR /usr/include/nlohmann CACHE PATH "nlohmann/json headers (nlohmann-json3-dev)")
if(NOT EXISTS ${TRACKBEACON_NLOHMANN_INCLUDE_DIR}/json.hpp)
    message(FATAL_ERROR "nlohmann/json headers not found in ${TRACKBEACON_NLOHMANN_INCLUDE_DIR}; "
                        "run scripts/install-deps.sh")
endif()

include(system_headers)
trackbeacon_system_headers(nlohmann_json_headers nlohmann ${TRACKBEACON_NLOHMANN_INCLUDE_DIR})
