# mossbridge_check_layers(target root layers-file): before `target` compiles, every quoted include under `root`
# is checked against the folder stack in `layers-file` (see CheckLayers.cmake). The check runs again whenever a
# source file or the stack changes, so a wrong-way include fails the build, not only the configure step.
function(mossbridge_check_layers target root layers)
  file(GLOB_RECURSE _sources CONFIGURE_DEPENDS "${root}/*.h" "${root}/*.cpp")
  set(_stamp "${CMAKE_CURRENT_BINARY_DIR}/${target}.layers.stamp")
  add_custom_command(OUTPUT "${_stamp}"
    COMMAND ${CMAKE_COMMAND} -DROOT=${root} -DLAYERS=${layers} -DSTAMP=${_stamp}
            -P "${PROJECT_SOURCE_DIR}/cmake/CheckLayers.cmake"
    DEPENDS ${_sources} "${layers}" "${PROJECT_SOURCE_DIR}/cmake/CheckLayers.cmake"
    COMMENT "Checking the include stack of ${target}"
    VERBATIM)
  add_custom_target(${target}Layers DEPENDS "${_stamp}")
  add_dependencies(${target} ${target}Layers)
endfunction()
