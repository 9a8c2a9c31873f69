# Tests and benchmarks are laid out the same way in every directory: each
# tests/test_*.cpp is a test executable of its own (so it builds alone), each
# benchmarks/bench_*.cpp a benchmark.

# qvl_add_tests(PREFIX LIBRARIES lib... [DEPENDS program...])
# DEPENDS names the programs that the end-to-end tests run.
function(qvl_add_tests prefix)
  cmake_parse_arguments(ARG "" "" "LIBRARIES;DEPENDS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_*.cpp)
  foreach(source ${sources})
    get_filename_component(name ${source} NAME_WE)
    set(target ${prefix}_${name})
    add_executable(${target} ${source})
    target_link_libraries(${target} PRIVATE ${ARG_LIBRARIES} GTest::gtest_main)
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    target_compile_definitions(${target} PRIVATE QVL_BIN_DIR="${CMAKE_BINARY_DIR}/bin"
                               QVL_TEST_PROGRAM_DIR="${CMAKE_BINARY_DIR}/tests")
    if(ARG_DEPENDS)
      add_dependencies(${target} ${ARG_DEPENDS})
    endif()
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 30)
  endforeach()
endfunction()

# qvl_add_benchmarks(PREFIX LIBRARIES lib...)
function(qvl_add_benchmarks prefix)
  cmake_parse_arguments(ARG "" "" "LIBRARIES" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/benchmarks/bench_*.cpp)
  foreach(source ${sources})
    get_filename_component(name ${source} NAME_WE)
    set(target ${prefix}_${name})
    add_executable(${target} ${source})
    target_link_libraries(${target} PRIVATE ${ARG_LIBRARIES} benchmark::benchmark_main)
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/benchmarks)
  endforeach()
endfunction()
