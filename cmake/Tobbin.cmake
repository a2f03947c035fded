# Every library of the game is an OBJECT library: components register themselves with static
# registrars, and an object library keeps every one of them in the program even when nothing
# calls into that file by name. Programs link the whole list with tobbin_link_all().
set_property(GLOBAL PROPERTY TOBBIN_LIBRARIES "")

# tobbin_library(NAME SOURCES... [PRIVATE_DEPS deps...] [PUBLIC_DEPS deps...])
#
# A library sees its own headers and those of the libraries it declares, nothing more. Each one
# gets an include folder of its own in the build tree holding a single link, named by the
# library's path under src/, to its source folder: so "platform/core/Log.h" is spelt the same
# everywhere, and a library that does not declare tobbin_core has no platform/core to find.
function(tobbin_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;PRIVATE_DEPS;PUBLIC_DEPS" ${ARGN})
  add_library(${name} OBJECT ${ARG_SOURCES})

  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})
  set(root ${PROJECT_BINARY_DIR}/include/${name})
  get_filename_component(parent ${root}/${rel} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  if(NOT IS_SYMLINK ${root}/${rel})
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${rel} SYMBOLIC)
  endif()
  target_include_directories(${name} PUBLIC ${root})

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
