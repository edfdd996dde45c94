# One interface target carries every compile setting of our own code.
add_library(sms_settings INTERFACE)
target_compile_options(sms_settings INTERFACE -Wall -Wextra -Werror -Wno-missing-field-initializers)
# GCC 12 at -O2/-O3 reports overlapping copies inside std::string's own concatenation and
# assignment (-Wrestrict) where there are none; later GCC versions fixed the false report.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(sms_settings INTERFACE -Wno-restrict)
endif()
target_include_directories(sms_settings INTERFACE ${PROJECT_SOURCE_DIR}/src)
target_compile_definitions(sms_settings INTERFACE SMS_PLATFORM_HOST="${PLATFORM_HOST}")
target_link_libraries(sms_settings INTERFACE Threads::Threads)
if(SMS_SANITIZE)
  target_compile_options(sms_settings INTERFACE -fsanitize=address,undefined
                         -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(sms_settings INTERFACE -fsanitize=address,undefined)
endif()
if(SMS_TSAN)
  if(SMS_SANITIZE)
    message(FATAL_ERROR "SMS_TSAN and SMS_SANITIZE exclude each other: pick one per build folder")
  endif()
  target_compile_options(sms_settings INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(sms_settings INTERFACE -fsanitize=thread)
endif()

# sms_add_test(NAME name SOURCES a.cpp ... [LIBS lib ...] [GUI] [TIMEOUT seconds])
# Registers one test executable with ctest. GUI tests run on Qt's offscreen platform.
function(sms_add_test)
  cmake_parse_arguments(T "GUI" "NAME;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(T_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "sms_add_test: unknown arguments ${T_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT T_NAME OR NOT T_SOURCES)
    message(FATAL_ERROR "sms_add_test: NAME and SOURCES are required")
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE sms_settings ${T_LIBS} GTest::gtest GTest::gmock
                        GTest::gtest_main)
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  set(env "SMS_SOURCE_DIR=${PROJECT_SOURCE_DIR}" "SMS_BINARY_DIR=${PROJECT_BINARY_DIR}"
      "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0"
      "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
  if(T_GUI)
    list(APPEND env "QT_QPA_PLATFORM=offscreen")
  endif()
  set_tests_properties(${T_NAME} PROPERTIES TIMEOUT ${T_TIMEOUT} ENVIRONMENT "${env}")
endfunction()

# sms_add_bench(NAME name SOURCES a.cpp ... [LIBS lib ...])
function(sms_add_bench)
  cmake_parse_arguments(B "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${B_NAME} ${B_SOURCES})
  target_link_libraries(${B_NAME} PRIVATE sms_settings ${B_LIBS} benchmark::benchmark)
  # The benchmarks' shared measures, as "support/...".
  target_include_directories(${B_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/bench)
endfunction()
# Fuzz builds instrument all of our code for coverage, so the fuzzer is guided through the
# parsers inside the libraries, not only through the fuzz targets' own files.
if(SMS_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "SMS_FUZZ needs clang (libFuzzer); configure with CXX=clang++-14")
  endif()
  target_compile_options(sms_settings INTERFACE -fsanitize=fuzzer-no-link)
endif()
