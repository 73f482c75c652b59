# k55tool: the configuration files and the pager link from the command line,
# on the same codec, files and link as the programme.
file(GLOB K55_TOOL_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/tool/*.cpp)
list(FILTER K55_TOOL_SOURCES EXCLUDE REGEX ".*/src/tool/main\\.cpp$")
add_library(k55toollib STATIC ${K55_TOOL_SOURCES})
target_link_libraries(k55toollib PUBLIC k55core)

add_executable(k55tool ${CMAKE_SOURCE_DIR}/src/tool/main.cpp)
target_link_libraries(k55tool PRIVATE k55toollib)
install(TARGETS k55tool RUNTIME DESTINATION bin)

if(TARGET test_tool)
  target_link_libraries(test_tool PRIVATE k55toollib)
endif()
