# Libraries and programs pick up their sources by glob, so adding a file needs no CMake edit.

# kezo_library(<target> <dir> [QT <components>...] [LINK <targets>...])
function(kezo_library target dir)
  cmake_parse_arguments(K "" "" "QT;LINK" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
  if(NOT srcs)
    file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/${target}_empty.cpp "namespace {}\n")
    set(srcs ${CMAKE_CURRENT_BINARY_DIR}/${target}_empty.cpp)
  endif()
  add_library(${target} STATIC ${srcs})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  foreach(c ${K_QT})
    target_link_libraries(${target} PUBLIC Qt6::${c})
  endforeach()
  target_link_libraries(${target} PUBLIC ${K_LINK})
  kezo_autogen_follows_sources(${target})
endfunction()

# kezo_program(<target> <main.cpp> LINK <targets>...)
function(kezo_program target main)
  cmake_parse_arguments(K "" "" "LINK" ${ARGN})
  add_executable(${target} ${main})
  target_link_libraries(${target} PRIVATE ${K_LINK})
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
endfunction()

# kezo_tests(<target> <dir> [GUI] [DESKTOP] [REALTIME <gtest patterns>...] LINK <targets>...): one GoogleTest program
# per folder. GUI tests get a QApplication on the offscreen platform; core tests a plain QCoreApplication-free main.
# DESKTOP tests are GUI tests of what a window manager does: each runs on a virtual X server with one of its own.
# The tests the REALTIME patterns name talk to simulated devices against the clock: they carry the label
# "realtime", which the test command gives a second run.
function(kezo_tests target dir)
  cmake_parse_arguments(K "GUI;DESKTOP" "" "LINK;REALTIME" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
  if(NOT srcs)
    return()
  endif()
  if(K_GUI)
    set(main kezo_test_gui_main)
  else()
    set(main kezo_test_core_main)
  endif()
  add_executable(${target} ${srcs})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${target} PRIVATE ${K_LINK} ${main} kezo_test_support GTest::gtest GTest::gmock)
  target_compile_definitions(${target} PRIVATE
    KEZO_FIXTURES="${PROJECT_SOURCE_DIR}/tests/fixtures"
    KEZO_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
  # The libraries under test keep the build's optimisation; the tests' own code is built quickly, with the line
  # tables a failure's backtrace needs (a Debug build is the one to step through a test).
  target_compile_options(${target} PRIVATE "$<$<CONFIG:RelWithDebInfo>:-Og;-g1>")
  kezo_autogen_follows_sources(${target})
  # One variable: a list here would be read as further properties of the tests.
  set(environment "QT_QPA_PLATFORM=offscreen")
  if(K_DESKTOP)
    # listing and running the tests both go through the desktop
    set_target_properties(${target} PROPERTIES CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/tests/support/desktop-run)
    set(environment "QT_QPA_PLATFORM=xcb")
  endif()
  # A test is named by its own name, a parameter's by the name given to it (or its index): the printed value of a
  # parameter can be its memory's bytes, addresses included, and would change the name from one build to the next.
  if(K_REALTIME)
    list(JOIN K_REALTIME ":" realtime)
    gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST NO_PRETTY_VALUES TEST_FILTER "-${realtime}"
      PROPERTIES ENVIRONMENT "${environment}" TIMEOUT 300)
    gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST NO_PRETTY_VALUES TEST_FILTER "${realtime}"
      PROPERTIES ENVIRONMENT "${environment}" TIMEOUT 300 LABELS realtime)
  else()
    gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST NO_PRETTY_VALUES
      PROPERTIES ENVIRONMENT "${environment}" TIMEOUT 300)
  endif()
endfunction()

# kezo_test_main(<target> <main.cpp> LINK <targets>...): the test programs' main, built once for all of them.
function(kezo_test_main target main)
  cmake_parse_arguments(K "" "" "LINK" ${ARGN})
  add_library(${target} OBJECT ${main})
  set_target_properties(${target} PROPERTIES AUTOMOC OFF)
  target_link_libraries(${target} PUBLIC ${K_LINK})
endfunction()

# AUTOMOC reruns only when a header it already knows changes; a Q_OBJECT header that arrives with a pull would be
# missed and the link would fail. When the target's source list changes, its AUTOMOC stamp is dropped so moc runs.
function(kezo_autogen_follows_sources target)
  get_target_property(srcs ${target} SOURCES)
  list(JOIN srcs "\n" content)
  set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_sources.txt)
  set(old "")
  if(EXISTS ${list_file})
    file(READ ${list_file} old)
  endif()
  if(NOT old STREQUAL content)
    file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp)
    file(WRITE ${list_file} "${content}")
  endif()
endfunction()
