# The picture tests call the generator's drawing functions directly.
target_link_libraries(tools_tests PRIVATE vk_assets)
