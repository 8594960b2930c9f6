# Writes OUTPUT, a C++ source holding the bytes of INPUT as NAMESPACE::NAME.
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" hexlen)
math(EXPR size "${hexlen} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
file(WRITE ${OUTPUT}
"#include <span>\nnamespace ${NAMESPACE} {\nnamespace {\nconst unsigned char data[${size} + 1] = {\n${bytes}0};\n}\nextern const std::span<const unsigned char> ${NAME};\nconst std::span<const unsigned char> ${NAME}{data, ${size}};\n}\n")
