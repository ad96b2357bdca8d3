# SPDX-License-Identifier: Apache-2.0
# varnel.h compiles, included twice, as C89 and C99 with every warning an
# error under -pedantic, and as C++98 and C++17, with each compiler given; its
# version macros work in #if. GCC warns a C host whose output buffer is
# shorter than the array that the header declares, for every function:
#   cmake -DINCLUDE_DIR=<folder of varnel.h> -DWORK=<folder> -DC_COMPILERS=<cc;...>
#         -DCXX_COMPILERS=<c++;...> -P HeaderTest.cmake
cmake_minimum_required(VERSION 3.19)

file(MAKE_DIRECTORY ${WORK})
# Each function is taken with the type that the documentation gives it, so
# that a declaration of another type is noticed.
set(source [=[
#include <varnel.h>
#include <varnel.h>
#if !defined(VARNEL_VERSION_NUMBER) || VARNEL_VERSION_NUMBER < 1000000 || VARNEL_VERSION_MAJOR < 1 \
    || VARNEL_VERSION_NUMBER / 1000000 != VARNEL_VERSION_MAJOR
#error "no release in varnel.h"
#endif
struct functions {
    varnel_status (VARNEL_C_CALL *file)(const char *, unsigned char *);
    varnel_status (VARNEL_C_CALL *pem)(const void *, size_t, unsigned char *);
    varnel_status (VARNEL_C_CALL *modulus)(const unsigned char *, size_t, unsigned char *);
    varnel_status (VARNEL_C_CALL *pkey)(const struct evp_pkey_st *, unsigned char *);
    const char *(VARNEL_C_CALL *text)(void);
    const char *(VARNEL_C_CALL *status_text)(varnel_status);
    int (VARNEL_C_CALL *number)(void);
};
static const struct functions hash = {varnel_key_hash_file, varnel_key_hash_pem,
    varnel_key_hash_modulus, varnel_key_hash_pkey, varnel_version, varnel_status_text, varnel_version_number};
static const struct functions block = {varnel_key_block_file, varnel_key_block_der,
    varnel_key_block_modulus, varnel_key_block_pkey, varnel_build_date, varnel_status_text, varnel_version_number};
static const struct functions other = {varnel_key_hash_file, varnel_key_hash_der,
    varnel_key_hash_modulus, varnel_key_hash_pkey, varnel_version, varnel_status_text, varnel_version_number};
static const struct functions block_pem = {varnel_key_block_file, varnel_key_block_pem,
    varnel_key_block_modulus, varnel_key_block_pkey, varnel_build_date, varnel_status_text, varnel_version_number};
int varnel_header_test(void);
int varnel_header_test(void)
{
    unsigned char out[VARNEL_KEY_BLOCK_SIZE];
    varnel_status status = hash.modulus((const unsigned char *)0, 0, out);
    return (int)status + (hash.text != block.text) + (other.pem != block_pem.pem)
           + VARNEL_KEY_HASH_SIZE + VARNEL_OK + VARNEL_ERR_OPENSSL;
}
]=])
file(WRITE ${WORK}/header.c "${source}")
file(WRITE ${WORK}/header.cpp "${source}")

set(warnings -Wall -Wextra -Werror -pedantic-errors)
set(count 0)
# compile(<compiler> <arguments...>)
function(compile compiler)
    execute_process(COMMAND ${compiler} -fsyntax-only -I${INCLUDE_DIR} ${warnings} ${ARGN}
        RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "${compiler} ${ARGN} does not take varnel.h:\n${output}")
    endif()
    message(STATUS "${compiler} ${ARGN}: compiles")
    math(EXPR count "${count} + 1")
    set(count ${count} PARENT_SCOPE)
endfunction()
foreach(compiler IN LISTS C_COMPILERS)
    foreach(standard c89 c99)
        compile(${compiler} -std=${standard} -Wstrict-prototypes -Wmissing-prototypes ${WORK}/header.c)
    endforeach()
endforeach()
foreach(compiler IN LISTS CXX_COMPILERS)
    foreach(standard c++98 c++17)
        compile(${compiler} -std=${standard} -x c++ ${WORK}/header.cpp)
    endforeach()
endforeach()
if(count LESS 4)
    message(FATAL_ERROR "only ${count} compilations: give a C and a C++ compiler")
endif()

# Output buffers too short for what the header declares: 8 bytes from
# malloc, and arrays one byte short. GCC (from version 11) warns of each call
# at any optimisation level; other compilers may not.
set(short_buffers [=[
#include <varnel.h>
#include <stdlib.h>
int varnel_short_buffers(const void *data, size_t length, const struct evp_pkey_st *key);
int varnel_short_buffers(const void *data, size_t length, const struct evp_pkey_st *key)
{
    unsigned char *small = (unsigned char *)malloc(8);
    unsigned char hash[VARNEL_KEY_HASH_SIZE - 1];
    unsigned char block[VARNEL_KEY_BLOCK_SIZE - 1];
    int sum = 0;
    sum += varnel_key_hash_file("key.pem", small);
    sum += varnel_key_hash_pem(data, length, hash);
    sum += varnel_key_hash_der(data, length, small);
    sum += varnel_key_hash_modulus((const unsigned char *)data, length, hash);
    sum += varnel_key_hash_pkey(key, small);
    sum += varnel_key_block_file("key.pem", block);
    sum += varnel_key_block_pem(data, length, small);
    sum += varnel_key_block_der(data, length, block);
    sum += varnel_key_block_modulus((const unsigned char *)data, length, small);
    sum += varnel_key_block_pkey(key, block);
    free(small);
    return sum;
}
]=])
file(WRITE ${WORK}/short-buffers.c "${short_buffers}")
string(REGEX MATCHALL "varnel_key_[a-z_]+\\(" short_calls "${short_buffers}")
set(gcc_checked 0)
foreach(compiler IN LISTS C_COMPILERS)
    execute_process(COMMAND ${compiler} -dumpfullversion OUTPUT_VARIABLE version OUTPUT_STRIP_TRAILING_WHITESPACE)
    execute_process(COMMAND ${compiler} --version OUTPUT_VARIABLE about)
    if(about MATCHES "clang" OR NOT about MATCHES "GCC|gcc" OR version VERSION_LESS 11)
        continue()
    endif()
    foreach(level -O0 -O2)
        # (In the C locale, for plain quotes in the messages.)
        execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C
                                ${compiler} -std=c89 -c ${level} -I${INCLUDE_DIR} ${WORK}/short-buffers.c
                                -o ${WORK}/short-buffers.o
            OUTPUT_VARIABLE output ERROR_VARIABLE output)
        foreach(call IN LISTS short_calls)
            string(REGEX REPLACE "\\($" "" function "${call}")
            if(NOT output MATCHES "'${function}' accessing [0-9]+ bytes in a region of size [0-9]+ \\[-Wstringop-overflow=\\]")
                message(FATAL_ERROR "${compiler} ${level} does not warn that ${function} gets a short buffer:\n${output}")
            endif()
        endforeach()
    endforeach()
    message(STATUS "${compiler}: warns of each short output buffer")
    math(EXPR gcc_checked "${gcc_checked} + 1")
endforeach()
if(gcc_checked EQUAL 0)
    message(FATAL_ERROR "no GCC of version 11 or later among ${C_COMPILERS}: the short buffers were not checked")
endif()
