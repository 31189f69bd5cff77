# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the build into PREFIX, as a package would, and checks that everything a desktop looks
# for is there: the program, its catalogs, the menu entry, the icons at their sizes, the metadata.
foreach(var BUILD_DIR PREFIX DATADIR BINDIR LOCALEDIR MANDIR APP_ID)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "${var} not given")
  endif()
endforeach()

# A clean tree, so that nothing left by an earlier run hides a file that is no longer installed.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                OUTPUT_QUIET RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${rc}")
endif()

set(icons ${PREFIX}/${DATADIR}/icons/hicolor)
set(expected
  ${PREFIX}/${BINDIR}/vantoview
  ${PREFIX}/${LOCALEDIR}/ru/LC_MESSAGES/Vantoview.mo
  ${PREFIX}/${DATADIR}/applications/${APP_ID}.desktop
  ${PREFIX}/${DATADIR}/metainfo/${APP_ID}.metainfo.xml
  ${icons}/scalable/apps/${APP_ID}.svg
  ${icons}/48x48/apps/${APP_ID}.png
  ${icons}/128x128/apps/${APP_ID}.png
  ${PREFIX}/${MANDIR}/man1/vantoview.1.gz
  ${PREFIX}/${DATADIR}/doc/vantoview/copyright
  ${PREFIX}/${DATADIR}/doc/vantoview/changelog.gz)
set(missing)
foreach(path ${expected})
  if(NOT EXISTS ${path})
    list(APPEND missing ${path})
  endif()
endforeach()
if(missing)
  list(JOIN missing "\n  " text)
  message(FATAL_ERROR "not installed:\n  ${text}")
endif()

# A theme directory promises its size: the PNG header must say the same.
foreach(size 48 128)
  set(png ${icons}/${size}x${size}/apps/${APP_ID}.png)
  file(READ ${png} signature LIMIT 8 HEX)
  file(READ ${png} dims OFFSET 16 LIMIT 8 HEX)
  math(EXPR expect "${size}" OUTPUT_FORMAT HEXADECIMAL)
  string(SUBSTRING "${expect}" 2 -1 expect)
  string(LENGTH "${expect}" len)
  while(len LESS 8)
    string(PREPEND expect 0)
    string(LENGTH "${expect}" len)
  endwhile()
  if(NOT signature STREQUAL "89504e470d0a1a0a" OR NOT dims STREQUAL "${expect}${expect}")
    message(FATAL_ERROR "${png}: not a ${size}x${size} PNG (header ${signature}, size ${dims})")
  endif()
endforeach()
