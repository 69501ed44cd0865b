# Helpers shared by every folder's CMakeLists.txt.
#
# vyk_library(NAME <target> [DEPS <targets...>])
#   A static library of every .cpp in the calling folder (tests/ and fuzz/ excluded).
# vyk_tests(LIBS <targets...>)
#   One GoogleTest executable per tests/*_test.cpp of the calling folder, each discovered by ctest.
# vyk_fuzz_target(NAME <name> SOURCE <file> CORPUS <dir> LIBS <targets...>)
#   With VYK_FUZZ a libFuzzer executable; otherwise, with VYK_TESTS, a test that runs the target
#   over every file of its seed corpus, and nothing at all without either.

set(VYK_FUZZ_DRIVER ${CMAKE_CURRENT_LIST_DIR}/fuzz_driver.cpp)

# Test bodies are mostly assertion macros whose optimisation costs far more build time than it
# saves at run time; the libraries under test keep their own optimisation level.
function(vyk_fast_test_compile target)
  if(VYK_SANITIZE)
    target_compile_options(${target} PRIVATE -O0)
  endif()
endfunction()

function(vyk_library)
  cmake_parse_arguments(A "" "NAME" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  add_library(${A_NAME} STATIC ${sources})
  target_include_directories(${A_NAME} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${A_NAME} PUBLIC ${A_DEPS})
endfunction()

function(vyk_tests)
  cmake_parse_arguments(A "" "PREFIX" "LIBS" ${ARGN})
  if(NOT VYK_TESTS)
    return()
  endif()
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  foreach(src ${tests})
    get_filename_component(name ${src} NAME_WE)
    set(target ${A_PREFIX}_${name})
    add_executable(${target} ${src})
    target_link_libraries(${target} PRIVATE ${A_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
    target_compile_definitions(${target} PRIVATE VYK_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/data")
    vyk_fast_test_compile(${target})
    gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST
                         WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
                         PROPERTIES TIMEOUT 600)
  endforeach()
endfunction()

function(vyk_fuzz_target)
  cmake_parse_arguments(A "" "NAME;SOURCE;CORPUS" "LIBS" ${ARGN})
  set(target fuzz_${A_NAME})
  if(NOT VYK_FUZZ AND NOT VYK_TESTS)
    return()
  endif()
  if(VYK_FUZZ)
    add_executable(${target} ${A_SOURCE})
    target_link_options(${target} PRIVATE -fsanitize=fuzzer)
  else()
    add_executable(${target} ${A_SOURCE} ${VYK_FUZZ_DRIVER})
    add_test(NAME ${target} COMMAND ${target} ${A_CORPUS})
  endif()
  target_link_libraries(${target} PRIVATE ${A_LIBS})
endfunction()

function(vyk_benchmark)
  cmake_parse_arguments(A "" "NAME;SOURCE" "LIBS" ${ARGN})
  add_executable(${A_NAME} ${A_SOURCE})
  target_link_libraries(${A_NAME} PRIVATE ${A_LIBS} benchmark::benchmark benchmark::benchmark_main)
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
endfunction()

# vyk_qt_tests(PREFIX <prefix> MAIN <source or target> LIBS <targets...>)
#   One GoogleTest executable per tests/*_test.cpp and *_xtest.cpp of the calling folder, built
#   with moc and linked with QtTest and MAIN (which creates the application object and runs the
#   tests; a library target such as vqt_test_main is linked, a source file compiled in).
#   *_test.cpp run on the offscreen platform, each case discovered by ctest; *_xtest.cpp need a
#   display or OpenGL and run as one test under xvfb-run -a with the xcb platform.
function(vyk_qt_tests)
  cmake_parse_arguments(A "" "PREFIX;MAIN" "LIBS" ${ARGN})
  if(NOT VYK_TESTS)
    return()
  endif()
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp
       ${CMAKE_CURRENT_SOURCE_DIR}/*_xtest.cpp)
  foreach(src ${tests})
    get_filename_component(name ${src} NAME_WE)
    set(target ${A_PREFIX}_${name})
    if(TARGET ${A_MAIN})
      add_executable(${target} ${src})
      target_link_libraries(${target} PRIVATE ${A_MAIN})
    else()
      add_executable(${target} ${src} ${A_MAIN})
    endif()
    set_target_properties(${target} PROPERTIES AUTOMOC ON AUTOUIC ON)
    target_link_libraries(${target} PRIVATE ${A_LIBS} Qt6::Test GTest::gtest GTest::gmock)
    target_compile_definitions(${target} PRIVATE VYK_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/data"
                               VYK_APP_DIR="${VYK_APP_DIR}")
    vyk_fast_test_compile(${target})
    if(name MATCHES "_xtest$")
      # The X keyboard library reads its strings past their terminator inside its own buffers,
      # which the strict string checks of the sanitizer run would report as an overflow.
      set(_vyk_x_asan "ASAN_OPTIONS=detect_leaks=1:abort_on_error=1")
      # Each display test starts its own server search at a number of its own, so parallel
      # runs never race for one display.
      get_property(display_no GLOBAL PROPERTY VYK_NEXT_DISPLAY)
      if(NOT display_no)
        set(display_no 120)
      endif()
      math(EXPR next_display "${display_no} + 7")
      set_property(GLOBAL PROPERTY VYK_NEXT_DISPLAY ${next_display})
      add_test(NAME ${target} COMMAND xvfb-run -a -n ${display_no} -s "-screen 0 1600x1200x24"
               $<TARGET_FILE:${target}>)
      set_tests_properties(${target} PROPERTIES TIMEOUT 600
                           ENVIRONMENT "QT_QPA_PLATFORM=xcb;LIBGL_ALWAYS_SOFTWARE=1;${_vyk_x_asan}"
                           WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    else()
      gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST
                           WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
                           PROPERTIES TIMEOUT 600 ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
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
