# The WebAssembly build (preset wasm, Debian's emscripten): the checker and the simulator for the
# tuner page, from the same sources as wobblemere-sim. Nothing here is part of the DLL's build.
#
# Debian's emscripten ships libc++ 13, which lacks some of the C++20 the project uses: cmake/wasm_compat.h
# makes up for it, forced into every source of this build only.
add_compile_options("SHELL:-include ${PROJECT_SOURCE_DIR}/cmake/wasm_compat.h")

include(cmake/host_headers.cmake)

# The DLL's own build of the script is not for this platform; the simulator builds it again with
# its own transport.
set_target_properties(wobblemere_script PROPERTIES EXCLUDE_FROM_ALL ON)

add_subdirectory(standin)
set_target_properties(wobblemere_alloc_count wobblemere_standin PROPERTIES EXCLUDE_FROM_ALL ON)
add_subdirectory(simulator)
add_subdirectory(web)
