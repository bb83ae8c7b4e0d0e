# qm_add_test(NAME <name> SOURCES <files...> [LIBS <libs...>] [TIMEOUT <s>])
# One test executable per area; every test links the core library and the shared test support.
function(qm_add_test)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE qm_test_support quillmaren_core qm_options ${T_LIBS})
  target_precompile_headers(${T_NAME} REUSE_FROM qm_test_support)
  # Each test program gets a session bus of its own, so signals one program sends (ask notices,
  # notifications) never reach another program's listeners when ctest runs them side by side.
  find_program(QM_DBUS_RUN_SESSION dbus-run-session)
  if(QM_DBUS_RUN_SESSION)
    add_test(NAME ${T_NAME} COMMAND ${QM_DBUS_RUN_SESSION} -- $<TARGET_FILE:${T_NAME}> --gtest_color=no)
  else()
    add_test(NAME ${T_NAME} COMMAND ${T_NAME} --gtest_color=no)
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${T_NAME} PROPERTIES TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QM_SOURCE_DIR=${PROJECT_SOURCE_DIR};QM_BINARY_DIR=${PROJECT_BINARY_DIR}")
endfunction()

# Adds the folder's own CMakeLists.txt when the folder exists.
macro(qm_add_subdirs)
  foreach(d ${ARGN})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${d}/CMakeLists.txt)
      add_subdirectory(${d})
    endif()
  endforeach()
endmacro()
