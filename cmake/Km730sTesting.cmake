# km730s_gtest(NAME SOURCES... [LIBS libs...]): one GoogleTest executable per
# concern, each registered with CTest as a single test so parallel runs stay simple.
include(GoogleTest)

function(km730s_gtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  km730s_warnings(${name})
  target_link_libraries(${name} PRIVATE GTest::gtest_main GTest::gmock km730s_core ${ARG_LIBS})
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES TIMEOUT 300)
endfunction()

# km730s_qtest(NAME SOURCES... [LIBS libs...]): a Qt Test executable run on the
# offscreen platform, so widget and window tests need no display.
function(km730s_qtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  km730s_warnings(${name})
  set_target_properties(${name} PROPERTIES AUTOMOC ON)
  target_link_libraries(${name} PRIVATE Qt6::Test Qt6::Widgets km730s_core ${ARG_LIBS})
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES TIMEOUT 300
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_QPA_FONTDIR=/usr/share/fonts")
endfunction()
