# Tests that need Windows: run under Wine in the build tree's prefix.

trackbeacon_test(ansi_widening_test ansi_widening_test.cpp)
set_tests_properties(ansi_widening_test PROPERTIES ENVIRONMENT "TRACKBEACON_TEST_ACP=1252")
foreach(locale_and_page "ru_RU.UTF-8;1251" "ja_JP.UTF-8;932")
    list(GET locale_and_page 0 locale)
    list(GET locale_and_page 1 page)
    add_test(NAME ansi_widening_test_${page} COMMAND ansi_widening_test)
    set_tests_properties(ansi_widening_test_${page} PROPERTIES
        ENVIRONMENT "TRACKBEACON_TEST_ACP=${page};TRACKBEACON_WINE_LOCALE=${locale}")
endforeach()

# The parser table's rows with bytes above 0x7F are written for code page 1252.
set_tests_properties(notice_parser_test PROPERTIES ENVIRONMENT "TRACKBEACON_TEST_ACP=1252")

trackbeacon_test(status_writer_test status_writer_test.cpp)
trackbeacon_test(status_write_order_test status_write_order_test.cpp)
