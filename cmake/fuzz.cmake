# The fuzzers (the codec, the key decoder, the configuration-file load,
# k55tool's command line and the JSON writer): libFuzzer with
# AddressSanitizer and UndefinedBehaviorSanitizer, built by clang++ beside the
# main (g++) build. They already run under the sanitizers, so the sanitizer
# build leaves them out and their tests carry the nosan label. Without a
# clang++ that links libFuzzer they are skipped, and the rest of the build is
# unchanged.
if(NOT K55_TESTS OR K55_SANITIZE)
  return()
endif()

find_program(K55_CLANGXX NAMES clang++)
if(NOT K55_CLANGXX)
  message(STATUS "clang++ not found (Debian package clang): the fuzzers are not built or run")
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
  message(STATUS "clang++ cannot link libFuzzer (Debian package libclang-rt-dev): the fuzzers are not built or run")
  return()
endif()

set(K55_FUZZ_DIR ${CMAKE_BINARY_DIR}/fuzz)
file(MAKE_DIRECTORY ${K55_FUZZ_DIR})
set(K55_FUZZ_INCLUDES -I${CMAKE_SOURCE_DIR}/src)
foreach(dir ${CURSES_INCLUDE_DIRS} ${LIBFTDI_INCLUDE_DIRS})
  list(APPEND K55_FUZZ_INCLUDES -I${dir})
endforeach()

# The core's and k55tool's sources, one object each, into an archive, so
# that each fuzzer links only what it reaches.
file(GLOB K55_FUZZ_TOOL_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/tool/*.cpp)
list(FILTER K55_FUZZ_TOOL_SOURCES EXCLUDE REGEX ".*/src/tool/main\\.cpp$")
# Each fuzzer: its name, and the file of its LLVMFuzzerTestOneInput.
set(K55_FUZZERS codec key_decoder configfile tool_args json)
set(K55_FUZZ_MAINS)
foreach(fuzzer ${K55_FUZZERS})
  list(APPEND K55_FUZZ_MAINS ${CMAKE_SOURCE_DIR}/tests/fuzz/${fuzzer}_fuzz.cpp)
endforeach()

set(K55_FUZZ_OBJECTS)
foreach(source ${K55_CORE_SOURCES} ${K55_FUZZ_TOOL_SOURCES} ${K55_FUZZ_MAINS})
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
  if(NOT source IN_LIST K55_FUZZ_MAINS)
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
# One target builds the archive, so that the fuzzers built in parallel never
# build it twice at once.
add_custom_target(fuzz_core DEPENDS ${K55_FUZZ_ARCHIVE})

# How long each fuzzer runs in the tests; `make fuzz FUZZ_SECONDS=N` runs
# them longer. A finding is left as fuzz/crash-* for replaying. The corpus
# in the repository is read, and what a run finds goes to a folder of the
# build.
set(K55_FUZZ_TEST_SECONDS 15 CACHE STRING "Seconds each fuzzer runs in the tests")
set(K55_FUZZ_BINARIES)
foreach(fuzzer ${K55_FUZZERS})
  set(main_object ${K55_FUZZ_DIR}/tests_fuzz_${fuzzer}_fuzz.cpp.o)
  set(binary ${K55_FUZZ_DIR}/fuzz_${fuzzer})
  add_custom_command(
    OUTPUT ${binary}
    COMMAND ${K55_CLANGXX} -fsanitize=fuzzer,address,undefined ${main_object}
            ${K55_FUZZ_ARCHIVE} ${LIBFTDI_LINK_LIBRARIES} -o ${binary}
    DEPENDS ${main_object} ${K55_FUZZ_ARCHIVE}
    COMMENT "Fuzz build: fuzz_${fuzzer}"
    VERBATIM)
  add_custom_target(fuzz_${fuzzer} ALL DEPENDS ${binary})
  add_dependencies(fuzz_${fuzzer} fuzz_core)
  list(APPEND K55_FUZZ_BINARIES ${binary})
  set(found ${K55_FUZZ_DIR}/corpus-${fuzzer})
  file(MAKE_DIRECTORY ${found})
  add_test(NAME fuzz.${fuzzer}
           COMMAND ${binary} -max_total_time=${K55_FUZZ_TEST_SECONDS} -timeout=10 -max_len=512
                   -artifact_prefix=${K55_FUZZ_DIR}/${fuzzer}- -print_final_stats=1 ${found}
                   ${CMAKE_SOURCE_DIR}/tests/fuzz/corpus/${fuzzer}
           WORKING_DIRECTORY ${K55_FUZZ_DIR})
  set_tests_properties(fuzz.${fuzzer} PROPERTIES LABELS "nosan;fuzz" TIMEOUT 120)
endforeach()
