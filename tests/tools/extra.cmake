# The tools' pure code lives in libraries the tool folders register (VK_TOOL_LIBRARIES).
get_property(tool_libraries GLOBAL PROPERTY VK_TOOL_LIBRARIES)
target_link_libraries(tools_tests PRIVATE ${tool_libraries})
# The generated painting table, so its records can be checked as the programs get them.
if(TARGET vk_paint_data)
  target_link_libraries(tools_tests PRIVATE vk_paint_data)
endif()
