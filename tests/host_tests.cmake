# Tests of the platform-free core that only the host build can run.

trackbeacon_test(allocation_failure_test allocation_failure_test.cpp)

# What the bridge's players source reads, and its rule for several sources
# at once: the parts of companions/bridge that are free of the platform.
include(${PROJECT_SOURCE_DIR}/companions/bridge/players/players_reading.cmake)
add_library(players_reading STATIC ${TRACKBEACON_PLAYERS_READING})
# companions/extras: a track's extras, which a bridge track carries.
target_include_directories(players_reading PUBLIC
    ${PROJECT_SOURCE_DIR}/companions/bridge ${PROJECT_SOURCE_DIR}/companions/bridge/players
    ${PROJECT_SOURCE_DIR}/companions/extras)
target_link_libraries(players_reading PUBLIC nlohmann_json_headers)
trackbeacon_warnings(players_reading)
trackbeacon_test(players_reading_test bridge/players_reading_test.cpp)
target_link_libraries(players_reading_test PRIVATE players_reading)
trackbeacon_test(track_choice_test bridge/track_choice_test.cpp)
target_link_libraries(track_choice_test PRIVATE players_reading)

add_executable(parser_seeds parser_seeds.cpp)
target_include_directories(parser_seeds PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
trackbeacon_warnings(parser_seeds)

if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    add_executable(notice_fuzzer notice_fuzzer.cpp)
    target_link_libraries(notice_fuzzer PRIVATE intake_fuzzing)
    target_include_directories(notice_fuzzer PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
    target_compile_options(notice_fuzzer PRIVATE -fsanitize=fuzzer)
    target_link_options(notice_fuzzer PRIVATE -fsanitize=fuzzer)
    trackbeacon_warnings(notice_fuzzer)

    # The bridge's reading of a messenger-class announcement, held to
    # TrackBeacon's own field positions.
    add_executable(messenger_fuzzer messenger_fuzzer.cpp
        ${PROJECT_SOURCE_DIR}/companions/bridge/messenger_reading.cpp)
    target_link_libraries(messenger_fuzzer PRIVATE intake_fuzzing)
    target_include_directories(messenger_fuzzer PRIVATE ${PROJECT_SOURCE_DIR}/companions/bridge
        ${PROJECT_SOURCE_DIR}/companions/extras ${PROJECT_SOURCE_DIR}/companions/text)
    target_compile_options(messenger_fuzzer PRIVATE -fsanitize=fuzzer)
    target_link_options(messenger_fuzzer PRIVATE -fsanitize=fuzzer)
    trackbeacon_warnings(messenger_fuzzer)

    # The Discord presence's frame reader and its reading of answers, fed in
    # any pieces; its seeds are what a server sends.
    add_executable(discord_frame_fuzzer discord_frame_fuzzer.cpp)
    target_link_libraries(discord_frame_fuzzer PRIVATE discord_core_fuzzing)
    target_compile_options(discord_frame_fuzzer PRIVATE -fsanitize=fuzzer)
    target_link_options(discord_frame_fuzzer PRIVATE -fsanitize=fuzzer)
    trackbeacon_warnings(discord_frame_fuzzer)

    # What the players source reads from players it cannot trust: titles,
    # AIMP's mapping, Kodi's stream and session.
    add_executable(players_fuzzer players_fuzzer.cpp)
    target_link_libraries(players_fuzzer PRIVATE players_reading)
    target_compile_options(players_fuzzer PRIVATE -fsanitize=fuzzer)
    target_link_options(players_fuzzer PRIVATE -fsanitize=fuzzer)
    trackbeacon_warnings(players_fuzzer)
endif()

add_executable(discord_frame_seeds discord_frame_seeds.cpp)
target_link_libraries(discord_frame_seeds PRIVATE discord_core)
trackbeacon_warnings(discord_frame_seeds)
