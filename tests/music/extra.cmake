# The SDL audio layer of the music, in a program of its own so that music_tests needs no SDL.
# SDL's dummy audio driver stands in for a sound card. (A build without SDL has no such layer.)
if(TARGET vk_music_sdl)
  add_executable(music_sdl_tests ${CMAKE_CURRENT_SOURCE_DIR}/music/audio_sdl_checks.cpp
                                 ${CMAKE_CURRENT_SOURCE_DIR}/test_environment.cpp)
  target_include_directories(music_sdl_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(music_sdl_tests PRIVATE vk_music_sdl GTest::gtest GTest::gtest_main Threads::Threads)
  gtest_discover_tests(music_sdl_tests WORKING_DIRECTORY ${CMAKE_BINARY_DIR} DISCOVERY_TIMEOUT 60)
endif()
