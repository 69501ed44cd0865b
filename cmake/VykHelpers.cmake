# Helpers shared by every folder's CMakeLists.txt.
#
# vyk_library(NAME <target> [DEPS <targets...>])
#   A static library of every .cpp in the calling folder (tests/ and fuzz/ excluded).
# vyk_tests(LIBS <targets...>)
#   One GoogleTest executable per tests/*_test.cpp of the calling folder, each discovered by ctest.
# vyk_fuzz_target(NAME <name> SOURCE <file> CORPUS <dir> LIBS <targets...>)
#   With VYK_FUZZ a libFuzzer executable; otherwise a test that runs the target over every file
#   of its seed corpus.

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
  if(VYK_FUZZ)
    add_executable(${target} ${A_SOURCE})
    target_link_options(${target} PRIVATE -fsanitize=fuzzer)
  else()
    add_executable(${target} ${A_SOURCE} ${VYK_FUZZ_DRIVER})
    if(VYK_TESTS)
      add_test(NAME ${target} COMMAND ${target} ${A_CORPUS})
    endif()
  endif()
  target_link_libraries(${target} PRIVATE ${A_LIBS})
endfunction()

function(vyk_benchmark)
  cmake_parse_arguments(A "" "NAME;SOURCE" "LIBS" ${ARGN})
  add_executable(${A_NAME} ${A_SOURCE})
  target_link_libraries(${A_NAME} PRIVATE ${A_LIBS} benchmark::benchmark benchmark::benchmark_main)
endfunction()
