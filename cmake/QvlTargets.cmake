# Tests and benchmarks are laid out the same way in every directory: each
# tests/test_*.cpp is a test executable of its own (so it builds alone), each
# benchmarks/bench_*.cpp a benchmark.

# qvl_add_tests(PREFIX LIBRARIES lib... [DEPENDS program...] [PROPERTIES name value...])
# DEPENDS names the programs that the end-to-end tests run; PROPERTIES are
# set on every test found (a fixture they need, say).
function(qvl_add_tests prefix)
  if(QVL_WEB)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "LIBRARIES;DEPENDS;PROPERTIES" ${ARGN})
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
    if(ARG_PROPERTIES)
      gtest_discover_tests(${target} DISCOVERY_TIMEOUT 30 PROPERTIES ${ARG_PROPERTIES})
    else()
      gtest_discover_tests(${target} DISCOVERY_TIMEOUT 30)
    endif()
  endforeach()
endfunction()

# qvl_add_benchmarks(PREFIX LIBRARIES lib...)
function(qvl_add_benchmarks prefix)
  if(QVL_WEB)
    return()
  endif()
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

# qvl_picture_library(TARGET OUTPUT path.QPL [PALETTE p] PICTURES entry...)
# Builds a picture library from artwork kept in the repository. An entry is
# NAME=FILE[@X,Y][:nibble][:palette=P], FILE relative to the calling
# directory: an SVG is rendered with rsvg-convert at its own size (draw an
# opaque background: nothing is blended), a PNG is taken as it is; qpltool
# then maps true colours to the nearest of palette P (PALETTE for all
# entries, default standard) and encodes them for mode 12.
function(qvl_picture_library target)
  # The page takes its pictures from the native build's package.
  if(QVL_WEB)
    return()
  endif()
  cmake_parse_arguments(ARG "" "OUTPUT;PALETTE" "PICTURES" ${ARGN})
  if(NOT ARG_PALETTE)
    set(ARG_PALETTE standard)
  endif()
  find_program(QVL_RSVG_CONVERT rsvg-convert REQUIRED)
  set(entries)
  set(depends)
  foreach(entry ${ARG_PICTURES})
    if(NOT entry MATCHES "^([A-Za-z0-9]+)=([^@:]+)(.*)$")
      message(FATAL_ERROR "${target}: ${entry} is not NAME=FILE[@X,Y][:nibble][:palette=P]")
    endif()
    set(name ${CMAKE_MATCH_1})
    set(source ${CMAKE_CURRENT_SOURCE_DIR}/${CMAKE_MATCH_2})
    set(rest "${CMAKE_MATCH_3}")
    if(source MATCHES "\\.svg$")
      set(image ${CMAKE_CURRENT_BINARY_DIR}/${target}_art/${name}.png)
      add_custom_command(
        OUTPUT ${image}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/${target}_art
        COMMAND ${QVL_RSVG_CONVERT} -o ${image} ${source}
        DEPENDS ${source}
        COMMENT "Rendering ${name} for ${target}")
    else()
      set(image ${source})
    endif()
    list(APPEND entries "${name}=${image}${rest}")
    list(APPEND depends ${image})
  endforeach()
  add_custom_command(
    OUTPUT ${ARG_OUTPUT}
    COMMAND qpltool build ${ARG_OUTPUT} ${entries} --palette ${ARG_PALETTE}
    DEPENDS qpltool ${depends}
    COMMENT "Building ${ARG_OUTPUT}")
  add_custom_target(${target} ALL DEPENDS ${ARG_OUTPUT})
endfunction()
