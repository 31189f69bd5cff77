# SPDX-License-Identifier: GPL-3.0-or-later
# Extracts the translatable texts of the program's sources into a PO template.
#   cmake -DSOURCE_DIR=<repo> -DARGS_FILE=<xgettext options, one a line> -DOUTPUT=<pot> -P extract_pot.cmake
foreach(var SOURCE_DIR ARGS_FILE OUTPUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()
find_program(XGETTEXT xgettext REQUIRED)
file(STRINGS ${ARGS_FILE} args)
file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/src/*.cpp ${SOURCE_DIR}/src/*.h)
list(SORT sources)
string(REPLACE ";" "\n" listing "${sources}")
file(WRITE ${OUTPUT}.files "${listing}\n")
execute_process(COMMAND ${XGETTEXT} ${args} -f ${OUTPUT}.files -o ${OUTPUT}
                WORKING_DIRECTORY ${SOURCE_DIR} RESULT_VARIABLE rc)
file(REMOVE ${OUTPUT}.files)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "xgettext failed: ${rc}")
endif()
