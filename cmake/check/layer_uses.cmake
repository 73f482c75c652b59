# The layers, one folder of src/ each, lowest first, and for each layer the
# layers it may use: its units include headers of these alone, and its
# library links these alone. Read by the build (CMakeLists.txt) and by the
# include check (layers.cmake). A layer uses only layers listed before it,
# so the layers form no cycle.
set(K55_LAYERS model console codec files link pager transfer programme editor p5001eed app shell tool)
set(K55_USES_model)
set(K55_USES_console)
set(K55_USES_codec model)
set(K55_USES_files model)
set(K55_USES_link model files)
set(K55_USES_pager model codec files link)
set(K55_USES_transfer model link)
set(K55_USES_programme model console link transfer)
set(K55_USES_editor model console codec files link transfer programme)
set(K55_USES_p5001eed model console link transfer programme)
set(K55_USES_app model codec files link pager transfer)
set(K55_USES_shell model console files link transfer programme editor p5001eed app)
set(K55_USES_tool model codec files link transfer app)

# K55_REACH_<layer>: the layer, what it uses, and what those reach: the
# folders its headers may bring in along the way.
set(seen)
foreach(layer ${K55_LAYERS})
  set(K55_REACH_${layer} ${layer})
  foreach(used ${K55_USES_${layer}})
    if(NOT used IN_LIST seen)
      message(FATAL_ERROR "Layer ${layer} uses ${used}, which is not a layer listed before it")
    endif()
    list(APPEND K55_REACH_${layer} ${K55_REACH_${used}})
  endforeach()
  list(REMOVE_DUPLICATES K55_REACH_${layer})
  list(APPEND seen ${layer})
endforeach()
