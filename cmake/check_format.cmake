# SPDX-License-Identifier: GPL-3.0-or-later
# Fails when a C++ file of the tree is not as clang-format writes it.
# Usage: cmake -DCLANG_FORMAT=<program> -DROOT=<source dir> -P check_format.cmake
set(files)
foreach(dir src tests tools bench fuzz packaging)
  file(GLOB_RECURSE found "${ROOT}/${dir}/*.cpp" "${ROOT}/${dir}/*.h")
  list(APPEND files ${found})
endforeach()
execute_process(COMMAND "${CLANG_FORMAT}" --dry-run --Werror ${files}
                RESULT_VARIABLE result ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "Not formatted (run clang-format -i on these):\n${errors}")
endif()
