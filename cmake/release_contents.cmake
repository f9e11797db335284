# The release zip's last check, run by CPack after it has staged the zip's contents and before it
# writes the zip: everything the guide and INSTALL.txt tell a player the zip holds must be there
# (scripts/release_texts.py check-staged, which reads the list from the guide's "What is in the
# zip"). Otherwise the package step fails, saying what to build first, and removes any zip an earlier
# run left under the same name, so that no zip lacking a promised file is there to hand out.
#
# wobblemere_release_contents_check(PYTHON) sets CPACK_PRE_BUILD_SCRIPTS in the caller's scope;
# call it before include(CPack).
function(wobblemere_release_contents_check python)
  set(script ${CMAKE_BINARY_DIR}/release-contents-check.cmake)
  cmake_path(SET texts NORMALIZE "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../scripts/release_texts.py")
  file(CONFIGURE OUTPUT ${script} @ONLY CONTENT [[
execute_process(COMMAND "@python@" "@texts@" check-staged "${CPACK_TEMPORARY_DIRECTORY}"
                RESULT_VARIABLE failed OUTPUT_VARIABLE said ERROR_VARIABLE said)
if(failed)
  file(REMOVE "${CPACK_PACKAGE_DIRECTORY}/${CPACK_PACKAGE_FILE_NAME}.zip")
  message(FATAL_ERROR "${said}")
endif()
message(STATUS "${said}")
]])
  set(CPACK_PRE_BUILD_SCRIPTS ${script} PARENT_SCOPE)
endfunction()
