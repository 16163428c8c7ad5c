# Run with cmake -P: the include rules between libraries. A folder of src/ listed in
# src/CMakeLists.txt is a library (its subfolders without a list of their own belong to it), and
# the list is the library order: a file includes headers, and a library links targets, only of its
# own library or of one listed before it. No chain of classes (a .h/.cpp pair; CName_Topic files
# belong to CName), each including the next one's header, closes a ring, however long, within one
# library or across libraries. The components stand for outside modules, so no file under
# src/components includes a header of the media library and no component links it.
# The check runs first on scratch trees that keep or break one rule each, then on the sources.
# -DSOURCE_DIR=<repository> -DWORK_DIR=<scratch folder>

cmake_minimum_required(VERSION 3.20)

# The paths named by the #include lines of a file.
function(included_paths file out)
  file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
  set(paths)
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]*)[\">].*$" "\\1" path "${line}")
    list(APPEND paths "${path}")
  endforeach()
  set(${out} "${paths}" PARENT_SCOPE)
endfunction()

# The libraries of the tree at root in the order src/CMakeLists.txt adds them.
function(library_order root out)
  file(READ "${root}/src/CMakeLists.txt" text)
  string(REGEX MATCH "clipwright_add_subdirectories\\(([^)]*)\\)" call "${text}")
  string(REGEX REPLACE "[ \t\r\n]+" ";" folders "${CMAKE_MATCH_1}")
  list(FILTER folders EXCLUDE REGEX "^$")
  set(${out} "${folders}" PARENT_SCOPE)
endfunction()

# The library of a path under src/: the longest listed folder it lies in; empty when none. Reads
# the folders of the caller's scope.
function(library_of path out)
  set(best "")
  foreach(folder IN LISTS folders)
    string(LENGTH "${folder}" length)
    string(LENGTH "${best}" best_length)
    if(length GREATER best_length AND (path STREQUAL folder OR path MATCHES "^${folder}/"))
      set(best "${folder}")
    endif()
  endforeach()
  set(${out} "${best}" PARENT_SCOPE)
endfunction()

# library_of for a folder under src/, remembered in the caller's scope: a tree has far fewer
# folders than includes.
macro(folder_library dir out)
  if(NOT DEFINED library_of_dir_${dir})
    library_of("${dir}" library_of_dir_${dir})
  endif()
  set(${out} "${library_of_dir_${dir}}")
endmacro()

# The class a .h or .cpp file under src/ belongs to: its path without the extension and without a
# "_Topic" part (a class split into CName.cpp and CName_Topic.cpp); empty for other files.
function(class_of path out)
  set(class "")
  if(path MATCHES "^(.*/)?([^/_]+)(_[^/]*)?\\.(h|cpp)$")
    set(class "${CMAKE_MATCH_1}${CMAKE_MATCH_2}")
  endif()
  set(${out} "${class}" PARENT_SCOPE)
endfunction()

# The rings among the classes, whose includes the caller's includes_<class> variables list: one
# line per ring, its classes in include order from the least by name. A depth-first walk keeps its
# path in a list and marks each class open while inside it and done after; an include of an open
# class closes a ring, the path from that class on. Each class and each include is walked once, so
# every ring found is named once, and none is found only when the classes hold no ring at all.
function(include_rings classes out)
  set(rings)
  list(SORT classes)
  foreach(start IN LISTS classes)
    if(DEFINED mark_${start})
      continue()
    endif()
    set(path "${start}")
    set(mark_${start} open)
    set(next_${start} 0)
    while(NOT path STREQUAL "")
      list(GET path -1 class)
      list(LENGTH includes_${class} count)
      if(next_${class} GREATER_EQUAL count)
        set(mark_${class} done)
        list(POP_BACK path)
        continue()
      endif()
      list(GET includes_${class} ${next_${class}} other)
      math(EXPR next_${class} "${next_${class}} + 1")
      if(NOT DEFINED mark_${other})
        set(mark_${other} open)
        set(next_${other} 0)
        list(APPEND path "${other}")
      elseif(mark_${other} STREQUAL "open")
        list(FIND path "${other}" from)
        list(SUBLIST path ${from} -1 ring)
        set(sorted ${ring})
        list(SORT sorted)
        list(GET sorted 0 least)
        list(FIND ring "${least}" at)
        list(SUBLIST ring ${at} -1 named)
        list(SUBLIST ring 0 ${at} head)
        list(APPEND named ${head})
        list(TRANSFORM named PREPEND "src/")
        list(LENGTH named size)
        if(size EQUAL 2)
          string(JOIN " and " pair ${named})
          list(APPEND rings "${pair} include each other")
        else()
          string(JOIN " -> " chain ${named} "src/${least}")
          list(APPEND rings "a ring of includes: ${chain}")
        endif()
      endif()
    endwhile()
  endforeach()
  set(${out} "${rings}" PARENT_SCOPE)
endfunction()

# The library order and the loops, over every file under src/. Files are looked up in variables,
# not lists, so the check stays linear in the size of the tree.
function(order_violations root out)
  set(violations)
  library_order("${root}" folders)
  set(rank 0)
  foreach(folder IN LISTS folders)
    set(rank_${folder} ${rank})
    math(EXPR rank "${rank} + 1")
  endforeach()

  # Each library's targets, by the folder that adds them; then links to targets of later folders.
  foreach(folder IN LISTS folders)
    set(linked_${folder})
    if(EXISTS "${root}/src/${folder}/CMakeLists.txt")
      file(READ "${root}/src/${folder}/CMakeLists.txt" text)
      string(REGEX MATCHALL "add_library\\([ \t\r\n]*[A-Za-z0-9_]+" added "${text}")
      foreach(call IN LISTS added)
        string(REGEX REPLACE "^add_library\\([ \t\r\n]*" "" target "${call}")
        set(target_folder_${target} "${folder}")
      endforeach()
      string(REGEX MATCHALL "clipwright::[A-Za-z0-9_]+" linked_${folder} "${text}")
      list(REMOVE_DUPLICATES linked_${folder})
    endif()
  endforeach()
  foreach(folder IN LISTS folders)
    foreach(name IN LISTS linked_${folder})
      string(REPLACE "clipwright::" "" target "${name}")
      set(other "${target_folder_${target}}")
      if(other AND rank_${other} GREATER rank_${folder})
        list(APPEND violations "src/${folder}/CMakeLists.txt (${folder}) links ${name} (${other})")
      endif()
    endforeach()
  endforeach()

  file(GLOB_RECURSE files RELATIVE "${root}/src" "${root}/src/*.h" "${root}/src/*.hpp" "${root}/src/*.cpp"
    "${root}/src/*.ipp" "${root}/src/*.inc")
  foreach(file IN LISTS files)
    set(have_${file} TRUE)
  endforeach()

  set(classes)
  foreach(file IN LISTS files)
    get_filename_component(dir "${file}" DIRECTORY)
    folder_library("${dir}" library)
    class_of("${file}" class)
    included_paths("${root}/src/${file}" paths)
    foreach(path IN LISTS paths)
      # As the compiler looks: beside the file first, then from src/.
      if(dir)
        set(target "${dir}/${path}")
      else()
        set(target "${path}")
      endif()
      if(target MATCHES "(^|/)\\.\\.?/")
        cmake_path(SET target NORMALIZE "${target}")
      endif()
      if(NOT DEFINED have_${target})
        set(target "${path}")
        if(NOT DEFINED have_${target})
          continue() # outside src/: Qt, FFmpeg, the standard library
        endif()
      endif()
      get_filename_component(target_dir "${target}" DIRECTORY)
      folder_library("${target_dir}" target_library)
      if(library AND target_library AND rank_${target_library} GREATER rank_${library})
        list(APPEND violations "src/${file} (${library}) includes ${path} (${target_library})")
      endif()
      class_of("${target}" target_class)
      if(class AND target_class AND target MATCHES "\\.h$" AND NOT target_class STREQUAL class)
        if(NOT DEFINED includes_${class})
          list(APPEND classes "${class}")
        endif()
        list(APPEND includes_${class} "${target_class}")
      endif()
    endforeach()
  endforeach()

  foreach(class IN LISTS classes)
    list(REMOVE_DUPLICATES includes_${class})
  endforeach()
  include_rings("${classes}" rings)
  list(APPEND violations ${rings})
  set(${out} "${violations}" PARENT_SCOPE)
endfunction()

# One line per broken rule of the tree at root; empty when every rule holds.
function(include_rule_violations root out)
  order_violations("${root}" violations)
  file(GLOB_RECURSE sources RELATIVE "${root}" "${root}/src/components/*")
  foreach(file IN LISTS sources)
    if(file MATCHES "\\.(h|hpp|cpp|ipp|inc)$")
      included_paths("${root}/${file}" paths)
      foreach(path IN LISTS paths)
        if(path MATCHES "(^|/)media/")
          list(APPEND violations "${file} includes ${path}")
        endif()
      endforeach()
    elseif(file MATCHES "(^|/)CMakeLists\\.txt$")
      file(READ "${root}/${file}" text)
      if(text MATCHES "clipwright::media([^a-z_]|$)")
        list(APPEND violations "${file} links clipwright::media")
      endif()
    endif()
  endforeach()
  set(${out} "${violations}" PARENT_SCOPE)
endfunction()

# A scratch tree that keeps every rule, then the files of ARGN (path, text, ...) over it: a
# component with the index library's record, the loader below the filter module information, the
# view with its topic files and a panel in a subfolder of the shell, each including down.
function(scratch_tree root)
  file(REMOVE_RECURSE "${root}")
  file(WRITE "${root}/src/CMakeLists.txt"
    "# Lower layers first.\nclipwright_add_subdirectories(\n  platform/base core mediaindex\n  components/probe media shell)\n")
  file(WRITE "${root}/src/platform/base/Guid.h" "#pragma once\n")
  file(WRITE "${root}/src/core/CMakeLists.txt"
    "clipwright_add_library(core SOURCES ComponentLoader.cpp)\ntarget_link_libraries(core PUBLIC clipwright::base)\n")
  file(WRITE "${root}/src/core/ComponentLoader.h" "#pragma once\n\n#include \"platform/base/Guid.h\"\n")
  file(WRITE "${root}/src/core/ComponentLoader.cpp" "#include \"core/ComponentLoader.h\"\n")
  file(WRITE "${root}/src/core/FilterModuleInfo.h" "#pragma once\n")
  file(WRITE "${root}/src/core/FilterModuleInfo.cpp"
    "#include \"core/FilterModuleInfo.h\"\n\n#include \"core/ComponentLoader.h\"\n")
  file(WRITE "${root}/src/mediaindex/MediaFileInfo.h" "#pragma once\n")
  file(WRITE "${root}/src/components/probe/Record.h" "#include \"mediaindex/MediaFileInfo.h\"\n")
  file(WRITE "${root}/src/components/probe/CMakeLists.txt"
    "add_library(probe STATIC Record.h)\ntarget_link_libraries(probe PRIVATE clipwright::mediaindex)\n")
  file(WRITE "${root}/src/media/CMakeLists.txt" "clipwright_add_library(media SOURCES Probe.cpp)\n")
  file(WRITE "${root}/src/media/Probe.h" "#pragma once\n\n#include \"components/probe/Record.h\"\n")
  file(WRITE "${root}/src/media/Probe.cpp" "#include \"Probe.h\"\n\n#include \"../core/ComponentLoader.h\"\n")
  file(WRITE "${root}/src/shell/CMakeLists.txt"
    "clipwright_add_library(shell SOURCES View.cpp)\ntarget_link_libraries(shell PRIVATE clipwright::media)\n")
  file(WRITE "${root}/src/shell/View.h" "#pragma once\n\n#include \"media/Probe.h\"\n")
  file(WRITE "${root}/src/shell/View.cpp"
    "#include \"shell/View.h\"\n\n#include \"shell/View_SaveHost.h\"\n#include \"shell/panels/SavePanel.h\"\n")
  file(WRITE "${root}/src/shell/View_SaveHost.h" "#pragma once\n\n#include \"shell/panels/ISavePanelHost.h\"\n")
  file(WRITE "${root}/src/shell/View_SaveHost.cpp" "#include \"shell/View_SaveHost.h\"\n\n#include \"shell/View.h\"\n")
  file(WRITE "${root}/src/shell/panels/ISavePanelHost.h" "#pragma once\n")
  file(WRITE "${root}/src/shell/panels/SavePanel.h" "#pragma once\n\n#include \"ISavePanelHost.h\"\n")
  file(WRITE "${root}/src/shell/panels/SavePanel.cpp"
    "#include \"SavePanel.h\"\n\n#include \"media/Probe.h\"\n#include <QString>\n")
  set(files ${ARGN})
  while(files)
    list(POP_FRONT files path text)
    file(WRITE "${root}/${path}" "${text}")
  endwhile()
endfunction()

set(failures 0)
# Checks the tree at root: "-" when every rule must hold, else a text the violations must contain.
function(expect_violations name root expected)
  include_rule_violations("${root}" violations)
  string(JOIN "\n" text ${violations})
  if(expected STREQUAL "-")
    if(violations)
      message(SEND_ERROR "${name}: rules broken:\n${text}")
      set(failures 1 PARENT_SCOPE)
    endif()
  elseif(NOT text MATCHES "${expected}")
    message(SEND_ERROR "${name}: expected a violation matching \"${expected}\", got:\n${text}")
    set(failures 1 PARENT_SCOPE)
  endif()
endfunction()

scratch_tree("${WORK_DIR}/kept")
expect_violations(kept "${WORK_DIR}/kept" "-")

scratch_tree("${WORK_DIR}/source_includes_media"
  "src/components/probe/Reader.cpp" "#include \"Record.h\"\n#include \"media/IndexFiles.h\"\n")
expect_violations(source_includes_media "${WORK_DIR}/source_includes_media"
  "src/components/probe/Reader.cpp includes media/IndexFiles.h")

scratch_tree("${WORK_DIR}/header_includes_media_relative"
  "src/components/probe/deep/Api.h" "#pragma once\n  #  include <../../../media/MediaFileInfo.h>\n")
expect_violations(header_includes_media_relative "${WORK_DIR}/header_includes_media_relative"
  "src/components/probe/deep/Api.h includes ../../../media/MediaFileInfo.h")

scratch_tree("${WORK_DIR}/links_media"
  "src/components/probe/CMakeLists.txt" "target_link_libraries(probe PRIVATE clipwright::media)\n")
expect_violations(links_media "${WORK_DIR}/links_media" "src/components/probe/CMakeLists.txt links clipwright::media")

scratch_tree("${WORK_DIR}/loader_loop"
  "src/core/ComponentLoader.cpp" "#include \"core/ComponentLoader.h\"\n#include \"FilterModuleInfo.h\"\n")
expect_violations(loader_loop "${WORK_DIR}/loader_loop" "ComponentLoader and src/core/FilterModuleInfo include each other")

# A class of core and its topic file, both ways through the headers.
scratch_tree("${WORK_DIR}/core_topic_loop"
  "src/core/FilterModuleInfo.h" "#pragma once\n#include \"core/ComponentLoader.h\"\n"
  "src/core/ComponentLoader_Modules.cpp" "#include \"core/ComponentLoader.h\"\n#include \"core/FilterModuleInfo.h\"\n")
expect_violations(core_topic_loop "${WORK_DIR}/core_topic_loop"
  "src/core/ComponentLoader and src/core/FilterModuleInfo include each other")

scratch_tree("${WORK_DIR}/upward_include"
  "src/core/FilterModuleInfo.cpp" "#include \"core/FilterModuleInfo.h\"\n#include \"media/Probe.h\"\n")
expect_violations(upward_include "${WORK_DIR}/upward_include"
  "src/core/FilterModuleInfo.cpp \\(core\\) includes media/Probe.h \\(media\\)")

# A panel's header belongs to the shell, above the media library.
scratch_tree("${WORK_DIR}/upward_include_of_a_subfolder"
  "src/media/Probe.cpp" "#include \"Probe.h\"\n#include \"shell/panels/SavePanel.h\"\n")
expect_violations(upward_include_of_a_subfolder "${WORK_DIR}/upward_include_of_a_subfolder"
  "src/media/Probe.cpp \\(media\\) includes shell/panels/SavePanel.h \\(shell\\)")

scratch_tree("${WORK_DIR}/upward_include_relative"
  "src/mediaindex/MediaFileInfo.h" "#pragma once\n#  include \"../media/Probe.h\"\n")
expect_violations(upward_include_relative "${WORK_DIR}/upward_include_relative"
  "src/mediaindex/MediaFileInfo.h \\(mediaindex\\) includes ../media/Probe.h \\(media\\)")

scratch_tree("${WORK_DIR}/upward_link"
  "src/core/CMakeLists.txt" "clipwright_add_library(core SOURCES ComponentLoader.cpp)\ntarget_link_libraries(core PRIVATE clipwright::probe)\n")
expect_violations(upward_link "${WORK_DIR}/upward_link"
  "src/core/CMakeLists.txt \\(core\\) links clipwright::probe \\(components/probe\\)")

# Two libraries that include each other (the view through a topic file): the lower one runs up,
# and the two classes close a loop.
scratch_tree("${WORK_DIR}/loop_across_libraries"
  "src/mediaindex/MediaFileInfo.cpp" "#include \"mediaindex/MediaFileInfo.h\"\n#include \"shell/View.h\"\n"
  "src/shell/View_SaveHost.cpp" "#include \"shell/View_SaveHost.h\"\n#include \"mediaindex/MediaFileInfo.h\"\n")
expect_violations(loop_across_libraries "${WORK_DIR}/loop_across_libraries"
  "src/mediaindex/MediaFileInfo.cpp \\(mediaindex\\) includes shell/View.h \\(shell\\)")
expect_violations(loop_across_libraries "${WORK_DIR}/loop_across_libraries"
  "src/mediaindex/MediaFileInfo and src/shell/View include each other")

# Inside one library other than core (a panel in a subfolder and the view) a loop fails as well.
scratch_tree("${WORK_DIR}/loop_inside_a_library"
  "src/shell/panels/SavePanel.cpp" "#include \"SavePanel.h\"\n#include \"shell/View.h\"\n")
expect_violations(loop_inside_a_library "${WORK_DIR}/loop_inside_a_library"
  "src/shell/View and src/shell/panels/SavePanel include each other")

# Three classes of core in a ring, the walk entering it from a class outside: the ring is named
# once, from its least class on, and alone.
scratch_tree("${WORK_DIR}/ring_of_three"
  "src/core/Catalog.cpp" "#include \"core/ModuleList.h\"\n"
  "src/core/ComponentLoader.cpp" "#include \"core/ComponentLoader.h\"\n#include \"core/ModuleList.h\"\n"
  "src/core/ModuleList.h" "#pragma once\n"
  "src/core/ModuleList_Filters.cpp" "#include \"core/ModuleList.h\"\n#include \"FilterModuleInfo.h\"\n")
expect_violations(ring_of_three "${WORK_DIR}/ring_of_three"
  "^a ring of includes: src/core/ComponentLoader -> src/core/ModuleList -> src/core/FilterModuleInfo -> src/core/ComponentLoader$")

expect_violations(sources "${SOURCE_DIR}" "-")

if(failures)
  message(FATAL_ERROR "include rules: see the errors above")
endif()
