# Helpers shared by every folder's CMakeLists.txt.
#
# vyk_library(NAME <target> [DEPS <targets...>])
#   A static library of every .cpp in the calling folder (tests/ and fuzz/ excluded).
# vyk_tests(PREFIX <prefix> LIBS <targets...>)
#   One GoogleTest executable <prefix>_tests of every tests/*_test.cpp of the calling folder, each
#   case its own ctest entry.
# vyk_fuzz_target(NAME <name> SOURCE <files...> CORPUS <dir> LIBS <targets...> [WHOLE])
#   With VYK_FUZZ a libFuzzer executable; otherwise, with VYK_TESTS, a test that runs the target
#   over every file of its seed corpus (and over prefixes of each file, but with WHOLE), and nothing
#   at all without either.
# vyk_benchmark(NAME <name> SOURCE <file> LIBS <targets...>)
#   A Google Benchmark executable.
#
# The test executables of a folder are one program per kind (see vyk_qt_tests for the Qt kinds):
# every source's cases still run one by one, each in a process of its own, so a case sees only
# what the static initialisers of its executable set up. Test sources keep their helpers in an
# anonymous namespace, so that sources of one folder never share a name.

set(VYK_FUZZ_DRIVER ${CMAKE_CURRENT_LIST_DIR}/fuzz_driver.cpp)
set(VYK_DISPLAY_RUNNER ${CMAKE_CURRENT_LIST_DIR}/run_with_display.sh)

# Test bodies are mostly assertion macros whose optimisation costs far more build time than it
# saves at run time; the libraries under test keep their own optimisation level.
function(vyk_fast_test_compile target)
  if(VYK_SANITIZE)
    target_compile_options(${target} PRIVATE -O0)
  endif()
endfunction()

# ---- Precompiled headers ---------------------------------------------------------------------------
# With VYK_PCH the headers that most sources of a kind include are compiled once per build: one
# header file for the Qt libraries, one for the plain tests and one for the Qt tests, each made by
# a holder target and reused by every target of its kind. The compiler takes a precompiled header
# only where the options and the macros it was made with match (it falls back to the plain headers
# otherwise, with a warning from -Winvalid-pch), so each holder is built the way its users are: the
# same Qt modules, vyk_fast_test_compile for the tests, position-independent code.
set(VYK_QT_PCH_HEADERS
    <QtCore/QtCore> <QtGui/QtGui> <QtWidgets/QtWidgets>
    <algorithm> <cmath> <cstdint> <cstring> <functional> <map> <memory> <set> <string> <vector>)
set(VYK_QT_CORE_PCH_HEADERS
    <QtCore/QtCore> <QtGui/QtGui>
    <algorithm> <cmath> <cstdint> <cstring> <functional> <map> <memory> <set> <string> <vector>)
set(VYK_TEST_PCH_HEADERS
    <gtest/gtest.h> <gmock/gmock.h>
    <algorithm> <array> <atomic> <chrono> <cmath> <cstdint> <cstdio> <cstdlib> <cstring>
    <filesystem> <fstream> <functional> <limits> <map> <memory> <numeric> <random> <set>
    <sstream> <string> <thread> <utility> <vector>)
set(VYK_QT_TEST_PCH_HEADERS ${VYK_TEST_PCH_HEADERS}
    <QtCore/QtCore> <QtGui/QtGui> <QtWidgets/QtWidgets> <QtTest/QTest> <QtTest/QSignalSpy>)

# _vyk_pch_holder(<holder> HEADERS <headers...> LIBS <libraries...> [TEST])
function(_vyk_pch_holder holder)
  cmake_parse_arguments(A "TEST" "" "HEADERS;LIBS" ${ARGN})
  if(TARGET ${holder})
    return()
  endif()
  set(anchor ${PROJECT_BINARY_DIR}/CMakeFiles/${holder}.cpp)
  file(CONFIGURE OUTPUT ${anchor} CONTENT "// Holds a precompiled header.\n")
  add_library(${holder} OBJECT ${anchor})
  target_link_libraries(${holder} PRIVATE ${A_LIBS})
  target_precompile_headers(${holder} PRIVATE ${A_HEADERS})
  if(A_TEST)
    target_compile_options(${holder} PRIVATE -fPIC)
    vyk_fast_test_compile(${holder})
  endif()
endfunction()

# _vyk_qt_library_pch(<target> <deps...>)
#   Libraries without widgets (neither Qt6::Widgets nor the widget library among their DEPS, as
#   the widget library's core and the document) take a header made with QtCore and QtGui alone.
function(_vyk_qt_library_pch target)
  if(NOT VYK_PCH)
    return()
  endif()
  if("Qt6::Widgets" IN_LIST ARGN OR "vqt" IN_LIST ARGN)
    _vyk_pch_holder(vyk_qt_pch HEADERS ${VYK_QT_PCH_HEADERS}
                    LIBS Qt6::Widgets Qt6::OpenGLWidgets Qt6::OpenGL Qt6::PrintSupport)
    target_precompile_headers(${target} REUSE_FROM vyk_qt_pch)
  else()
    _vyk_pch_holder(vyk_qt_core_pch HEADERS ${VYK_QT_CORE_PCH_HEADERS} LIBS Qt6::Gui)
    target_precompile_headers(${target} REUSE_FROM vyk_qt_core_pch)
  endif()
endfunction()

# _vyk_test_pch(<target> <kind>)
#   Makes <target> reuse the precompiled headers of its kind, "plain" or "qt", creating their holder
#   on first use. The holder links only what every test executable of the kind links, so that no
#   macro of a single folder's libraries ends up in the header.
function(_vyk_test_pch target kind)
  target_compile_options(${target} PRIVATE -fPIC)
  if(NOT VYK_PCH)
    return()
  endif()
  if(kind STREQUAL "qt")
    set(holder vyk_qt_test_pch)
    _vyk_pch_holder(${holder} TEST HEADERS ${VYK_QT_TEST_PCH_HEADERS}
                    LIBS vqt Qt6::Test GTest::gtest GTest::gmock)
  else()
    set(holder vyk_test_pch)
    _vyk_pch_holder(${holder} TEST HEADERS ${VYK_TEST_PCH_HEADERS} LIBS GTest::gtest GTest::gmock)
  endif()
  target_precompile_headers(${target} REUSE_FROM ${holder})
endfunction()

# ---- Test executables --------------------------------------------------------------------------
# _vyk_test_executable(<target> SOURCES <files...> LIBS <libraries...> PCH <plain|qt>)
function(_vyk_test_executable target)
  cmake_parse_arguments(A "" "PCH" "SOURCES;LIBS" ${ARGN})
  add_executable(${target} ${A_SOURCES})
  target_link_libraries(${target} PRIVATE ${A_LIBS})
  target_compile_definitions(${target} PRIVATE VYK_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/data")
  vyk_fast_test_compile(${target})
  # moc runs only for executables with a source that declares a QObject class of its own (and
  # includes its "<name>.moc"); a source that starts doing so needs cmake run again.
  foreach(src ${A_SOURCES})
    file(STRINGS ${src} qobject REGEX "^[ \t]*Q_(OBJECT|GADGET)" LIMIT_COUNT 1)
    if(qobject)
      set_target_properties(${target} PROPERTIES AUTOMOC ON)
      break()
    endif()
  endforeach()
  _vyk_test_pch(${target} ${A_PCH})
endfunction()

# _vyk_discover_tests(<target> [DISPLAY] [ENVIRONMENT <var=value>])
#   Every case of <target> becomes a ctest entry of its own, named <suite>.<case>. With DISPLAY each
#   runs on an X server of its own (VYK_DISPLAY_RUNNER) and carries the label "display".
function(_vyk_discover_tests target)
  cmake_parse_arguments(A "DISPLAY" "ENVIRONMENT" "" ${ARGN})
  set(properties TIMEOUT 600)
  if(A_ENVIRONMENT)
    list(APPEND properties ENVIRONMENT ${A_ENVIRONMENT})
  endif()
  if(A_DISPLAY)
    # The runner wraps the listing and every run of a case; the label "display" selects or leaves
    # out these cases (ctest -L / -LE display).
    set_target_properties(${target} PROPERTIES CROSSCOMPILING_EMULATOR ${VYK_DISPLAY_RUNNER})
    list(APPEND properties LABELS display)
  endif()
  # Listing starts the test main (and, for the Qt tests, its application object) under the
  # sanitizers, which takes a while on a loaded machine. A parameterised case is named by its
  # index or generated name, not by the bytes of its parameter (which hold addresses that differ
  # from run to run).
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 300 NO_PRETTY_VALUES
                       WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
                       PROPERTIES ${properties})
endfunction()

function(vyk_library)
  cmake_parse_arguments(A "" "NAME" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  add_library(${A_NAME} STATIC ${sources})
  target_include_directories(${A_NAME} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${A_NAME} PUBLIC ${A_DEPS})
endfunction()

function(vyk_tests)
  cmake_parse_arguments(A "" "PREFIX" "LIBS;TSAN_ONLY" ${ARGN})
  if(NOT VYK_TESTS)
    return()
  endif()
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  # The ThreadSanitizer build runs only a folder's threaded cases: it compiles only their files.
  if(VYK_TSAN AND A_TSAN_ONLY)
    list(TRANSFORM A_TSAN_ONLY PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
    set(tests ${A_TSAN_ONLY})
  endif()
  if(NOT tests)
    return()
  endif()
  set(target ${A_PREFIX}_tests)
  _vyk_test_executable(${target} SOURCES ${tests}
                       LIBS ${A_LIBS} GTest::gtest GTest::gtest_main GTest::gmock
                       PCH plain)
  _vyk_discover_tests(${target})
endfunction()

# The driver that runs a fuzz target over its corpus is compiled once for all of them.
function(vyk_fuzz_target)
  cmake_parse_arguments(A "WHOLE" "NAME;CORPUS" "SOURCE;LIBS" ${ARGN})
  set(target fuzz_${A_NAME})
  if(NOT VYK_FUZZ AND NOT VYK_TESTS)
    return()
  endif()
  if(VYK_FUZZ)
    add_executable(${target} ${A_SOURCE})
    target_link_options(${target} PRIVATE -fsanitize=fuzzer)
  else()
    if(NOT TARGET vyk_fuzz_driver)
      add_library(vyk_fuzz_driver OBJECT ${VYK_FUZZ_DRIVER})
    endif()
    add_executable(${target} ${A_SOURCE})
    target_link_libraries(${target} PRIVATE vyk_fuzz_driver)
    if(A_WHOLE)
      add_test(NAME ${target} COMMAND ${target} --whole ${A_CORPUS})
    else()
      add_test(NAME ${target} COMMAND ${target} ${A_CORPUS})
    endif()
  endif()
  target_link_libraries(${target} PRIVATE ${A_LIBS})
endfunction()

# In the sanitizer build the benchmarks are only compiled and linked (test.sh), so they are compiled
# as fast as the tests; bench.sh builds them optimised.
function(vyk_benchmark)
  cmake_parse_arguments(A "" "NAME;SOURCE" "LIBS" ${ARGN})
  add_executable(${A_NAME} ${A_SOURCE})
  target_link_libraries(${A_NAME} PRIVATE ${A_LIBS} benchmark::benchmark benchmark::benchmark_main)
  # Benchmarks find the test data and the sample photographs from the source tree.
  target_compile_definitions(${A_NAME} PRIVATE VYK_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  vyk_fast_test_compile(${A_NAME})
endfunction()

# vyk_qt_library(NAME <target> [DEPS <targets...>])
#   Like vyk_library for Qt code: every .cpp of the calling folder and of the sub-folders named in
#   SUBDIRS, with moc, uic (.ui forms beside the sources) and rcc run automatically.
function(vyk_qt_library)
  cmake_parse_arguments(A "" "NAME" "DEPS;SUBDIRS" ${ARGN})
  set(globs ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.ui)
  foreach(sub ${A_SUBDIRS})
    list(APPEND globs ${CMAKE_CURRENT_SOURCE_DIR}/${sub}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${sub}/*.ui)
  endforeach()
  file(GLOB sources CONFIGURE_DEPENDS ${globs})
  file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_library(${A_NAME} STATIC ${sources} ${headers})
  set_target_properties(${A_NAME} PROPERTIES AUTOMOC ON AUTOUIC ON AUTORCC ON)
  target_include_directories(${A_NAME} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${A_NAME} PUBLIC ${A_DEPS})
  _vyk_qt_library_pch(${A_NAME} ${A_DEPS})
endfunction()

# vyk_qt_tests(PREFIX <prefix> MAIN <source or target> LIBS <targets...>)
#   The Qt tests of the calling folder, built with QtTest and MAIN (which creates the application
#   object and runs the tests; a library target such as vqt_test_main is linked, a source file
#   compiled in), each case its own ctest entry:
#   <prefix>_tests   every tests/*_test.cpp, on the offscreen platform;
#   <prefix>_xtests  every tests/*_xtest.cpp, which need a display or OpenGL: each case runs on an
#                    X server of its own with the xcb platform (VYK_DISPLAY_RUNNER).
function(vyk_qt_tests)
  cmake_parse_arguments(A "" "PREFIX;MAIN" "LIBS" ${ARGN})
  if(NOT VYK_TESTS)
    return()
  endif()
  if(TARGET ${A_MAIN})
    set(main_lib ${A_MAIN})
    set(main_src "")
  else()
    set(main_lib "")
    set(main_src ${A_MAIN})
  endif()
  foreach(kind test xtest)
    file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_${kind}.cpp)
    if(NOT tests)
      continue()
    endif()
    set(target ${A_PREFIX}_${kind}s)
    _vyk_test_executable(${target} SOURCES ${tests} ${main_src}
                         LIBS ${main_lib} ${A_LIBS} Qt6::Test GTest::gtest GTest::gmock
                         PCH qt)
    target_compile_definitions(${target} PRIVATE VYK_APP_DIR="${VYK_APP_DIR}")
    if(kind STREQUAL "xtest")
      _vyk_discover_tests(${target} DISPLAY)
    else()
      _vyk_discover_tests(${target} ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
    endif()
  endforeach()
endfunction()

# vyk_translations(QM <file name> DIR <folder>)
#   Compiles every <folder>/*_<id>.ts, where <id> is a decimal language identifier (1033 English,
#   1031 Deutsch), with lrelease: all sources of one language together into the language folder
#   ${VYK_APP_DIR}/<id>/<file name>. <folder>/language_<id>.txt, where present, is copied to that
#   folder as "language.txt". The calling folder joins the folders whose keys the widget library's
#   key test checks against the compiled translations.
function(vyk_translations)
  cmake_parse_arguments(A "" "QM;DIR" "" ${ARGN})
  set_property(GLOBAL APPEND PROPERTY VYK_KEY_SOURCE_DIRS ${CMAKE_CURRENT_SOURCE_DIR})
  file(GLOB ts_files CONFIGURE_DEPENDS ${A_DIR}/*.ts)
  set(langs "")
  foreach(ts ${ts_files})
    if(ts MATCHES "_([0-9]+)\\.ts$")
      list(APPEND langs ${CMAKE_MATCH_1})
      list(APPEND ts_${CMAKE_MATCH_1} ${ts})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES langs)
  set(outputs "")
  foreach(lang ${langs})
    set(out ${VYK_APP_DIR}/${lang}/${A_QM})
    add_custom_command(OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${VYK_APP_DIR}/${lang}
      COMMAND ${VYK_LRELEASE} -silent ${ts_${lang}} -qm ${out}
      DEPENDS ${ts_${lang}} VERBATIM)
    list(APPEND outputs ${out})
    if(EXISTS ${A_DIR}/language_${lang}.txt)
      configure_file(${A_DIR}/language_${lang}.txt ${VYK_APP_DIR}/${lang}/language.txt COPYONLY)
    endif()
  endforeach()
  string(REPLACE "." "_" tname ${A_QM})
  add_custom_target(translations_${tname} ALL DEPENDS ${outputs})
  set_property(GLOBAL APPEND PROPERTY VYK_TRANSLATION_TARGETS translations_${tname})
endfunction()
