# One interface target carries the warnings, the Qt guard defines and the sanitizer flags;
# every target of the project links it through clipwright_add_library / clipwright_add_executable.
add_library(clipwright_options INTERFACE)
add_library(clipwright::options ALIAS clipwright_options)

target_compile_options(clipwright_options INTERFACE -Wall -Wextra)
# A member that hides a virtual one instead of overriding it is a fault, not a style.
target_compile_options(clipwright_options INTERFACE $<$<COMPILE_LANGUAGE:CXX>:-Woverloaded-virtual>)
if(CLIPWRIGHT_WERROR)
  target_compile_options(clipwright_options INTERFACE -Werror)
endif()
target_compile_definitions(clipwright_options INTERFACE
  QT_NO_CAST_TO_ASCII
  QT_RESTRICTED_CAST_FROM_ASCII
  QT_NO_FOREACH)

if(CLIPWRIGHT_UNITY_BUILD)
  # Sources compiled together are no longer main files, so GCC warns of every member whose type
  # lives in an anonymous namespace; compiled one by one the same code gives no warning.
  target_compile_options(clipwright_options INTERFACE $<$<COMPILE_LANGUAGE:CXX>:-Wno-subobject-linkage>)
endif()

if(CLIPWRIGHT_SANITIZE AND CLIPWRIGHT_TSAN)
  message(FATAL_ERROR "CLIPWRIGHT_SANITIZE and CLIPWRIGHT_TSAN exclude each other: use one build folder for each")
endif()
if(CLIPWRIGHT_SANITIZE)
  set(_san -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_compile_options(clipwright_options INTERFACE ${_san})
  target_link_options(clipwright_options INTERFACE ${_san})
  # A program here links most libraries statically; as a position-independent executable it would
  # apply millions of relocations of the sanitizers' data each time it starts, a large share of
  # a short test's time.
  target_link_options(clipwright_options INTERFACE $<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-no-pie>)
endif()
if(CLIPWRIGHT_TSAN)
  set(_tsan -fsanitize=thread -fno-omit-frame-pointer -O1)
  target_compile_options(clipwright_options INTERFACE ${_tsan})
  target_link_options(clipwright_options INTERFACE ${_tsan})
endif()

# Every module carries the file version in a section of its own (see ModuleVersion.cpp.in).
foreach(_part minor patch tweak)
  string(TOUPPER ${_part} _upper)
  set(_${_part} "${PROJECT_VERSION_${_upper}}")
  if(_${_part} STREQUAL "")
    set(_${_part} 0)
  endif()
endforeach()
configure_file("${CMAKE_CURRENT_LIST_DIR}/ModuleVersion.cpp.in" "${CMAKE_BINARY_DIR}/generated/ModuleVersion.cpp" @ONLY)
target_sources(clipwright_options INTERFACE
  "$<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,MODULE_LIBRARY>:${CMAKE_BINARY_DIR}/generated/ModuleVersion.cpp>")

# clipwright_add_library(<folder-name> [STATIC|SHARED|MODULE] SOURCES ... )
# Creates target <name> with alias clipwright::<name>; the folder's parent (src/) is the include root.
function(clipwright_add_library name)
  cmake_parse_arguments(ARG "STATIC;SHARED;MODULE" "" "SOURCES" ${ARGN})
  set(kind STATIC)
  if(ARG_SHARED)
    set(kind SHARED)
  elseif(ARG_MODULE)
    set(kind MODULE)
  endif()
  add_library(${name} ${kind} ${ARG_SOURCES})
  add_library(clipwright::${name} ALIAS ${name})
  target_link_libraries(${name} PRIVATE clipwright::options)
  target_include_directories(${name} PUBLIC "${CMAKE_SOURCE_DIR}/src")
  set_target_properties(${name} PROPERTIES AUTOMOC ON)
  if(CLIPWRIGHT_UNITY_BUILD)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 16)
  endif()
endfunction()

# Precompiled Qt headers for a target that uses Qt (the largest share of compile time).
function(clipwright_qt_pch target)
  target_precompile_headers(${target} PRIVATE <QtCore/QString> <QtCore/QByteArray> <QtCore/QList>
    <QtCore/QObject> <string> <vector> <memory> <mutex> <functional>)
endfunction()

include("${CMAKE_CURRENT_LIST_DIR}/ClipwrightSubdirectories.cmake")
