# pressmill_library(<folder> [NAME <name>] [RECURSE] DEPS <targets...>)
# Builds src/<folder>/*.cpp (and its .ui forms) into the static library pm_<folder>
# (pm_<name> when NAME is given, for a folder below another, e.g. platform/qt).
# RECURSE takes the sources of the folders below it too (gui/ and its windows).
# A folder without sources yet becomes an interface library, so dependants still link.
function(pressmill_library folder)
  cmake_parse_arguments(ARG "RECURSE" "NAME" "DEPS" ${ARGN})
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
