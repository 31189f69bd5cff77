# SPDX-License-Identifier: GPL-3.0-or-later
# The project's version must be the newest release in the AppStream metadata and the newest
# entry of the Debian changelog.
file(READ ${METAINFO} metainfo)
string(REGEX MATCH "<release version=\"([^\"]+)\"" _ "${metainfo}")
if(NOT CMAKE_MATCH_1 STREQUAL VERSION)
  message(FATAL_ERROR "${METAINFO}: newest release is '${CMAKE_MATCH_1}', the project is ${VERSION}")
endif()
file(STRINGS ${CHANGELOG} first LIMIT_COUNT 1)
string(REGEX MATCH "^vantoview \\(([^)]+)\\)" _ "${first}")
if(NOT CMAKE_MATCH_1 STREQUAL VERSION)
  message(FATAL_ERROR "${CHANGELOG}: newest entry is '${CMAKE_MATCH_1}', the project is ${VERSION}")
endif()
