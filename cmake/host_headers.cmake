# CLI11 and nlohmann-json for a cross build (Windows, WebAssembly): header-only Debian packages in
# /usr/include. The cross build sees only their two folders, linked into the build tree, never the
# rest of the build machine's headers; the targets carry the names find_package would give them.
set(WOBBLEMERE_HOST_HEADERS ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${WOBBLEMERE_HOST_HEADERS})
foreach(dir IN ITEMS nlohmann CLI)
  if(NOT EXISTS /usr/include/${dir})
    message(FATAL_ERROR "/usr/include/${dir} not found: install the Debian packages nlohmann-json3-dev and libcli11-dev")
  endif()
  file(CREATE_LINK /usr/include/${dir} ${WOBBLEMERE_HOST_HEADERS}/${dir} SYMBOLIC)
endforeach()
add_library(wobblemere_nlohmann_json INTERFACE)
target_include_directories(wobblemere_nlohmann_json SYSTEM INTERFACE ${WOBBLEMERE_HOST_HEADERS})
add_library(nlohmann_json::nlohmann_json ALIAS wobblemere_nlohmann_json)
add_library(wobblemere_cli11 INTERFACE)
target_include_directories(wobblemere_cli11 SYSTEM INTERFACE ${WOBBLEMERE_HOST_HEADERS})
add_library(CLI11::CLI11 ALIAS wobblemere_cli11)
