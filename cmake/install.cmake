# What `cmake --install` puts under the prefix: the static libraries with their public headers
# under include/quillmoor, the CMake package (exported targets Quillmoor::core and
# Quillmoor::render) and the pkg-config files; the programs in bin/, the demo's data in
# share/quillmoor/ and the launcher quillmoor-herd that runs the demo from there.
include(CMakePackageConfigHelpers)

set(QUILLMOOR_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Quillmoor)

# The installed files find each other from their own place, so the tree can be installed
# under any prefix (cmake --install --prefix) and moved. `to` may be an absolute folder.
function(quillmoor_install_path out from to)
  if(IS_ABSOLUTE "${to}")
    set(${out} "${to}" PARENT_SCOPE)
  else()
    file(RELATIVE_PATH path "/prefix/${from}" "/prefix/${to}")
    string(REGEX REPLACE "(.)/$" "\\1" path "${path}")
    set(${out} "${path}" PARENT_SCOPE)
  endif()
endfunction()

install(TARGETS quillmoor_core EXPORT QuillmoorCoreTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(EXPORT QuillmoorCoreTargets NAMESPACE Quillmoor:: DESTINATION ${QUILLMOOR_CMAKE_DIR})
if(TARGET quillmoor_render)
  install(TARGETS quillmoor_render EXPORT QuillmoorRenderTargets
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
  install(EXPORT QuillmoorRenderTargets NAMESPACE Quillmoor:: DESTINATION ${QUILLMOOR_CMAKE_DIR})
endif()

foreach(folder ${QUILLMOOR_PUBLIC_FOLDERS})
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/${folder}
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/quillmoor FILES_MATCHING PATTERN "*.hpp")
endforeach()
install(FILES ${QUILLMOOR_GENERATED_INCLUDE}/quillmoor/version.hpp
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/quillmoor)

configure_package_config_file(cmake/QuillmoorConfig.cmake.in
  ${PROJECT_BINARY_DIR}/QuillmoorConfig.cmake INSTALL_DESTINATION ${QUILLMOOR_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/QuillmoorConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/QuillmoorConfig.cmake
  ${PROJECT_BINARY_DIR}/QuillmoorConfigVersion.cmake DESTINATION ${QUILLMOOR_CMAKE_DIR})

quillmoor_install_path(QUILLMOOR_PC_TO_PREFIX ${CMAKE_INSTALL_LIBDIR}/pkgconfig .)
configure_file(cmake/quillmoor.pc.in ${PROJECT_BINARY_DIR}/quillmoor.pc @ONLY)
set(pc_files ${PROJECT_BINARY_DIR}/quillmoor.pc)
if(TARGET quillmoor_render)
  configure_file(cmake/quillmoor-render.pc.in ${PROJECT_BINARY_DIR}/quillmoor-render.pc @ONLY)
  list(APPEND pc_files ${PROJECT_BINARY_DIR}/quillmoor-render.pc)
endif()
install(FILES ${pc_files} DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

foreach(program herd quillmoor)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

if(TARGET herd AND TARGET data)
  install(DIRECTORY ${PROJECT_BINARY_DIR}/data DESTINATION ${CMAKE_INSTALL_DATADIR}/quillmoor
    PATTERN .stamp EXCLUDE)
  quillmoor_install_path(data_folder ${CMAKE_INSTALL_BINDIR} ${CMAKE_INSTALL_DATADIR}/quillmoor)
  if(IS_ABSOLUTE "${data_folder}")
    set(QUILLMOOR_HERD_DATA "${data_folder}")
  else()
    set(QUILLMOOR_HERD_DATA "$bin/${data_folder}")
  endif()
  configure_file(cmake/quillmoor-herd.in ${PROJECT_BINARY_DIR}/quillmoor-herd @ONLY)
  install(PROGRAMS ${PROJECT_BINARY_DIR}/quillmoor-herd DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
