# The Windows tools: the archive packer and the capture tool, console
# programs with the show's manifest (UTF-8 paths and arguments). Video goes
# through ffmpeg.exe where it is on the PATH; drawing is in a hidden window
# (there is no EGL for drawing headless).

add_executable(velkpack ${ROOT}/tools/velkpack.cpp ${ROOT}/tools/windows/tool.rc)
target_link_libraries(velkpack PRIVATE tidewane_core)
target_compile_definitions(velkpack PRIVATE TIDEWANE_VERSION="${PROJECT_VERSION}")

add_library(tidewane_tools STATIC
  ${ROOT}/tools/common/gltimer.cpp
  ${ROOT}/tools/common/output.cpp
  ${ROOT}/tools/common/picture.cpp
  ${ROOT}/tools/common/renderer.cpp
  ${ROOT}/tools/common/toolcontext.cpp
  ${ROOT}/tools/windows/headless.cpp
  ${ROOT}/tools/windows/system.cpp)
target_include_directories(tidewane_tools PUBLIC ${ROOT}/tools/common)
target_link_libraries(tidewane_tools PUBLIC tidewane_app)

add_executable(tidewane-capture ${ROOT}/tools/capture/main.cpp ${ROOT}/tools/capture/options.cpp
  ${ROOT}/tools/capture/bench.cpp ${ROOT}/tools/windows/tool.rc)
target_include_directories(tidewane-capture PRIVATE ${ROOT}/tools/capture)
target_link_libraries(tidewane-capture PRIVATE tidewane_tools)
