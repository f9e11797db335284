# The Windows build (preset win64): the script DLL Wobblemere.asi, the stand-in ScriptHookRDR2.dll
# and the runner that drive it under Wine, and the ZIP a player downloads.
#
# Every Windows binary is linked statically against libgcc, libstdc++ and winpthread, so it needs
# nothing but Windows' own DLLs (and, for the script, the script host).
set(WOBBLEMERE_STATIC_RUNTIME -static -static-libgcc -static-libstdc++)

# Every Windows binary a player gets carries the build's version in its file properties: a version
# resource generated from project(... VERSION) and compiled by windres.
enable_language(RC)
function(wobblemere_version_resource target description filename filetype)
  set(WOBBLEMERE_RC_DESCRIPTION "${description}")
  set(WOBBLEMERE_RC_NAME "${target}")
  set(WOBBLEMERE_RC_FILENAME "${filename}")
  set(WOBBLEMERE_RC_FILETYPE "${filetype}")
  set(rc ${CMAKE_BINARY_DIR}/generated/${target}.rc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/version.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
endfunction()

# ---- Wobblemere.asi ----
# A plugin DLL with a different extension; MODULE, since nothing links against it.
add_library(Wobblemere MODULE src/script/windows_entry.cpp src/script/windows_log.cpp src/script/windows_runtime.cpp)
target_link_libraries(Wobblemere PRIVATE wobblemere_script wobblemere_settings_log wobblemere_version)
# Function-local statics without thread-safe guards. With this toolchain the guards go through
# winpthread, whose first use on a thread leaves a record there (a thread handle, an event and some
# memory) that is released only when the thread ends; the loading thread outlives the DLL, so every
# load of the script would leave two handles behind. No guard is needed: script code runs on the
# loading thread while the module loads and then on the script's own thread, one after the other;
# the keyboard handler, the only script code on another thread, has no such statics.
target_compile_options(wobblemere_host PRIVATE -fno-threadsafe-statics)
target_compile_options(wobblemere_config PRIVATE -fno-threadsafe-statics)
target_compile_options(wobblemere_script PRIVATE -fno-threadsafe-statics)
target_compile_options(wobblemere_settings_check PRIVATE -fno-threadsafe-statics)
target_compile_options(wobblemere_settings_log PRIVATE -fno-threadsafe-statics)
target_compile_options(Wobblemere PRIVATE -fno-threadsafe-statics)
# The script exports nothing: the host finds it through DllMain and scriptRegister.
target_link_options(Wobblemere PRIVATE ${WOBBLEMERE_STATIC_RUNTIME} -Wl,--exclude-all-symbols
                                      $<$<CONFIG:Release>:-s>)
set_target_properties(Wobblemere PROPERTIES
  PREFIX ""
  SUFFIX ".asi"
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
wobblemere_version_resource(Wobblemere "Wobblemere: drunkenness for Red Dead Redemption 2" Wobblemere.asi VFT_DLL)

# The same DLL writing its log slowly, in small pieces with a pause after each, so that the load and
# unload cycles can unload it, and stop a process, while a log is being written. Never shipped.
add_library(Wobblemere_slowlog MODULE src/script/windows_entry.cpp src/script/windows_log.cpp src/script/windows_runtime.cpp)
target_link_libraries(Wobblemere_slowlog PRIVATE wobblemere_script wobblemere_settings_log wobblemere_version)
target_compile_definitions(Wobblemere_slowlog PRIVATE WOBBLEMERE_SLOW_LOG_FOR_TESTS)
target_compile_options(Wobblemere_slowlog PRIVATE -fno-threadsafe-statics)
target_link_options(Wobblemere_slowlog PRIVATE ${WOBBLEMERE_STATIC_RUNTIME} -Wl,--exclude-all-symbols)
set_target_properties(Wobblemere_slowlog PROPERTIES
  PREFIX ""
  OUTPUT_NAME Wobblemere
  SUFFIX ".asi"
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/slowlog)

# The entry's static initialiser loads the module (and so writes the whole script's state) before
# DllMain. The mingw-w64 runtime runs the constructors of the .ctors list last to first, and the
# linker lists the DLL's own object (windows_entry) before those it takes from wobblemere_script, so
# any dynamic initialiser of the script runs before the load, never after it.

# ---- The settings checker ----
# wobblemere_settings_check (defined beside the reader in the top-level CMakeLists.txt, for every
# build) is built here too, so it keeps compiling with mingw-w64: it is meant to run inside the DLL
# once at load, which is why it and the reader use nothing but the standard library and no
# iostreams. The DLL does not link it yet.

# ---- The stand-in host for the Wine check ----
add_library(wobblemere_standin_win STATIC
  standin/standin_host.cpp
  standin/native_catalog.cpp
  standin/fiber_win.cpp
  standin/scripted_world.cpp
  standin/trouble.cpp
  standin/hostile_layer.cpp
  src/config/profile_reader.cpp)
target_include_directories(wobblemere_standin_win PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/src
                                                         ${PROJECT_SOURCE_DIR}/tools)

# ScriptHookRDR2.dll exporting the host's ten functions under their decorated names, and the same
# host missing one of them (a script must stay inert beside it).
foreach(variant IN ITEMS full partial)
  if(variant STREQUAL "full")
    set(def tools/win/ScriptHookRDR2.def)
    set(dir ${CMAKE_BINARY_DIR}/standin)
  else()
    set(def tools/win/ScriptHookRDR2_partial.def)
    set(dir ${CMAKE_BINARY_DIR}/standin-partial)
  endif()
  add_library(wobblemere_standin_dll_${variant} MODULE tools/win/standin_dll.cpp ${def})
  target_link_libraries(wobblemere_standin_dll_${variant} PRIVATE wobblemere_standin_win)
  target_link_options(wobblemere_standin_dll_${variant} PRIVATE ${WOBBLEMERE_STATIC_RUNTIME})
  set_target_properties(wobblemere_standin_dll_${variant} PROPERTIES
    PREFIX ""
    OUTPUT_NAME ScriptHookRDR2
    SUFFIX ".dll"
    LIBRARY_OUTPUT_DIRECTORY ${dir})
endforeach()

# The runner: loads the stand-in host and the script, drives the scenarios shared with the Linux
# trace program (tools/e2e), and dumps the platform's settings reader for the parity check.
add_executable(wobblemere-runner tools/win/runner.cpp tools/e2e/scenarios.cpp)
target_link_libraries(wobblemere-runner PRIVATE wobblemere_standin_win wobblemere_script version)
target_link_options(wobblemere-runner PRIVATE ${WOBBLEMERE_STATIC_RUNTIME} -municode)
set_target_properties(wobblemere-runner PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/standin)
add_dependencies(wobblemere-runner Wobblemere wobblemere_standin_dll_full wobblemere_standin_dll_partial)

# ---- wobblemere-sim.exe: the preview and checker for players on Windows ----
# The same simulator, stand-in host and checker as on Linux, on the Windows fiber.
include(cmake/host_headers.cmake)

add_subdirectory(standin)
# Allocation counting is for the Linux benchmarks and soak only.
set_target_properties(wobblemere_alloc_count PROPERTIES EXCLUDE_FROM_ALL ON)
add_subdirectory(simulator)
# wmain (-municode): the arguments as Windows holds them, UTF-16, whatever the ANSI code page (main.cpp
# says why not a UTF-8 code page in the manifest). The shell opens the preview page in the browser.
target_link_options(wobblemere-sim PRIVATE ${WOBBLEMERE_STATIC_RUNTIME} -municode $<$<CONFIG:Release>:-s>)
target_link_libraries(wobblemere-sim PRIVATE shell32 ole32)
set_target_properties(wobblemere-sim PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
wobblemere_version_resource(wobblemere-sim "Wobblemere settings preview and checker" wobblemere-sim.exe VFT_APP)

# The platform's settings reader on a batch of generated files, for the parity check
# (scripts/ini-parity.sh).
add_executable(wobblemere-profile-dump tools/win/profile_dump.cpp)
target_include_directories(wobblemere-profile-dump PRIVATE ${PROJECT_SOURCE_DIR}/tools)
target_link_libraries(wobblemere-profile-dump PRIVATE wobblemere_script)
target_link_options(wobblemere-profile-dump PRIVATE ${WOBBLEMERE_STATIC_RUNTIME})
set_target_properties(wobblemere-profile-dump PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/standin)

# Load and unload cycles of the script in one process, with and without the stand-in host
# (scripts/wine-cycles.sh).
add_executable(wobblemere-load-cycles tools/win/load_cycles.cpp tools/e2e/scenarios.cpp)
target_link_libraries(wobblemere-load-cycles PRIVATE wobblemere_standin_win wobblemere_script)
target_link_options(wobblemere-load-cycles PRIVATE ${WOBBLEMERE_STATIC_RUNTIME})
set_target_properties(wobblemere-load-cycles PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/standin)
add_dependencies(wobblemere-load-cycles Wobblemere Wobblemere_slowlog wobblemere_standin_dll_full)

# ---- What the shipped binaries hold: THIRD-PARTY-NOTICES.txt ----
# Each binary a player gets is linked with a map of every object and archive member that went into
# it. scripts/notices (a Python package, run as a folder; -B keeps its bytecode out of the source
# tree) reads those maps, the compiler's dependency files of our objects and the Debian packages
# the rest comes from, and writes the notices the outside code needs, quoted from the copyright
# files Debian installs with it. It stops the build when something is linked or
# included that it cannot name, so no zip goes out without a notice it owes. A binary added to the
# zip belongs in this list. The tuner page, built by emscripten in its own build, is derived from
# that build (its module linked again there with a trace); it is named when the zip takes it.
set(WOBBLEMERE_LINK_MAPS ${CMAKE_BINARY_DIR}/link-maps)
file(MAKE_DIRECTORY ${WOBBLEMERE_LINK_MAPS})
set(WOBBLEMERE_SHIPPED_BINARIES Wobblemere wobblemere-sim)
set(shipped_files)
foreach(target IN LISTS WOBBLEMERE_SHIPPED_BINARIES)
  target_link_options(${target} PRIVATE "-Wl,-Map=${WOBBLEMERE_LINK_MAPS}/$<TARGET_FILE_NAME:${target}>.map")
  list(APPEND shipped_files $<TARGET_FILE_NAME:${target}>)
endforeach()
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(WOBBLEMERE_NOTICES ${CMAKE_BINARY_DIR}/THIRD-PARTY-NOTICES.txt)
set(notices_page)
set(notices_page_files)
set(WOBBLEMERE_TUNER_PAGE "${PROJECT_SOURCE_DIR}/build/wasm/tuner-page" CACHE PATH
    "The tuner page as the wasm preset builds it (cmake --build --preset wasm)")
if(EXISTS "${WOBBLEMERE_TUNER_PAGE}/Wobblemere Tuner.html")
  set(notices_page --page ${WOBBLEMERE_TUNER_PAGE})
  file(GLOB_RECURSE notices_page_files CONFIGURE_DEPENDS "${WOBBLEMERE_TUNER_PAGE}/*")
endif()
file(GLOB notices_sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/scripts/notices/*.py")
add_custom_command(
  OUTPUT ${WOBBLEMERE_NOTICES}
  COMMAND ${Python3_EXECUTABLE} -B ${PROJECT_SOURCE_DIR}/scripts/notices generate ${CMAKE_BINARY_DIR}
          ${WOBBLEMERE_NOTICES} ${shipped_files} ${notices_page}
  # dpkg's status changes with every package installed or upgraded: the versions and copyright
  # files quoted may have changed with it.
  DEPENDS ${WOBBLEMERE_SHIPPED_BINARIES} ${notices_page_files} ${notices_sources}
          /var/lib/dpkg/status
  COMMENT "Naming the outside code in the shipped binaries: THIRD-PARTY-NOTICES.txt"
  VERBATIM)
add_custom_target(wobblemere_notices ALL DEPENDS ${WOBBLEMERE_NOTICES})

# ---- The players' texts, made from the README: the guide, the changelog, the FOMOD installer ----
# scripts/release_texts.py writes the guide from the README's part for players, the changelog as
# text, and the installer that mod managers read (fomod/), whose descriptions of its choices are
# the guide's own words; so none of them can say something else than the README.
set(WOBBLEMERE_RELEASE_TEXTS ${CMAKE_BINARY_DIR}/release-texts)
set(release_texts
  ${WOBBLEMERE_RELEASE_TEXTS}/Guide.txt ${WOBBLEMERE_RELEASE_TEXTS}/CHANGELOG.txt
  ${WOBBLEMERE_RELEASE_TEXTS}/fomod/info.xml ${WOBBLEMERE_RELEASE_TEXTS}/fomod/ModuleConfig.xml)
add_custom_command(
  OUTPUT ${release_texts}
  COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/scripts/release_texts.py generate
          ${WOBBLEMERE_RELEASE_TEXTS} ${PROJECT_VERSION}
  DEPENDS ${PROJECT_SOURCE_DIR}/scripts/release_texts.py ${PROJECT_SOURCE_DIR}/README.md
          ${PROJECT_SOURCE_DIR}/CHANGELOG.md
  COMMENT "Writing the guide, the changelog and the FOMOD installer from README.md and CHANGELOG.md"
  VERBATIM)
add_custom_target(wobblemere_release_texts ALL DEPENDS ${release_texts})

# ---- What a player downloads: cmake --build --preset win64 --target package ----
# At the top only the two files that go into the game folder, and INSTALL.txt that says so; the
# rest in folders named for what they hold, so that neither a player unpacking it nor a mod manager
# scatters tools and texts into the game folder. The installer (fomod/) installs Wobblemere.asi and
# the chosen settings as Wobblemere.ini, nothing else. scripts/release_texts.py check-zip holds the
# zip to this layout (TOP_FILES and FOLDERS there).
install(TARGETS Wobblemere LIBRARY DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/Wobblemere.ini ${PROJECT_SOURCE_DIR}/packaging/INSTALL.txt DESTINATION .)
# Two more tunings beside the shipped one, for the installer or for players to copy over
# Wobblemere.ini.
install(FILES ${PROJECT_SOURCE_DIR}/presets/mild.ini ${PROJECT_SOURCE_DIR}/presets/wild.ini DESTINATION Presets)
# The preview and checker, where players double-click it: a folder of its own, one below the
# Wobblemere.ini it previews when started without arguments (simulator/double_click.h).
install(TARGETS wobblemere-sim RUNTIME DESTINATION Preview)
# The tuner page beside it ("Wobblemere Tuner.html" and its folder tuner/), which runs the same
# checker and simulator in a browser. emscripten builds it (preset wasm): another toolchain than
# this one, so the zip takes it from that build (WOBBLEMERE_TUNER_PAGE, set with the notices above).
# Without it the package step fails (below); configuring still works, for the builds and checks that
# need no zip.
if(EXISTS "${WOBBLEMERE_TUNER_PAGE}/Wobblemere Tuner.html")
  install(DIRECTORY "${WOBBLEMERE_TUNER_PAGE}/" DESTINATION Preview)
else()
  message(WARNING "No tuner page in ${WOBBLEMERE_TUNER_PAGE}: the package step will refuse to make the release "
                  "zip. Build it first (cmake --preset wasm && cmake --build --preset wasm -j2), then configure "
                  "this build again (cmake --preset win64).")
endif()
# The texts: the guide, the changes, Wobblemere's own licence under a name Windows opens with a
# double-click (whoever passes the zip on passes the notice the MIT licence asks for with it), and
# the notices of the code by others in the binaries, which names LICENSE.txt as beside it.
install(FILES ${WOBBLEMERE_RELEASE_TEXTS}/Guide.txt ${WOBBLEMERE_RELEASE_TEXTS}/CHANGELOG.txt ${WOBBLEMERE_NOTICES}
        DESTINATION Docs)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION Docs RENAME LICENSE.txt)
install(FILES ${WOBBLEMERE_RELEASE_TEXTS}/fomod/info.xml ${WOBBLEMERE_RELEASE_TEXTS}/fomod/ModuleConfig.xml
        DESTINATION fomod)
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME Wobblemere)
set(CPACK_PACKAGE_VENDOR Wobblemere)
set(CPACK_PACKAGE_FILE_NAME Wobblemere-${PROJECT_VERSION}-win64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)
# No zip without everything the guide and INSTALL.txt say it holds (the tuner page above among them).
include(cmake/release_contents.cmake)
wobblemere_release_contents_check(${Python3_EXECUTABLE})
include(CPack)
