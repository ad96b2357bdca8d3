# SPDX-License-Identifier: Apache-2.0
#
# The Windows SDK: what `cmake --install` puts into a prefix of the Windows
# build, and the archive libVarnel-<version>-windows-x86-x64.zip made from it
# by the target win32_archive. Beside the project's own files the prefix holds
# what a MinGW host needs and nothing else: the run-time DLLs, the headers and
# import libraries of Qt 5 Core and libcrypto (QString is part of the
# interface, and the RSA calls take OpenSSL's key objects), a CMake package
# and pkg-config files that find them there, tool-chain files that find the
# package, the project's documentation, and the licence texts and source
# offer of every DLL from another project. Beside them the C interface for
# any host, 32-bit (x86) and 64-bit (x64): varnel-c.dll in bin/ and bin64/,
# with the varnel-keyhash.exe of the same architecture beside each,
# its MinGW and MSVC import libraries in lib/ and lib64/, include/varnel.h,
# for 64-bit hosts a CMake package and pkg-config file of its own in lib64/,
# to which the package in lib/ hands a 64-bit host, and python/ with a wheel
# of the Python module for each architecture. Every module in the archive's
# bin/ and bin64/ is stripped of its debug sections.

if(NOT WIN32 OR NOT varnel_is_top_level)
    return()
endif()
if(NOT VARNEL_DEPS_PREFIX OR NOT EXISTS "${VARNEL_DEPS_PREFIX}/bin/Qt5Core.dll")
    message(STATUS "No dependency prefix of scripts/windows/build-deps.sh: no Windows SDK archive")
    return()
endif()

# Named for the architectures it serves: x86 (bin/, lib/) and x64 (bin64/, lib64/).
set(varnel_sdk_name libVarnel-${PROJECT_VERSION}-windows-x86-x64)
set(varnel_doc_dir ${CMAKE_INSTALL_DATADIR}/doc/Varnel)
get_filename_component(varnel_deps_cache "${VARNEL_DEPS_PREFIX}" DIRECTORY)

install(FILES
        ${VARNEL_RUNTIME_DLL_DIR}/Qt5Core.dll
        ${VARNEL_RUNTIME_DLL_DIR}/libcrypto-3.dll
        ${VARNEL_RUNTIME_DLL_DIR}/libstdc++-6.dll
        ${VARNEL_RUNTIME_DLL_DIR}/libgcc_s_dw2-1.dll
        ${VARNEL_RUNTIME_DLL_DIR}/libwinpthread-1.dll
    DESTINATION ${CMAKE_INSTALL_BINDIR})
# Qt's public headers only: the versioned folder holds its private ones.
install(DIRECTORY ${VARNEL_DEPS_PREFIX}/include/QtCore ${VARNEL_DEPS_PREFIX}/include/openssl
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
    REGEX "/QtCore/[0-9][^/]*$" EXCLUDE)
install(FILES ${VARNEL_DEPS_PREFIX}/lib/libQt5Core.a ${VARNEL_DEPS_PREFIX}/lib/libcrypto.dll.a
    DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES ${CMAKE_CURRENT_LIST_DIR}/VarnelBundledDependencies.cmake
    DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/${VARNEL_PACKAGE_NAME})
# MinGW tool-chain files usually search for packages below their find roots
# only (CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY), where CMAKE_PREFIX_PATH alone
# does not reach the unpacked archive: these have the archive among them.
foreach(varnel_sdk_arch i686:x86:32 x86_64:AMD64:64)
    string(REPLACE ":" ";" varnel_sdk_arch ${varnel_sdk_arch})
    list(GET varnel_sdk_arch 0 varnel_sdk_machine)
    list(GET varnel_sdk_arch 1 varnel_sdk_processor)
    list(GET varnel_sdk_arch 2 varnel_sdk_bits)
    set(varnel_sdk_triple ${varnel_sdk_machine}-w64-mingw32)
    configure_file(${CMAKE_CURRENT_LIST_DIR}/toolchains/sdk-mingw-w64.cmake.in
        ${PROJECT_BINARY_DIR}/sdk-toolchain/${varnel_sdk_triple}.cmake @ONLY)
    install(FILES ${PROJECT_BINARY_DIR}/sdk-toolchain/${varnel_sdk_triple}.cmake DESTINATION toolchain)
endforeach()

# --- the C interface and the tool for 64-bit Windows ------------------------------
# bin/varnel-c.dll, bin/varnel-keyhash.exe, the import libraries and
# include/varnel.h are this build's. The x86_64 builds of varnel-c.dll and
# varnel-keyhash.exe come from a build of its own in x86_64/build, with the
# x86_64 tool-chain file and without Qt, which the archive target makes, and
# which installs into the same prefix with bin64/ and lib64/ for its bin/
# and lib/: bin64/varnel-c.dll, bin64/varnel-keyhash.exe, the DLL's two
# import libraries in lib64/, and its CMake package and pkg-config file
# there; what both builds install besides (include/varnel.h, the man page)
# is the same file. (Its steps' stamps are in x86_64/ too.) This package
# hands 64-bit hosts to that one (cmake/VarnelConfig.cmake.in).
set(VARNEL_OTHER_ARCH_PACKAGE_DIR ../../../lib64/cmake/${VARNEL_PACKAGE_NAME})
include(ExternalProject)
set(varnel_x86_64_build ${PROJECT_BINARY_DIR}/x86_64/build)
# Everything that it installs: the man page too, which pandoc makes there
# when it makes it here.
set(varnel_x86_64_targets VarnelC varnel_c_msvc_import_library varnel-keyhash)
if(TARGET varnel_keyhash_man_page)
    list(APPEND varnel_x86_64_targets varnel_keyhash_man_page)
endif()
ExternalProject_Add(varnel_c_x86_64
    PREFIX ${PROJECT_BINARY_DIR}/x86_64
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${varnel_x86_64_build}
    CMAKE_ARGS
        -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/toolchains/x86_64-w64-mingw32.cmake
        -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
        -DVARNEL_WITH_QT=OFF -DVARNEL_BUILD_TESTS=OFF -DVARNEL_BUILD_TOOL=ON
        -DVARNEL_INSTALL=ON -DCMAKE_INSTALL_BINDIR=bin64 -DCMAKE_INSTALL_LIBDIR=lib64
    BUILD_COMMAND ${CMAKE_COMMAND} --build ${varnel_x86_64_build} --target ${varnel_x86_64_targets}
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    EXCLUDE_FROM_ALL ON)
# Installed once the archive target has built it.
install(CODE "
    if(EXISTS \"${varnel_x86_64_build}/bin/varnel-c.dll\")
        execute_process(COMMAND \"${CMAKE_COMMAND}\" --install \"${varnel_x86_64_build}\"
                                --prefix \"\${CMAKE_INSTALL_PREFIX}\" RESULT_VARIABLE varnel_x86_64_installed)
        if(NOT varnel_x86_64_installed EQUAL 0)
            message(FATAL_ERROR \"The 64-bit C library and tool do not install from ${varnel_x86_64_build}\")
        endif()
    endif()")
find_program(VARNEL_X86_64_STRIP NAMES x86_64-w64-mingw32-strip)
if(NOT VARNEL_X86_64_STRIP)
    message(FATAL_ERROR "The Windows SDK archive needs x86_64-w64-mingw32-strip "
                        "(scripts/windows/install-toolchain.sh installs it)")
endif()

# --- licence texts and source offer ---------------------------------------------
# The Qt and OpenSSL DLLs are built from Debian's source packages (their
# versions are in build-deps.sh's stamps, their copyright files in the
# downloaded sources); the GCC and MinGW run-time DLLs come from the
# installed tool-chain packages.
# The version a stamp names is the one that was built; a new build of the
# dependency rewrites its stamp, and that runs CMake again, so the notices
# always name what is in the archive.
function(varnel_built_source_version out_var name)
    set(stamp "${varnel_deps_cache}/stamps/${name}.stamp")
    if(EXISTS "${stamp}")
        file(STRINGS "${stamp}" line LIMIT_COUNT 1)
        set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${stamp}")
    endif()
    if(NOT line MATCHES "^${name} ([^ ]+) ")
        message(FATAL_ERROR "${stamp} does not name the version of ${name} that was built")
    endif()
    set(${out_var} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()

function(varnel_installed_package out_var package)
    execute_process(
        COMMAND dpkg-query -W "-f=\${Version} \${source:Package} \${source:Version}" ${package}
        OUTPUT_VARIABLE fields RESULT_VARIABLE rc ERROR_QUIET)
    if(NOT rc EQUAL 0 OR NOT fields MATCHES "^([^ ]+) ([^ ]+) ([^ ]+)$")
        message(FATAL_ERROR "dpkg-query knows no installed package ${package}")
    endif()
    set(${out_var}_VERSION "${CMAKE_MATCH_1}" PARENT_SCOPE)
    set(${out_var}_SOURCE "${CMAKE_MATCH_2}" PARENT_SCOPE)
    set(${out_var}_SOURCE_VERSION "${CMAKE_MATCH_3}" PARENT_SCOPE)
endfunction()

# debian/copyright of the downloaded source package <source> <version>.
function(varnel_source_copyright source version destination)
    string(REGEX REPLACE "^[0-9]+:" "" version "${version}")
    file(GLOB tarball "${varnel_deps_cache}/src/${source}_${version}.debian.tar.*")
    if(NOT tarball)
        message(FATAL_ERROR "${source} ${version}: no Debian tarball in ${varnel_deps_cache}/src")
    endif()
    execute_process(COMMAND tar -xOf ${tarball} debian/copyright
        OUTPUT_FILE "${destination}" RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "cannot read debian/copyright from ${tarball}")
    endif()
endfunction()

varnel_built_source_version(QT_SOURCE_VERSION qtbase)
varnel_built_source_version(OPENSSL_SOURCE_VERSION openssl)
varnel_installed_package(GCC_RUNTIME gcc-mingw-w64-i686-posix-runtime)
varnel_installed_package(MINGW_RUNTIME mingw-w64-i686-dev)
# varnel-c.dll links the static GCC run-time and winpthreads of the same
# source packages, for bin64/ of their x86_64 builds.
varnel_installed_package(GCC_X86_64 gcc-mingw-w64-x86-64-posix)
varnel_installed_package(MINGW_X86_64 mingw-w64-x86-64-dev)
if(NOT GCC_X86_64_SOURCE_VERSION STREQUAL GCC_RUNTIME_SOURCE_VERSION
   OR NOT MINGW_X86_64_SOURCE_VERSION STREQUAL MINGW_RUNTIME_SOURCE_VERSION)
    message(FATAL_ERROR "The i686 and x86_64 MinGW-w64 tool chains come from different source versions: "
        "the notices name one (install both from the same Debian release)")
endif()
# gcc-mingw-w64 builds the GCC of Debian's gcc-<major> source package, whose
# version leads its own: 12.2.0-14+deb12u1+25.2+b1 is gcc-12 12.2.0-14+deb12u1.
string(FIND "${GCC_RUNTIME_VERSION}" "+${GCC_RUNTIME_SOURCE_VERSION}" varnel_gcc_end REVERSE)
string(SUBSTRING "${GCC_RUNTIME_VERSION}" 0 ${varnel_gcc_end} GCC_SOURCE_VERSION)
string(REGEX MATCH "^[0-9]+" varnel_gcc_major "${GCC_SOURCE_VERSION}")
set(GCC_SOURCE gcc-${varnel_gcc_major})

set(varnel_notices_dir ${PROJECT_BINARY_DIR}/third-party)
file(REMOVE_RECURSE ${varnel_notices_dir})
file(MAKE_DIRECTORY ${varnel_notices_dir}/qtbase ${varnel_notices_dir}/openssl
                    ${varnel_notices_dir}/gcc-runtime ${varnel_notices_dir}/winpthreads)
varnel_source_copyright(qtbase-opensource-src ${QT_SOURCE_VERSION} ${varnel_notices_dir}/qtbase/copyright)
varnel_source_copyright(openssl ${OPENSSL_SOURCE_VERSION} ${varnel_notices_dir}/openssl/copyright)
file(COPY /usr/share/common-licenses/LGPL-3 /usr/share/common-licenses/GPL-3
    DESTINATION ${varnel_notices_dir}/qtbase)
file(COPY /usr/share/common-licenses/Apache-2.0 DESTINATION ${varnel_notices_dir}/openssl)
file(COPY /usr/share/doc/gcc-mingw-w64-i686-posix-runtime/copyright /usr/share/common-licenses/GPL-3
    DESTINATION ${varnel_notices_dir}/gcc-runtime)
file(COPY /usr/share/doc/mingw-w64-i686-dev/copyright DESTINATION ${varnel_notices_dir}/winpthreads)
# The template's first line is its licence tag, not part of the notice.
file(READ ${CMAKE_CURRENT_LIST_DIR}/ThirdPartyNotices.txt.in varnel_notices)
string(REGEX REPLACE "^#[^\n]*\n" "" varnel_notices "${varnel_notices}")
string(CONFIGURE "${varnel_notices}" varnel_notices @ONLY)
file(WRITE ${varnel_notices_dir}/NOTICES.txt "${varnel_notices}")

# The README with every page of docs/ beside it as in the source tree, so
# that its links, and theirs, lead to files in the archive.
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
    DESTINATION ${varnel_doc_dir})
file(GLOB varnel_doc_pages CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/*.md)
install(FILES ${varnel_doc_pages} DESTINATION ${varnel_doc_dir}/docs)
install(DIRECTORY ${varnel_notices_dir}/ DESTINATION ${varnel_doc_dir}/third-party)

# --- pkg-config files of Qt 5 Core and libcrypto ---------------------------------
# varnel.pc requires Qt5Core and libcrypto; these describe the archive's own
# copies, with folders relative to the file, as varnel.pc's are. (The .pc
# file of the Qt build names the build machine's prefix.)
function(varnel_sdk_pc_file name description version libs cflags)
    file(RELATIVE_PATH prefix "/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/")
    string(REGEX REPLACE "/$" "" prefix "${prefix}")
    string(REGEX REPLACE "^[0-9]+:" "" version "${version}")
    string(REGEX MATCH "^[0-9.]+" version "${version}")
    file(WRITE ${PROJECT_BINARY_DIR}/sdk-pkgconfig/${name}.pc
"prefix=\${pcfiledir}/${prefix}
libdir=\${prefix}/${CMAKE_INSTALL_LIBDIR}
includedir=\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}

Name: ${name}
Description: ${description}
Version: ${version}
Libs: ${libs}
Cflags: ${cflags}
")
endfunction()
varnel_sdk_pc_file(Qt5Core "Qt 5 Core, as shipped in the libVarnel SDK" "${QT_SOURCE_VERSION}"
    "-L\${libdir} -lQt5Core" "-DQT_CORE_LIB -I\${includedir}/QtCore -I\${includedir}")
varnel_sdk_pc_file(libcrypto "OpenSSL's libcrypto, as shipped in the libVarnel SDK" "${OPENSSL_SOURCE_VERSION}"
    "-L\${libdir} -lcrypto" "-I\${includedir}")
install(FILES ${PROJECT_BINARY_DIR}/sdk-pkgconfig/Qt5Core.pc ${PROJECT_BINARY_DIR}/sdk-pkgconfig/libcrypto.pc
    DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# --- the archive --------------------------------------------------------------------
# Installed into a staging folder and zipped there with sorted entries and the
# time of SOURCE_DATE_EPOCH, so that the archive is as reproducible as the
# files in it. SHA256SUMS is written beside it.
if(NOT CMAKE_STRIP)
    message(FATAL_ERROR "The Windows SDK archive needs the tool chain's strip (CMAKE_STRIP)")
endif()
set(varnel_sdk_stage ${PROJECT_BINARY_DIR}/sdk-stage)
set(VARNEL_SDK_ARCHIVE ${PROJECT_BINARY_DIR}/${varnel_sdk_name}.zip)
# python/ of the archive: a wheel of the varnel module for each architecture,
# with the stripped varnel-c.dll of bin/ or bin64/ and the DLL's notices in
# it (scripts/python-wheel.py, offline with Debian's python3-build).
set(varnel_python_wheel_commands "")
foreach(varnel_wheel ${CMAKE_INSTALL_BINDIR}:win32 bin64:win_amd64)
    string(REPLACE ":" ";" varnel_wheel "${varnel_wheel}")
    list(GET varnel_wheel 0 varnel_wheel_bin)
    list(GET varnel_wheel 1 varnel_wheel_platform)
    list(APPEND varnel_python_wheel_commands
        COMMAND ${VARNEL_SYSTEM_PYTHON} ${PROJECT_SOURCE_DIR}/scripts/python-wheel.py
                ${varnel_sdk_stage}/${varnel_sdk_name}/python
                --dll ${varnel_sdk_stage}/${varnel_sdk_name}/${varnel_wheel_bin}/varnel-c.dll
                --platform ${varnel_wheel_platform}
                --notices ${varnel_sdk_stage}/${varnel_sdk_name}/${varnel_doc_dir}/third-party)
endforeach()
add_custom_target(win32_archive
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${varnel_sdk_stage}
    COMMAND ${CMAKE_COMMAND} --install ${PROJECT_BINARY_DIR} --prefix ${varnel_sdk_stage}/${varnel_sdk_name}
    COMMAND /bin/bash ${PROJECT_SOURCE_DIR}/scripts/windows/strip-debug.sh
            ${CMAKE_STRIP} ${varnel_sdk_stage}/${varnel_sdk_name}/${CMAKE_INSTALL_BINDIR}
    COMMAND /bin/bash ${PROJECT_SOURCE_DIR}/scripts/windows/strip-debug.sh
            ${VARNEL_X86_64_STRIP} ${varnel_sdk_stage}/${varnel_sdk_name}/bin64
    ${varnel_python_wheel_commands}
    COMMAND ${VARNEL_SYSTEM_PYTHON} ${PROJECT_SOURCE_DIR}/scripts/windows/make-zip.py
            ${varnel_sdk_stage} ${varnel_sdk_name} ${VARNEL_SDK_ARCHIVE}
    COMMENT "Making ${varnel_sdk_name}.zip"
    VERBATIM)
add_dependencies(win32_archive Varnel Tessik VarnelC varnel_c_msvc_import_library varnel_c_x86_64)
if(TARGET varnel-keyhash)
    add_dependencies(win32_archive varnel-keyhash)
endif()
