# The 640 x 480 program in a real X window under Xvfb (skipped where Xvfb is missing).
if(NOT CMAKE_CROSSCOMPILING)
  add_test(NAME Screen640.CentredInABlackWindowUnderXvfb
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/runtime/screen640_under_xvfb.sh ${CMAKE_BINARY_DIR})
  set_tests_properties(Screen640.CentredInABlackWindowUnderXvfb PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)
endif()

# The whole-show digests the runtime tests compare with (scripts/update-digests rewrites them).
target_compile_definitions(runtime_tests PRIVATE VK_SHOW_DIGESTS="${CMAKE_CURRENT_SOURCE_DIR}/runtime/show_digests.txt")
# The digest test hashes every pixel of some 21,000 frames: keep its own code optimised in
# debug and sanitizer builds too (the show it plays is built as the build says).
set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/runtime/show_digest_test.cpp PROPERTIES COMPILE_OPTIONS -O2)

# The native side of the handheld program's whole-show test (scripts/test-handheld): what its
# stand-in devices hold against the show played here.
if(NOT CMAKE_CROSSCOMPILING)
  add_executable(handheld_check ${CMAKE_CURRENT_SOURCE_DIR}/runtime/handheld_check.cpp)
  target_link_libraries(handheld_check PRIVATE vk_runtime vk_runtime_png vk_fx2d_png vk_fx3d vk_paint_data)
endif()
