# Boost.Beast and Asio for the Windows build: Debian's header-only Boost
# (libboost1.74-dev) from /usr/include/boost, through a folder of its own
# (system_headers.cmake).
#
# Target: boost_beast (INTERFACE). Link it to whatever includes Beast or Asio.
set(TRACKBEACON_BOOST_INCLUDE_DIR /usr/include/boost CACHE PATH "Boost headers (libboost1.74-dev)")
if(NOT EXISTS ${TRACKBEACON_BOOST_INCLUDE_DIR}/beast.hpp)
    message(FATAL_ERROR "Boost.Beast headers not found in ${TRACKBEACON_BOOST_INCLUDE_DIR}; "
                        "run scripts/install-deps.sh")
endif()

include(system_headers)
trackbeacon_system_headers(boost_beast boost ${TRACKBEACON_BOOST_INCLUDE_DIR})
target_compile_definitions(boost_beast INTERFACE
    # Boost 1.74's asio/awaitable.hpp uses std::exchange without including
    # <utility>; nothing here uses coroutines.
    BOOST_ASIO_DISABLE_CO_AWAIT
    # Beast takes and gives std::string_view, as the rest of the code does.
    BOOST_BEAST_USE_STD_STRING_VIEW
    # Header-only: no Boost.System or Boost.DateTime library to link.
    BOOST_ASIO_NO_DEPRECATED
    BOOST_ERROR_CODE_HEADER_ONLY
    BOOST_DATE_TIME_NO_LIB
    BOOST_REGEX_NO_LIB)
# An -O0 mingw build of Asio fails to link on a duplicate
# std::type_info::operator== (an inline function emitted twice); any
# optimisation inlines it away.
target_compile_options(boost_beast INTERFACE $<$<CONFIG:Debug>:-O1>)
target_link_libraries(boost_beast INTERFACE ws2_32 mswsock)
