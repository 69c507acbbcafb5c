# The players source's parts that are free of the platform: the Windows build
# compiles them into the bridge, the host build into its tests and fuzzer.
set(TRACKBEACON_PLAYERS_READING
    ${CMAKE_CURRENT_LIST_DIR}/aimp_remote_info.cpp
    ${CMAKE_CURRENT_LIST_DIR}/json_object_stream.cpp
    ${CMAKE_CURRENT_LIST_DIR}/kodi_session.cpp
    ${CMAKE_CURRENT_LIST_DIR}/player_titles.cpp
    ${CMAKE_CURRENT_LIST_DIR}/utf8_text.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../track_choice.cpp)
