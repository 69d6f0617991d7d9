# vk_folder_libraries(NAME): the libraries of one source folder, from its files.
#   vk_NAME      every .cpp except the platform files; links neither SDL nor libpng
#   vk_NAME_sdl  the folder's *_sdl.cpp files (may include <SDL.h>), on top of vk_NAME
#   vk_NAME_png  the folder's *_png.cpp files (may include <png.h>), on top of vk_NAME
#   vk_NAME_web  the folder's *_web.cpp files (the browser's side, built by emcc only),
#                on top of vk_NAME; the browser build has no vk_NAME_sdl, nor has the
#                ARMv4T build (VK_BARE_METAL)
#   vk_NAME_handheld  the folder's *_handheld.cpp files (the device's side of the handheld's
#                own programs, VK_HANDHELD only), on top of vk_NAME
# Globbed so that a new file needs no edit here; a library with no file yet is an
# interface library, so everything that links it still configures.
function(vk_folder_libraries name)
  file(GLOB all CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER all EXCLUDE REGEX "/main(_web|_handheld)?\\.cpp$")  # a program's own, built per program
  set(core ${all})
  list(FILTER core EXCLUDE REGEX "_(sdl|png|web|handheld)\\.cpp$")
  set(sdl ${all})
  list(FILTER sdl INCLUDE REGEX "_sdl\\.cpp$")
  set(png ${all})
  list(FILTER png INCLUDE REGEX "_png\\.cpp$")
  set(web ${all})
  list(FILTER web INCLUDE REGEX "_web\\.cpp$")
  set(handheld ${all})
  list(FILTER handheld INCLUDE REGEX "_handheld\\.cpp$")

  if(core)
    add_library(vk_${name} STATIC ${core})
    target_link_libraries(vk_${name} PUBLIC vk_common)
  else()
    add_library(vk_${name} INTERFACE)
    target_link_libraries(vk_${name} INTERFACE vk_common)
  endif()
  if(EMSCRIPTEN)
    set(kinds png web)
  elseif(VK_HANDHELD)
    set(kinds png handheld)
  elseif(VK_BARE_METAL)
    set(kinds png)  # the ARMv4T runtime has no SDL
  else()
    set(kinds sdl png)
  endif()
  foreach(kind ${kinds})
    if(kind STREQUAL "sdl")
      set(dep PkgConfig::SDL)
    elseif(kind STREQUAL "png")
      set(dep PNG::PNG)
    else()
      set(dep "")
    endif()
    if(${kind})
      add_library(vk_${name}_${kind} STATIC ${${kind}})
      target_link_libraries(vk_${name}_${kind} PUBLIC vk_${name} ${dep})
    else()
      add_library(vk_${name}_${kind} INTERFACE)
      target_link_libraries(vk_${name}_${kind} INTERFACE vk_${name} ${dep})
    endif()
  endforeach()
endfunction()
