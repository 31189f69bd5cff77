# SPDX-License-Identifier: GPL-3.0-or-later
# systemd-analyze verify on the shipped unit. The unit starts /usr/bin/vantoview, which systemd
# checks for; a copy that starts the program just built is verified instead, otherwise the same.
# Any word from systemd-analyze (an unknown key, a bad value) fails the test. Exits 77 (skipped)
# where systemd-analyze is not installed.
# -DUNIT=<shipped unit> -DPROGRAM=<built program> -DWORK=<folder for the copy>
find_program(SYSTEMD_ANALYZE systemd-analyze)
if(NOT SYSTEMD_ANALYZE)
  message("SKIPPED: systemd-analyze is not installed")
  cmake_language(EXIT 77)
endif()
file(READ ${UNIT} text)
string(FIND "${text}" "ExecStart=/usr/bin/vantoview " at)
if(at LESS 0)
  message(FATAL_ERROR "${UNIT} does not start /usr/bin/vantoview")
endif()
string(REPLACE "ExecStart=/usr/bin/vantoview " "ExecStart=${PROGRAM} " text "${text}")
get_filename_component(name ${UNIT} NAME)
file(MAKE_DIRECTORY ${WORK})
file(WRITE ${WORK}/${name} "${text}")
execute_process(COMMAND ${SYSTEMD_ANALYZE} verify ${WORK}/${name}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0 OR NOT out STREQUAL "")
  message(FATAL_ERROR "systemd-analyze verify ${name} (exit ${rc}):\n${out}")
endif()
