# Run with cmake -P: configures scratch projects that call clipwright_add_subdirectories and checks
# that a misspelt or an unlisted folder fails the configuration and a right list passes.
# -DSOURCE_DIR=<repository> -DWORK_DIR=<scratch folder>

cmake_minimum_required(VERSION 3.20)
set(function_file "${SOURCE_DIR}/cmake/ClipwrightSubdirectories.cmake")

# name | folders on disk | folders listed | expected message ("-" when it must pass)
set(cases
  "right|alpha,beta/gamma|alpha,beta/gamma|-"
  "misspelt|alpha|alpah|alpah has no CMakeLists.txt"
  "unlisted|alpha,beta|alpha|beta is not listed"
  "unlisted_nested|alpha,beta/gamma|alpha|beta/gamma is not listed")

set(failures 0)
foreach(case ${cases})
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 name)
  list(GET fields 1 on_disk)
  list(GET fields 2 listed)
  list(GET fields 3 expected)
  string(REPLACE "," ";" on_disk "${on_disk}")
  string(REPLACE "," " " listed "${listed}")

  set(project "${WORK_DIR}/${name}")
  file(REMOVE_RECURSE "${project}")
  foreach(dir ${on_disk})
    file(WRITE "${project}/${dir}/CMakeLists.txt" "")
  endforeach()
  file(WRITE "${project}/CMakeLists.txt"
    "cmake_minimum_required(VERSION 3.20)\nproject(scratch NONE)\n"
    "include(\"${function_file}\")\nclipwright_add_subdirectories(${listed})\n")
  execute_process(COMMAND "${CMAKE_COMMAND}" -S "${project}" -B "${project}/build"
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  # CMake wraps long messages.
  string(REGEX REPLACE "[ \t\r\n]+" " " flat "${output}")

  if(expected STREQUAL "-")
    if(NOT result EQUAL 0)
      message(SEND_ERROR "${name}: the configuration failed:\n${output}")
      math(EXPR failures "${failures} + 1")
    endif()
  elseif(result EQUAL 0 OR NOT flat MATCHES "${expected}")
    message(SEND_ERROR "${name}: expected a failure saying \"${expected}\", got ${result}:\n${output}")
    math(EXPR failures "${failures} + 1")
  endif()
endforeach()
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} case(s) failed")
endif()
