# Writes the bytes of IN as a C++ array named NAME into OUT (cmake -DIN=... -DOUT=... -DNAME=... -P
# embed_file.cmake), so that a program carries a file of the tree exactly as it stands. OUT is
# rewritten only when its text changes, so an unchanged file rebuilds nothing.
file(READ "${IN}" hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n    " bytes "${bytes}")
get_filename_component(name "${IN}" NAME)
set(text "// Generated at build time from ${name}; do not edit.\ninline constexpr unsigned char ${NAME}[] = {\n    ${bytes}};\n")
if(EXISTS "${OUT}")
  file(READ "${OUT}" old)
  if(old STREQUAL text)
    return()
  endif()
endif()
file(WRITE "${OUT}" "${text}")
