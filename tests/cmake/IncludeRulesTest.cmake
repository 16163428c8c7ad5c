# Run with cmake -P: the include rules between libraries. The components stand for outside modules,
# so no file under src/components includes a header of the media library and no component links
# it; the component loader and the filter module information never include each other both ways.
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

# Whether any of the files (paths under root; missing ones are skipped) includes a path ending in
# one of the names.
function(includes_any root files names out)
  set(found FALSE)
  foreach(file IN LISTS files)
    if(NOT EXISTS "${root}/${file}")
      continue()
    endif()
    included_paths("${root}/${file}" paths)
    foreach(path IN LISTS paths)
      foreach(name IN LISTS names)
        if(path STREQUAL name OR path MATCHES "/${name}$")
          set(found TRUE)
        endif()
      endforeach()
    endforeach()
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# One line per broken rule of the tree at root; empty when every rule holds.
function(include_rule_violations root out)
  set(violations)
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

  includes_any("${root}" "src/core/ComponentLoader.h;src/core/ComponentLoader.cpp" "FilterModuleInfo.h" down)
  includes_any("${root}" "src/core/FilterModuleInfo.h;src/core/FilterModuleInfo.cpp" "ComponentLoader.h" up)
  if(down AND up)
    list(APPEND violations "src/core/ComponentLoader and src/core/FilterModuleInfo include each other")
  endif()
  set(${out} "${violations}" PARENT_SCOPE)
endfunction()

# A scratch tree that keeps every rule (a component with the index library's record, the loader
# below the filter module information), then the files of ARGN (path, text, ...) over it.
function(scratch_tree root)
  file(REMOVE_RECURSE "${root}")
  file(WRITE "${root}/src/components/probe/Record.h" "#include \"mediaindex/MediaFileInfo.h\"\n")
  file(WRITE "${root}/src/components/probe/CMakeLists.txt"
    "target_link_libraries(probe PRIVATE clipwright::mediaindex)\n")
  file(WRITE "${root}/src/core/ComponentLoader.h" "#pragma once\n")
  file(WRITE "${root}/src/core/ComponentLoader.cpp" "#include \"core/ComponentLoader.h\"\n")
  file(WRITE "${root}/src/core/FilterModuleInfo.h" "#pragma once\n")
  file(WRITE "${root}/src/core/FilterModuleInfo.cpp"
    "#include \"core/FilterModuleInfo.h\"\n\n#include \"core/ComponentLoader.h\"\n")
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

expect_violations(sources "${SOURCE_DIR}" "-")

if(failures)
  message(FATAL_ERROR "include rules: see the errors above")
endif()
