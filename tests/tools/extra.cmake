# The picture tests call the generator's drawing functions directly.
target_link_libraries(tools_tests PRIVATE vk_assets)

# The soundtrack tests need the generator library, and libxmp (a general module player) for the
# row-timing comparison when it is installed.
target_link_libraries(tools_tests PRIVATE vk_compose)
pkg_check_modules(XMP QUIET IMPORTED_TARGET libxmp)
if(XMP_FOUND)
  target_link_libraries(tools_tests PRIVATE PkgConfig::XMP)
  target_compile_definitions(tools_tests PRIVATE VK_HAVE_LIBXMP=1)
endif()

# Renders a module through our player to raw audio (scripts/soundtrack-review.sh).
add_executable(soundtrack_render ${CMAKE_CURRENT_SOURCE_DIR}/tools/soundtrack_render_main.cpp
                                 ${CMAKE_CURRENT_SOURCE_DIR}/tools/soundtrack_wide_support.cpp)
target_include_directories(soundtrack_render PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tools)
target_link_libraries(soundtrack_render PRIVATE vk_music vk_tool_files)

# The mesh and painting generators' pure code, registered by their tool folders
# (VK_TOOL_LIBRARIES), and the generated painting table as the programs get it.
get_property(tool_libraries GLOBAL PROPERTY VK_TOOL_LIBRARIES)
target_link_libraries(tools_tests PRIVATE ${tool_libraries})
if(TARGET vk_paint_data)
  target_link_libraries(tools_tests PRIVATE vk_paint_data)
endif()

# The capture tests run the capture's core in-process and the tool as a program.
target_link_libraries(tools_tests PRIVATE vk_capture)
add_dependencies(tools_tests vorlakine-capture)

# The modrender tests run its renderer in-process and the tool as a program.
add_dependencies(tools_tests modrender)
