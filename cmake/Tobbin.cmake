# Every library of the game is an OBJECT library: components register themselves with static
# registrars, and an object library keeps every one of them in the program even when nothing
# calls into that file by name. Programs link the whole list with tobbin_link_all().
set_property(GLOBAL PROPERTY TOBBIN_LIBRARIES "")

# Third-party headers that sit on the compiler's default path (/usr/include), so that having
# them off a library's include path is not enough: each entry is a header and the targets whose
# linking makes it fair to include. A library that links none of them gets, ahead of every other
# include folder, a fence: a header of that name that stops the build with a message.
set(TOBBIN_FENCED_HEADERS
  "epoxy/gl.h|PkgConfig::EPOXY"
  "epoxy/egl.h|PkgConfig::EPOXY"
  "epoxy/glx.h|PkgConfig::EPOXY"
  "GLES3/gl3.h|PkgConfig::GLESV2"
  "sqlite3.h|PkgConfig::SQLITE3"
  "SDL2/SDL.h|PkgConfig::SDL2"
  "SDL2/SDL_ttf.h|PkgConfig::SDL2_TTF"
  "SDL_ttf.h|PkgConfig::SDL2_TTF"
  "AL/al.h|PkgConfig::OPENAL"
  "AL/alc.h|PkgConfig::OPENAL"
  "AL/alext.h|PkgConfig::OPENAL"
  "zlib.h|ZLIB::ZLIB")

function(tobbin_fence name folder deps)
  set(fence ${PROJECT_BINARY_DIR}/fence/${name})
  foreach(entry ${TOBBIN_FENCED_HEADERS})
    string(REPLACE "|" ";" fields "${entry}")
    list(GET fields 0 header)
    list(GET fields 1 owner)
    if(NOT owner IN_LIST deps)
      set(TOBBIN_FENCE_TEXT "#error \"<${header}> is not for ${folder}: only the library that links it may include it (see tests/layering/check_includes.py)\"")
      file(CONFIGURE OUTPUT ${fence}/${header} CONTENT "@TOBBIN_FENCE_TEXT@\n" @ONLY)
    elseif(EXISTS ${fence}/${header})
      file(REMOVE ${fence}/${header})
    endif()
  endforeach()
  target_include_directories(${name} BEFORE PRIVATE ${fence})
endfunction()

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
  # Made again when the source tree has moved since the build folder was configured.
  set(link_target "")
  if(IS_SYMLINK ${root}/${rel})
    file(READ_SYMLINK ${root}/${rel} link_target)
  endif()
  if(NOT link_target STREQUAL CMAKE_CURRENT_SOURCE_DIR)
    file(REMOVE ${root}/${rel})
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${rel} SYMBOLIC)
  endif()
  target_include_directories(${name} PUBLIC ${root})

  tobbin_fence(${name} ${rel} "${ARG_PRIVATE_DEPS};${ARG_PUBLIC_DEPS}")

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
