# Shared compile settings and the two helpers every folder uses: tl_library and tl_test.

add_library(tl_options INTERFACE)
target_compile_options(tl_options INTERFACE -Wall -Wextra -Wpedantic -Wno-unused-parameter)
if(TL_SANITIZE)
  target_compile_options(tl_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
                                              -fno-sanitize-recover=undefined)
  target_link_options(tl_options INTERFACE -fsanitize=address,undefined)
endif()

# tl_gl_program(TARGET)
# A program that may draw through the GL driver (the game, the character tool): under the sanitizers
# it carries the leak checker's defaults for the driver's threads.
function(tl_gl_program target)
  if(TL_SANITIZE)
    target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/engine/render/sanitizer_defaults.cpp)
  endif()
endfunction()

# tl_library(NAME [COMPONENTS] SOURCES a.cpp b.cpp DEPS x y)
# A static library whose headers are included by their path from the source root ("engine/core/...").
# COMPONENTS marks a library that registers prefab component types: it is linked whole, since a type
# that only documents name would otherwise be dropped by the linker with its registration.
function(tl_library name)
  cmake_parse_arguments(ARG "COMPONENTS" "" "SOURCES;DEPS" ${ARGN})
  # A library whose sources are still being written is left out rather than breaking the configure.
  foreach(src IN LISTS ARG_SOURCES)
    if(NOT IS_ABSOLUTE ${src})
      set(src ${CMAKE_CURRENT_SOURCE_DIR}/${src})
    endif()
    if(NOT EXISTS ${src})
      message(WARNING "${name}: ${src} does not exist yet; the library is skipped")
      return()
    endif()
  endforeach()
  if(ARG_COMPONENTS)
    add_library(${name}_objects STATIC ${ARG_SOURCES})
    target_include_directories(${name}_objects PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name}_objects PUBLIC tl_options ${ARG_DEPS})
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${name}_objects>")
  else()
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC tl_options ${ARG_DEPS})
  endif()
endfunction()

# tl_test(NAME SOURCES a_test.cpp DEPS lib)
# One GoogleTest program, registered with CTest test by test. Tests run from the build folder with
# TL_SOURCE_DIR pointing at the source root, headless video and audio.
function(tl_test name)
  if(NOT TL_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  # A test program whose sources are still being written is left out rather than breaking the build.
  foreach(src IN LISTS ARG_SOURCES)
    if(NOT IS_ABSOLUTE ${src})
      set(src ${CMAKE_CURRENT_SOURCE_DIR}/${src})
    endif()
    if(NOT EXISTS ${src})
      message(WARNING "${name}: ${src} does not exist yet; the test program is skipped")
      return()
    endif()
  endforeach()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE tl_options ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE TL_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                                             TL_BINARY_DIR="${PROJECT_BINARY_DIR}")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy;TL_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()
