# The desktop tests run the built program as a process, install the build
# into a temporary prefix and make the Debian package of it.
foreach(test tst_commandline tst_install tst_givenitems tst_resume)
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

# `cpack` first brings the build up to date (its preinstall step), which in a
# partly built tree builds every target: give the package test time for that.
if(TARGET tst_install)
  get_test_property(tst_install ENVIRONMENT install_environment)
  set_tests_properties(tst_install PROPERTIES TIMEOUT 1800
    ENVIRONMENT "${install_environment};QTEST_FUNCTION_TIMEOUT=1700000")
endif()
