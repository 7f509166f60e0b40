# Precompiled headers. Nearly every file starts with the same few standard
# headers, and every test with GoogleTest, which alone takes a second to
# parse: parsed once instead of in each file. Two shared headers serve all
# targets: standard_headers for the programs, test_headers (the same plus
# GoogleTest and GoogleMock) for the tests and the libraries they share.
#
# Only headers almost every file includes belong here: each one added is
# parsed into every file, and a file that forgets an #include of its own
# still compiles (the sanitizer build, without them, catches it).

set(SYNORAMA_STANDARD_HEADERS <algorithm> <array> <cstddef> <cstdint> <cstring> <string> <string_view> <vector>)

# An owner of a precompiled header needs a source of its own to build it with.
set(pch_source ${CMAKE_BINARY_DIR}/precompiled_headers.cpp)
file(CONFIGURE OUTPUT ${pch_source} CONTENT "// Builds the precompiled headers.\n")

if(SYNORAMA_PCH)
  add_library(standard_headers OBJECT ${pch_source})
  target_precompile_headers(standard_headers PRIVATE ${SYNORAMA_STANDARD_HEADERS})
  # GCC before 13 drops a header's "#pragma GCC diagnostic" from its
  # precompiled form, and with it the warnings libstdc++ turns off around
  # its own char_traits copies: std::string(a) + "b" then warns of bounds it
  # keeps. Those three stay off in files built on a precompiled header.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    add_compile_options(-Wno-array-bounds -Wno-stringop-overflow -Wno-stringop-overread)
  endif()
endif()

# Every target built from sources under `dir` that has no precompiled header
# yet takes standard_headers.
function(synorama_standard_headers dir)
  if(NOT SYNORAMA_PCH)
    return()
  endif()
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    get_target_property(reused ${target} PRECOMPILE_HEADERS_REUSE_FROM)
    if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|OBJECT_LIBRARY)$"
       AND NOT target MATCHES "^(standard_headers|test_headers)$" AND NOT reused)
      set_target_properties(${target} PROPERTIES PRECOMPILE_HEADERS_REUSE_FROM standard_headers)
    endif()
  endforeach()
  get_property(subdirectories DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    synorama_standard_headers(${subdirectory})
  endforeach()
endfunction()

# A test executable takes test_headers, made on first use (GoogleTest is
# found only when the tests are built).
function(synorama_test_headers target)
  if(NOT SYNORAMA_PCH)
    return()
  endif()
  if(NOT TARGET test_headers)
    add_library(test_headers OBJECT ${pch_source})
    target_precompile_headers(test_headers PRIVATE ${SYNORAMA_STANDARD_HEADERS} <gtest/gtest.h> <gmock/gmock.h>)
    target_link_libraries(test_headers PRIVATE GTest::gtest GTest::gmock)
  endif()
  set_target_properties(${target} PROPERTIES PRECOMPILE_HEADERS_REUSE_FROM test_headers)
  # GoogleTest's compile options must match those the header was made with.
  target_link_libraries(${target} PRIVATE GTest::gtest)
endfunction()
