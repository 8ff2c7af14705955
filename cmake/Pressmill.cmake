include(${CMAKE_CURRENT_LIST_DIR}/LayerRule.cmake)

# pressmill_library(<folder> [NAME <name>] [RECURSE] [WINDOW_SIDE] DEPS <targets...>)
# Builds src/<folder>/*.cpp (and its .ui forms) into the static library pm_<folder>
# (pm_<name> when NAME is given, for a folder below another, e.g. platform/qt).
# RECURSE takes the sources of the folders below it too (gui/ and its windows).
# A folder without sources yet becomes an interface library, so dependants still link.
# WINDOW_SIDE: the library names windows and controls; no engine library may
# link it (see LayerRule.cmake).
function(pressmill_library folder)
  cmake_parse_arguments(ARG "RECURSE;WINDOW_SIDE" "NAME" "DEPS" ${ARGN})
  set(name ${folder})
  if(ARG_NAME)
    set(name ${ARG_NAME})
  endif()
  set(glob GLOB)
  if(ARG_RECURSE)
    set(glob GLOB_RECURSE)
  endif()
  file(${glob} sources CONFIGURE_DEPENDS
       ${PROJECT_SOURCE_DIR}/src/${folder}/*.cpp
       ${PROJECT_SOURCE_DIR}/src/${folder}/*.h
       ${PROJECT_SOURCE_DIR}/src/${folder}/*.ui
       ${PROJECT_SOURCE_DIR}/src/${folder}/*.qrc)
  set(has_cpp FALSE)
  foreach(s ${sources})
    if(s MATCHES "\\.cpp$")
      set(has_cpp TRUE)
    endif()
  endforeach()
  if(has_cpp)
    add_library(pm_${name} STATIC ${sources})
    target_include_directories(pm_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(pm_${name} PUBLIC ${ARG_DEPS})
    set_target_properties(pm_${name} PROPERTIES AUTOUIC_SEARCH_PATHS ${PROJECT_SOURCE_DIR}/src/${folder})
  else()
    add_library(pm_${name} INTERFACE)
    target_include_directories(pm_${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(pm_${name} INTERFACE ${ARG_DEPS})
  endif()
  if(ARG_WINDOW_SIDE)
    pressmill_register_library(pm_${name} WINDOW_SIDE)
  else()
    pressmill_register_library(pm_${name})
  endif()
endfunction()

# pressmill_embed(<target> <file> <symbol>)
# Embeds a committed data file into <target>, visible in C++ as
#   extern "C" const char <symbol>[];  extern "C" const char <symbol>_end[];
# (the bytes are followed by one zero byte that <symbol>_end does not count).
function(pressmill_embed target file symbol)
  set(out ${PROJECT_BINARY_DIR}/embed/${symbol}.cpp)
  file(WRITE ${out}.in
"// Generated: embeds ${file}\n"
"asm(\".section .rodata\\n\"\n"
"    \".global ${symbol}\\n\"\n"
"    \".balign 16\\n\"\n"
"    \"${symbol}:\\n\"\n"
"    \".incbin \\\"${file}\\\"\\n\"\n"
"    \".global ${symbol}_end\\n\"\n"
"    \"${symbol}_end:\\n\"\n"
"    \".byte 0\\n\"\n"
"    \".previous\\n\");\n")
  configure_file(${out}.in ${out} COPYONLY)
  set_source_files_properties(${out} PROPERTIES OBJECT_DEPENDS ${file})
  target_sources(${target} PRIVATE ${out})
endfunction()

# pressmill_rfc2822_date(<YYYY-MM-DD> <out var>)
# The date as a Debian changelog writes it: "Thu, 24 Dec 2026 00:00:00 +0000".
function(pressmill_rfc2822_date iso out)
  if(NOT iso MATCHES "^([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$")
    message(FATAL_ERROR "not a YYYY-MM-DD date: ${iso}")
  endif()
  math(EXPR y "${CMAKE_MATCH_1}")
  math(EXPR m "${CMAKE_MATCH_2}")
  math(EXPR d "${CMAKE_MATCH_3}")
  # Sakamoto's weekday rule: 0 is Sunday.
  set(t 0 3 2 5 0 3 5 1 4 6 2 4)
  math(EXPR i "${m} - 1")
  list(GET t ${i} ti)
  if(m LESS 3)
    math(EXPR y "${y} - 1")
  endif()
  math(EXPR w "(${y} + ${y} / 4 - ${y} / 100 + ${y} / 400 + ${ti} + ${d}) % 7")
  set(days Sun Mon Tue Wed Thu Fri Sat)
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  list(GET days ${w} day)
  list(GET months ${i} month)
  set(${out} "${day}, ${CMAKE_MATCH_3} ${month} ${CMAKE_MATCH_1} 00:00:00 +0000" PARENT_SCOPE)
endfunction()
