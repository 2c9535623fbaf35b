# One helper per kind of test, so every test is registered the same way.

# Core test: GoogleTest, links the core only (no widgets).
function(zelvano_add_core_test name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE zelvano_core zelvano_test_support GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS core)
  zelvano_core_test_needs(${name})
endfunction()

# What the tests labelled core run, built together by the target zelvano_core_tests.
function(zelvano_core_test_needs)
  set_property(GLOBAL APPEND PROPERTY ZELVANO_CORE_TEST_TARGETS ${ARGN})
endfunction()

# Window test: Qt Test on the offscreen platform.
function(zelvano_add_gui_test name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE zelvano_gui_test_support)
  if(CMAKE_CROSSCOMPILING)
    # Without a console (Wine, output to a file) Qt Test sends its report to the debugger; into a
    # file instead, which scripts/wine-run.sh prints after the run.
    add_test(NAME ${name} COMMAND ${name} -o ${CMAKE_CURRENT_BINARY_DIR}/${name}-report.txt,txt)
  else()
    add_test(NAME ${name} COMMAND ${name})
  endif()
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
    LABELS gui)
endfunction()
