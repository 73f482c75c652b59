# k55tool: the configuration files and the pager link from the command line,
# on the same codec, files and link as the programme; its units are the top
# layer (k55_tool).
add_executable(k55tool ${CMAKE_SOURCE_DIR}/src/tool/main.cpp)
target_link_libraries(k55tool PRIVATE k55_tool)
install(TARGETS k55tool RUNTIME DESTINATION bin)
