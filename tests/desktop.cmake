# The desktop tests run the built program as a process, install the build
# into a temporary prefix and make the Debian package of it.
foreach(test tst_commandline tst_install tst_givenitems)
  if(TARGET ${test})
    add_dependencies(${test} veko)
    target_compile_definitions(${test} PRIVATE
      VEKO_EXECUTABLE="$<TARGET_FILE:veko>"
      VEKO_BINARY_DIR="${CMAKE_BINARY_DIR}"
      VEKO_RUN_DIR="${VEKO_APP_DIR}"
      VEKO_CMAKE="${CMAKE_COMMAND}"
      VEKO_CPACK="${CMAKE_CPACK_COMMAND}"
      VEKO_SOURCE_SKINS="${PROJECT_SOURCE_DIR}/skin")
  endif()
endforeach()
