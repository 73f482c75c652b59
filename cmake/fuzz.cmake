# The codec fuzzer: libFuzzer with AddressSanitizer and
# UndefinedBehaviorSanitizer, built by clang++ beside the main (g++) build.
# It already runs under the sanitizers, so the sanitizer build leaves it out
# and its test carries the nosan label. Without a clang++ that links libFuzzer
# it is skipped, and the rest of the build is unchanged.
if(NOT K55_TESTS OR K55_SANITIZE)
  return()
endif()

find_program(K55_CLANGXX NAMES clang++)
if(NOT K55_CLANGXX)
  message(STATUS "clang++ not found (Debian package clang): the codec fuzzer is not built or run")
  return()
endif()

set(K55_FUZZ_FLAGS -std=c++20 -g -O1 -Wall -Wextra -fno-omit-frame-pointer
    -fno-sanitize-recover=all -DK55_VERSION="${PROJECT_VERSION}")

if(NOT DEFINED K55_FUZZ_WORKS)
  set(probe ${CMAKE_BINARY_DIR}/CMakeFiles/k55_fuzz_probe)
  file(WRITE ${probe}.cpp
       "#include <cstddef>\n#include <cstdint>\n"
       "extern \"C\" int LLVMFuzzerTestOneInput(const uint8_t*, size_t) { return 0; }\n")
  execute_process(COMMAND ${K55_CLANGXX} -fsanitize=fuzzer,address,undefined ${probe}.cpp -o ${probe}
                  RESULT_VARIABLE probe_result OUTPUT_QUIET ERROR_QUIET)
  if(probe_result EQUAL 0)
    set(K55_FUZZ_WORKS ON CACHE INTERNAL "clang++ links libFuzzer")
  else()
    set(K55_FUZZ_WORKS OFF CACHE INTERNAL "clang++ links libFuzzer")
  endif()
endif()
if(NOT K55_FUZZ_WORKS)
  message(STATUS "clang++ cannot link libFuzzer (Debian package libclang-rt-dev): the codec fuzzer is not built or run")
  return()
endif()

set(K55_FUZZ_DIR ${CMAKE_BINARY_DIR}/fuzz)
file(MAKE_DIRECTORY ${K55_FUZZ_DIR})
set(K55_FUZZ_INCLUDES -I${CMAKE_SOURCE_DIR}/src)
foreach(dir ${CURSES_INCLUDE_DIRS})
  list(APPEND K55_FUZZ_INCLUDES -I${dir})
endforeach()

# The core's sources, one object each, into an archive, so that the
# fuzzer links only what the codec reaches.
set(K55_FUZZ_OBJECTS)
set(K55_FUZZ_MAIN ${CMAKE_SOURCE_DIR}/tests/fuzz/codec_fuzz.cpp)
foreach(source ${K55_CORE_SOURCES} ${K55_FUZZ_MAIN})
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${source})
  string(REPLACE "/" "_" name ${rel})
  set(object ${K55_FUZZ_DIR}/${name}.o)
  add_custom_command(
    OUTPUT ${object}
    COMMAND ${K55_CLANGXX} ${K55_FUZZ_FLAGS} -fsanitize=fuzzer-no-link,address,undefined
            ${K55_FUZZ_INCLUDES} -MD -MF ${object}.d -c ${source} -o ${object}
    DEPENDS ${source}
    DEPFILE ${object}.d
    COMMENT "Fuzz build: ${rel}"
    VERBATIM)
  if(source STREQUAL K55_FUZZ_MAIN)
    set(K55_FUZZ_MAIN_OBJECT ${object})
  else()
    list(APPEND K55_FUZZ_OBJECTS ${object})
  endif()
endforeach()

set(K55_FUZZ_ARCHIVE ${K55_FUZZ_DIR}/libk55core_fuzz.a)
add_custom_command(
  OUTPUT ${K55_FUZZ_ARCHIVE}
  COMMAND ${CMAKE_COMMAND} -E rm -f ${K55_FUZZ_ARCHIVE}
  COMMAND ${CMAKE_AR} qcs ${K55_FUZZ_ARCHIVE} ${K55_FUZZ_OBJECTS}
  DEPENDS ${K55_FUZZ_OBJECTS}
  COMMENT "Fuzz build: core archive"
  VERBATIM)

set(K55_FUZZ_BINARY ${K55_FUZZ_DIR}/fuzz_codec)
add_custom_command(
  OUTPUT ${K55_FUZZ_BINARY}
  COMMAND ${K55_CLANGXX} -fsanitize=fuzzer,address,undefined ${K55_FUZZ_MAIN_OBJECT}
          ${K55_FUZZ_ARCHIVE} ${CURSES_LIBRARIES} -o ${K55_FUZZ_BINARY}
  DEPENDS ${K55_FUZZ_MAIN_OBJECT} ${K55_FUZZ_ARCHIVE}
  COMMENT "Fuzz build: fuzz_codec"
  VERBATIM)
add_custom_target(fuzz_codec ALL DEPENDS ${K55_FUZZ_BINARY})

# A bounded run; a finding is left as fuzz/crash-* for replaying.
add_test(NAME fuzz.codec
         COMMAND ${K55_FUZZ_BINARY} -max_total_time=30 -timeout=10 -max_len=244
                 -artifact_prefix=${K55_FUZZ_DIR}/ -print_final_stats=1
         WORKING_DIRECTORY ${K55_FUZZ_DIR})
set_tests_properties(fuzz.codec PROPERTIES LABELS nosan TIMEOUT 120)
