# SPDX-License-Identifier: Apache-2.0
# The CMake package and the pkg-config file of an installed libVarnel, and the
# CMake package of the build folder. The targets' own install rules sit beside
# the targets; this file adds what describes the installed copy to its hosts.

include(CMakePackageConfigHelpers)

# The package and the pkg-config file carry the names of this build's Qt
# major version (VARNEL_PACKAGE_NAME, VARNEL_PKGCONFIG_NAME).
set(varnel_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/${VARNEL_PACKAGE_NAME})
set(varnel_pkgconfig_dir ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# Installed outside the linker's default folders, libVarnel finds libTessik
# relative to itself, so that the installed tree runs from any prefix, also
# after it has been moved (a DESTDIR staging folder). In a default folder
# nothing is added. The tool links none of the project's shared libraries.
list(FIND CMAKE_CXX_IMPLICIT_LINK_DIRECTORIES "${CMAKE_INSTALL_FULL_LIBDIR}" varnel_libdir_is_default)
if(varnel_libdir_is_default EQUAL -1 AND NOT WIN32 AND NOT APPLE AND VARNEL_WITH_QT)
    set_target_properties(Varnel Tessik PROPERTIES INSTALL_RPATH "$ORIGIN")
endif()

# Two sets of targets, so that a host of the C library alone needs no Qt:
# Varnel::Varnel and Varnel::Tessik (the components Varnel and Tessik), and
# Varnel::C (the component C). The same package for the build folder: a host
# can set Varnel_DIR (or VarnelQt6_DIR) to it and use the libraries without
# installing them.
set(varnel_export_sets VarnelCTargets)
if(VARNEL_WITH_QT)
    list(APPEND varnel_export_sets VarnelTargets)
endif()
foreach(export_set IN LISTS varnel_export_sets)
    string(REPLACE "Varnel" "${VARNEL_PACKAGE_NAME}" export_file "${export_set}")
    install(EXPORT ${export_set}
        NAMESPACE Varnel::
        FILE ${export_file}.cmake
        DESTINATION ${varnel_cmake_dir})
    export(EXPORT ${export_set}
        NAMESPACE Varnel::
        FILE ${PROJECT_BINARY_DIR}/${export_file}.cmake)
endforeach()

configure_package_config_file(
    ${CMAKE_CURRENT_LIST_DIR}/VarnelConfig.cmake.in
    ${PROJECT_BINARY_DIR}/${VARNEL_PACKAGE_NAME}Config.cmake
    INSTALL_DESTINATION ${varnel_cmake_dir}
    NO_SET_AND_CHECK_MACRO)
# SameMajorVersion: the SONAME carries the major version, and only a release
# of the same major version keeps the interface. A package that also serves
# hosts of another pointer size (the Windows SDK, whose package of its 64-bit
# C library is VARNEL_OTHER_ARCH_PACKAGE_DIR) takes hosts of either, and its
# config tells them apart.
if(VARNEL_OTHER_ARCH_PACKAGE_DIR)
    set(varnel_package_architecture ARCH_INDEPENDENT)
endif()
write_basic_package_version_file(
    ${PROJECT_BINARY_DIR}/${VARNEL_PACKAGE_NAME}ConfigVersion.cmake
    VERSION ${PROJECT_VERSION}
    COMPATIBILITY SameMajorVersion
    ${varnel_package_architecture})
install(FILES
        ${PROJECT_BINARY_DIR}/${VARNEL_PACKAGE_NAME}Config.cmake
        ${PROJECT_BINARY_DIR}/${VARNEL_PACKAGE_NAME}ConfigVersion.cmake
    DESTINATION ${varnel_cmake_dir})

# The .pc file names its folders relative to its own place, so that it stays
# right when the tree is installed with another prefix than it was
# configured with (cmake --install --prefix) or moved afterwards.
file(RELATIVE_PATH varnel_pc_prefix
    "${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig" "${CMAKE_INSTALL_PREFIX}")
string(REGEX REPLACE "/$" "" varnel_pc_prefix "${varnel_pc_prefix}")
file(RELATIVE_PATH varnel_pc_libdir "${CMAKE_INSTALL_PREFIX}" "${CMAKE_INSTALL_FULL_LIBDIR}")
file(RELATIVE_PATH varnel_pc_includedir "${CMAKE_INSTALL_PREFIX}" "${CMAKE_INSTALL_FULL_INCLUDEDIR}")
if(VARNEL_WITH_QT)
    configure_file(${CMAKE_CURRENT_LIST_DIR}/varnel.pc.in ${PROJECT_BINARY_DIR}/${VARNEL_PKGCONFIG_NAME}.pc @ONLY)
    install(FILES ${PROJECT_BINARY_DIR}/${VARNEL_PKGCONFIG_NAME}.pc DESTINATION ${varnel_pkgconfig_dir})
endif()
# The C library's own, the same for every build: it has no Qt in it.
configure_file(${CMAKE_CURRENT_LIST_DIR}/varnel-c.pc.in ${PROJECT_BINARY_DIR}/varnel-c.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/varnel-c.pc DESTINATION ${varnel_pkgconfig_dir})
