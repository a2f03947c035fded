# Every library of the game is an OBJECT library: components register themselves with static
# registrars, and an object library keeps every one of them in the program even when nothing
# calls into that file by name. Programs link the whole list with tobbin_link_all().
set_property(GLOBAL PROPERTY TOBBIN_LIBRARIES "")

# tobbin_library(NAME SOURCES... [PRIVATE_DEPS deps...] [PUBLIC_DEPS deps...])
function(tobbin_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;PRIVATE_DEPS;PUBLIC_DEPS" ${ARGN})
  add_library(${name} OBJECT ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  if(ARG_PRIVATE_DEPS)
    target_link_libraries(${name} PRIVATE ${ARG_PRIVATE_DEPS})
  endif()
  if(ARG_PUBLIC_DEPS)
    target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_DEPS})
  endif()
  set_property(GLOBAL APPEND PROPERTY TOBBIN_LIBRARIES ${name})
endfunction()

# Links every game library into a program, so that every registered component is present.
function(tobbin_link_all target)
  get_property(libs GLOBAL PROPERTY TOBBIN_LIBRARIES)
  target_link_libraries(${target} PRIVATE ${libs})
endfunction()
