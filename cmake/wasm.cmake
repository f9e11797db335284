# The WebAssembly build (preset wasm, Debian's emscripten): the checker and the simulator for the
# tuner page, from the same sources as wobblemere-sim. Nothing here is part of the DLL's build.
#
# Debian's emscripten ships libc++ 13, which lacks std::bit_cast: cmake/wasm_compat.h supplies it,
# forced into every source of this build only.
add_compile_options("SHELL:-include ${PROJECT_SOURCE_DIR}/cmake/wasm_compat.h")

# CLI11 and nlohmann-json are the Debian packages' headers in /usr/include; this build sees only
# their two folders, never the rest of the machine's headers.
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

add_subdirectory(standin)
set_target_properties(wobblemere_alloc_count PROPERTIES EXCLUDE_FROM_ALL ON)
add_subdirectory(simulator)
add_subdirectory(web)
