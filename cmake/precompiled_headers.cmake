# SPDX-License-Identifier: GPL-3.0-or-later
# Precompiled headers: the Qt, GoogleTest and C++ library headers that nearly every file of ours
# includes, parsed once instead of once per file, in one target whose header every other target
# reuses. GCC takes a precompiled header only into files compiled the way it was, so everything
# is compiled with -fPIC (Qt asks that of its users anyway).
#
# It is compiled with no Qt module defined (QT_WIDGETS_LIB and the like): a file may define more
# macros than its precompiled header did, never fewer, unless the header looks at them. So the
# header holds nothing that looks at those macros, which rules out QtTest. GoogleTest does look at
# GTEST_HAS_PTHREAD, which its users get defined: that one is defined for every file.
set(VV_PCH_HEADERS
  <QtCore/QByteArray> <QtCore/QCoreApplication> <QtCore/QDateTime> <QtCore/QDir>
  <QtCore/QElapsedTimer> <QtCore/QFile> <QtCore/QFileInfo> <QtCore/QList> <QtCore/QLocale>
  <QtCore/QObject> <QtCore/QString> <QtCore/QStringList> <QtCore/QTimer> <QtCore/QVariant>
  <QtCore/QAbstractItemModel> <QtGui/QColor> <QtGui/QFont> <QtGui/QIcon> <QtGui/QImage>
  <QtGui/QPainter> <QtGui/QAction> <QtWidgets/QApplication> <QtWidgets/QCheckBox>
  <QtWidgets/QComboBox> <QtWidgets/QGroupBox> <QtWidgets/QHBoxLayout> <QtWidgets/QHeaderView>
  <QtWidgets/QLabel> <QtWidgets/QLineEdit> <QtWidgets/QPushButton> <QtWidgets/QTableView>
  <QtWidgets/QToolButton> <QtWidgets/QVBoxLayout> <QtWidgets/QWidget>
  <algorithm> <array> <atomic> <cstdint> <cstring> <functional> <map> <memory> <mutex>
  <optional> <string> <string_view> <utility> <vector>)

function(vv_pch_target name)
  add_library(${name} STATIC ${PROJECT_SOURCE_DIR}/cmake/pch_anchor.cpp)
  set_target_properties(${name} PROPERTIES AUTOMOC OFF EXCLUDE_FROM_ALL ON)
  # The headers only: linking Qt would define its module macros here.
  foreach(module Core Gui Widgets)
    target_include_directories(${name} SYSTEM PRIVATE
                               $<TARGET_PROPERTY:Qt6::${module},INTERFACE_INCLUDE_DIRECTORIES>)
  endforeach()
  # What Qt defines for every one of its users.
  target_compile_definitions(${name} PRIVATE $<$<NOT:$<CONFIG:Debug>>:QT_NO_DEBUG>)
  target_precompile_headers(${name} PRIVATE ${VV_PCH_HEADERS} ${ARGN})
endfunction()

# Whether target links Qt, itself or through the libraries it links: a file compiled with the
# header refers to Qt's version tag, which only QtCore defines.
function(vv_links_qt target result)
  set(${result} FALSE PARENT_SCOPE)
  get_target_property(direct ${target} LINK_LIBRARIES)
  get_target_property(exported ${target} INTERFACE_LINK_LIBRARIES)
  foreach(library ${direct} ${exported})
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" library "${library}")
    if(library MATCHES "^Qt6::")
      set(${result} TRUE PARENT_SCOPE)
      return()
    endif()
    if(TARGET ${library} AND library MATCHES "^vv_")
      vv_links_qt(${library} links)
      if(links)
        set(${result} TRUE PARENT_SCOPE)
        return()
      endif()
    endif()
  endforeach()
endfunction()

# Every C++ target of ours below dir that uses Qt takes the precompiled header of pch.
function(vv_use_precompiled_headers dir pch)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(target STREQUAL pch OR NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|OBJECT_LIBRARY)$")
      continue()
    endif()
    vv_links_qt(${target} links)
    if(links)
      target_precompile_headers(${target} REUSE_FROM ${pch})
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir ${subdirs})
    vv_use_precompiled_headers(${subdir} ${pch})
  endforeach()
endfunction()
