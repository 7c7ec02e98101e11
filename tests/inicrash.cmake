# The crash test kills a separate writer process mid-write. The writer needs
# only the profile module and Qt Core.
add_executable(ini_writer_child ${CMAKE_CURRENT_LIST_DIR}/ini_writer_child.cpp
  ${PROJECT_SOURCE_DIR}/src/platform/IniFile.cpp)
target_include_directories(ini_writer_child PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(ini_writer_child PRIVATE Qt6::Core)

if(TARGET tst_inicrash)
  add_dependencies(tst_inicrash ini_writer_child)
  target_compile_definitions(tst_inicrash PRIVATE
    INI_WRITER_CHILD="$<TARGET_FILE:ini_writer_child>")
  set_tests_properties(tst_inicrash PROPERTIES LABELS crash)
endif()
