# SPDX-License-Identifier: Apache-2.0
# varnel-c.dll: the C library as a DLL that any Windows host can load, built
# with MSVC, MinGW, .NET or Python alike, whatever else its process holds or
# its folders, the current folder and PATH offer. So it imports Windows
# system DLLs alone: libcrypto (the static one of cmake/StaticOpenSSL.cmake)
# and the GCC run-time (libgcc, libstdc++, winpthread) are linked into it.
# It exports the functions of varnel.h by their undecorated names
# (varnel-c.def), carries a version record, and comes with two import
# libraries: MinGW's libvarnel-c.dll.a, which the linker writes, and
# varnel-c.lib for MSVC's linker, which dlltool makes from the .def file.

set(varnel_c_rc ${CMAKE_CURRENT_BINARY_DIR}/generated/VarnelC.rc)
configure_file(VarnelC.rc.in ${varnel_c_rc} @ONLY)
target_sources(VarnelC PRIVATE DllMainWindows.cpp ${varnel_c_rc})
set_target_properties(VarnelC PROPERTIES
    # varnel-c.dll, as DLLs for every tool chain are named.
    PREFIX ""
    # libcrypto.a, also for what the core calls (cmake/CMakeLists.txt).
    VARNEL_STATIC_CRYPTO ON)
target_link_options(VarnelC PRIVATE -static)

if(NOT CMAKE_DLLTOOL)
    message(FATAL_ERROR "varnel-c.lib needs the tool chain's dlltool (CMAKE_DLLTOOL)")
endif()
# dlltool names the library's members after the path it is given: a
# relative one, so that the bytes do not depend on the build folder.
set(varnel_c_msvc_import_library ${CMAKE_CURRENT_BINARY_DIR}/varnel-c.lib)
add_custom_command(OUTPUT ${varnel_c_msvc_import_library}
    COMMAND ${CMAKE_DLLTOOL} --input-def ${CMAKE_CURRENT_SOURCE_DIR}/varnel-c.def
            --dllname varnel-c.dll --output-lib varnel-c.lib
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    DEPENDS varnel-c.def
    COMMENT "Making varnel-c.lib, the import library for MSVC's linker"
    VERBATIM)
add_custom_target(varnel_c_msvc_import_library ALL DEPENDS ${varnel_c_msvc_import_library})
set_target_properties(VarnelC PROPERTIES VARNEL_MSVC_IMPORT_LIBRARY ${varnel_c_msvc_import_library})
# Beside libvarnel-c.dll.a, which the library's install rule puts there.
if(VARNEL_INSTALL)
    install(FILES ${varnel_c_msvc_import_library} DESTINATION ${CMAKE_INSTALL_LIBDIR})
endif()
