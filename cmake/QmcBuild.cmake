# Shared build settings: compiler cache, warnings, precompiled Qt headers, test helpers.

find_program(QMC_CCACHE ccache)
if(QMC_CCACHE)
  # Sloppiness lets ccache serve translation units that use precompiled headers; the base
  # directory and NOHASHDIR let a second checkout of the tree reuse the first one's objects.
  set(CMAKE_C_COMPILER_LAUNCHER
      ${CMAKE_COMMAND} -E env CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
      CCACHE_BASEDIR=${CMAKE_SOURCE_DIR} CCACHE_NOHASHDIR=1
      ${QMC_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_C_COMPILER_LAUNCHER})
endif()

# Warnings for our own targets; third-party headers come in as system includes.
function(qmc_warnings target)
  if(MSVC)
    target_compile_options(${target} PRIVATE /W4 /permissive-)
  else()
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
  endif()
endfunction()

# Precompiles the Qt headers almost every app translation unit includes.
function(qmc_qt_pch target)
  target_precompile_headers(${target} PRIVATE
    <QtCore/QtCore> <QtGui/QtGui> <QtWidgets/QtWidgets> <QtNetwork/QtNetwork>)
endfunction()

# Shared libraries loaded at start-up: calls inside the library bind to the library's own
# functions when it is linked, not through symbol lookups when it is loaded (its exported
# functions keep their addresses; data is left to the dynamic linker as before).
function(qmc_fast_loading target)
  if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang" AND NOT APPLE AND NOT WIN32)
    target_link_options(${target} PRIVATE -Wl,-Bsymbolic-functions -Wl,-O1)
  endif()
endfunction()

# One QtTest executable per file, run by CTest under the offscreen platform.
#   qmc_add_qt_test(SOURCE tst_foo.cpp LIBS lib1 lib2 [TIMEOUT 120] [ENV A=1 B=2])
function(qmc_add_qt_test)
  cmake_parse_arguments(T "" "SOURCE;TIMEOUT;NAME" "LIBS;ENV;EXTRA_SOURCES" ${ARGN})
  if(NOT T_NAME)
    get_filename_component(T_NAME ${T_SOURCE} NAME_WE)
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  add_executable(${T_NAME} ${T_SOURCE} ${T_EXTRA_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE Qt6::Test ${T_LIBS})
  qmc_warnings(${T_NAME})
  set_target_properties(${T_NAME} PROPERTIES AUTOMOC ON RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  set_tests_properties(${T_NAME} PROPERTIES TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QMC_SERVER_BIN=$<TARGET_FILE_DIR:${T_NAME}>/../bin/qmc_server;${T_ENV}")
endfunction()
