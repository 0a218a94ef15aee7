# The optional parts of the build: the tests need GoogleTest (and libvterm
# for the end-to-end tests), the benchmarks Google Benchmark, the fuzz
# targets clang with libFuzzer. Each part is built when what it needs is
# found and its option is on; the parts left out are named in one message at
# the end of configuring, with the Debian packages that bring them. Sets
# QUIRE_WITH_TESTS, QUIRE_WITH_E2E, QUIRE_WITH_BENCHMARKS and QUIRE_WITH_FUZZ.
set(quire_skipped)

set(QUIRE_WITH_TESTS OFF)
set(QUIRE_WITH_E2E OFF)
if(QUIRE_TESTS)
  find_package(GTest QUIET)
  if(GTest_FOUND)
    set(QUIRE_WITH_TESTS ON)
    pkg_check_modules(VTERM QUIET IMPORTED_TARGET vterm)
    if(VTERM_FOUND)
      set(QUIRE_WITH_E2E ON)
    else()
      list(APPEND quire_skipped "the end-to-end tests and the presenter's tests (libvterm not found: Debian package libvterm-dev)")
    endif()
  else()
    list(APPEND quire_skipped "the tests (GoogleTest not found: Debian package libgtest-dev, and libvterm-dev for the end-to-end tests)")
  endif()
endif()

set(QUIRE_WITH_BENCHMARKS OFF)
if(QUIRE_BENCHMARKS)
  find_package(benchmark QUIET)
  if(benchmark_FOUND)
    set(QUIRE_WITH_BENCHMARKS ON)
  else()
    list(APPEND quire_skipped "the benchmarks (Google Benchmark not found: Debian package libbenchmark-dev)")
  endif()
endif()

set(QUIRE_WITH_FUZZ OFF)
if(QUIRE_FUZZ)
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    include(CheckCXXSourceCompiles)
    set(CMAKE_REQUIRED_FLAGS -fsanitize=fuzzer)
    set(CMAKE_REQUIRED_LINK_OPTIONS -fsanitize=fuzzer)
    check_cxx_source_compiles(
      "extern \"C\" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }"
      QUIRE_HAVE_LIBFUZZER)
    unset(CMAKE_REQUIRED_FLAGS)
    unset(CMAKE_REQUIRED_LINK_OPTIONS)
    if(QUIRE_HAVE_LIBFUZZER)
      set(QUIRE_WITH_FUZZ ON)
    else()
      list(APPEND quire_skipped "the fuzz targets (clang's libFuzzer not found: Debian package libclang-rt-dev)")
    endif()
  else()
    list(APPEND quire_skipped "the fuzz targets (they need clang++ with libFuzzer, -DCMAKE_CXX_COMPILER=clang++: Debian packages clang libclang-rt-dev)")
  endif()
endif()

if(quire_skipped)
  list(JOIN quire_skipped "\n   " quire_skipped_text)
  message(NOTICE "quire: building without\n   ${quire_skipped_text}\n"
                 "   (turn a part off on purpose with -DQUIRE_TESTS=OFF, -DQUIRE_BENCHMARKS=OFF or -DQUIRE_FUZZ=OFF)")
endif()
