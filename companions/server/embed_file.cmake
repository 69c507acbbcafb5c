# cmake -DINPUT=file -DOUTPUT=file.cpp -DFUNCTION=Name -P embed_file.cmake
# Writes a C++ file whose function Name() returns INPUT's bytes.
file(READ ${INPUT} content HEX)
string(LENGTH "${content}" digit_count)
math(EXPR byte_count "${digit_count} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${content}")
file(WRITE ${OUTPUT}.new
    "// Generated at build time; do not edit.\n"
    "#include <string_view>\n"
    "namespace { constexpr char kBytes[] = {${bytes} '\\0'}; }\n"
    "std::string_view ${FUNCTION}() { return {kBytes, ${byte_count}}; }\n")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
