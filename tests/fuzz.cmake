# Short libFuzzer runs of the profile module, the hand-over message reader and
# the playlist file reader as the CTest tests ini_fuzz_short,
# handover_fuzz_short and list_fuzz_short (label "fuzz"). They need clang and
# its libFuzzer runtime (Debian: clang, libclang-rt-14-dev). A clang build of
# the project builds the fuzzers directly; a build with another compiler hands
# tests/fuzz to clang as an external project, so the short runs are part of
# every build's tests.
set(VEKO_FUZZ_SOURCE ${CMAKE_CURRENT_LIST_DIR}/fuzz)
set(VEKO_FUZZ_BINARY ${CMAKE_CURRENT_BINARY_DIR}/fuzz)

if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  set(VEKO_FUZZ_CXX ${CMAKE_CXX_COMPILER})
else()
  find_program(VEKO_FUZZ_CXX NAMES clang++ clang++-16 clang++-15 clang++-14)
endif()

# clang without its runtime cannot link a fuzzer: try a minimal one.
set(VEKO_FUZZ_PROBE_RESULT 1)
if(VEKO_FUZZ_CXX)
  set(probe ${CMAKE_CURRENT_BINARY_DIR}/fuzz_probe)
  file(WRITE ${probe}.cpp
    "extern \"C\" int LLVMFuzzerTestOneInput(const unsigned char *, unsigned long) { return 0; }\n")
  execute_process(COMMAND ${VEKO_FUZZ_CXX} -fsanitize=fuzzer,address,undefined ${probe}.cpp -o ${probe}
    RESULT_VARIABLE VEKO_FUZZ_PROBE_RESULT OUTPUT_QUIET ERROR_QUIET)
endif()
if(NOT VEKO_FUZZ_PROBE_RESULT EQUAL 0)
  message(WARNING "No clang++ with the libFuzzer runtime (Debian: clang, libclang-rt-14-dev); "
    "the tests ini_fuzz_short and handover_fuzz_short are left out.")
  return()
endif()

if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_subdirectory(${VEKO_FUZZ_SOURCE} ${VEKO_FUZZ_BINARY})
  set(VEKO_FUZZER $<TARGET_FILE:ini_fuzzer>)
  set(VEKO_HANDOVER_FUZZER $<TARGET_FILE:handover_fuzzer>)
  set(VEKO_LIST_FUZZER $<TARGET_FILE:list_fuzzer>)
else()
  include(ExternalProject)
  ExternalProject_Add(ini_fuzzer_build
    SOURCE_DIR ${VEKO_FUZZ_SOURCE}
    BINARY_DIR ${VEKO_FUZZ_BINARY}
    CMAKE_ARGS -DCMAKE_CXX_COMPILER=${VEKO_FUZZ_CXX} -DCMAKE_BUILD_TYPE=RelWithDebInfo
      -DQt6_DIR=${Qt6_DIR}
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS ${VEKO_FUZZ_BINARY}/ini_fuzzer ${VEKO_FUZZ_BINARY}/handover_fuzzer
      ${VEKO_FUZZ_BINARY}/list_fuzzer)
  set(VEKO_FUZZER ${VEKO_FUZZ_BINARY}/ini_fuzzer)
  set(VEKO_HANDOVER_FUZZER ${VEKO_FUZZ_BINARY}/handover_fuzzer)
  set(VEKO_LIST_FUZZER ${VEKO_FUZZ_BINARY}/list_fuzzer)
endif()

# New inputs go to a corpus in the build tree (kept between runs); the seeds
# in the source tree are only read. Findings land beside it.
file(MAKE_DIRECTORY ${VEKO_FUZZ_BINARY}/corpus)
add_test(NAME ini_fuzz_short
  COMMAND ${VEKO_FUZZER} -max_total_time=30 -timeout=20 -rss_limit_mb=2048 -print_final_stats=1
    -artifact_prefix=${VEKO_FUZZ_BINARY}/finding- ${VEKO_FUZZ_BINARY}/corpus ${VEKO_FUZZ_SOURCE}/seeds
  WORKING_DIRECTORY ${VEKO_FUZZ_BINARY})
set_tests_properties(ini_fuzz_short PROPERTIES LABELS fuzz TIMEOUT 300)

file(MAKE_DIRECTORY ${VEKO_FUZZ_BINARY}/handover-corpus)
add_test(NAME handover_fuzz_short
  COMMAND ${VEKO_HANDOVER_FUZZER} -max_total_time=30 -timeout=20 -rss_limit_mb=2048 -print_final_stats=1
    -artifact_prefix=${VEKO_FUZZ_BINARY}/handover-finding- ${VEKO_FUZZ_BINARY}/handover-corpus
    ${VEKO_FUZZ_SOURCE}/handover-seeds
  WORKING_DIRECTORY ${VEKO_FUZZ_BINARY})
set_tests_properties(handover_fuzz_short PROPERTIES LABELS fuzz TIMEOUT 300)

# The playlist file reader the same way: 30 s, a corpus of its own.
file(MAKE_DIRECTORY ${VEKO_FUZZ_BINARY}/list-corpus)
add_test(NAME list_fuzz_short
  COMMAND ${VEKO_LIST_FUZZER} -max_total_time=30 -timeout=20 -rss_limit_mb=2048 -max_len=65536
    -print_final_stats=1 -artifact_prefix=${VEKO_FUZZ_BINARY}/list-finding- ${VEKO_FUZZ_BINARY}/list-corpus
    ${VEKO_FUZZ_SOURCE}/list-seeds
  WORKING_DIRECTORY ${VEKO_FUZZ_BINARY})
set_tests_properties(list_fuzz_short PROPERTIES LABELS fuzz TIMEOUT 300)
