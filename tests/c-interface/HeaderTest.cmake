# SPDX-License-Identifier: Apache-2.0
# varnel.h compiles, included twice, as C89 and C99 with every warning an
# error under -pedantic, and as C++98 and C++17, with each compiler given:
#   cmake -DINCLUDE_DIR=<folder of varnel.h> -DWORK=<folder> -DC_COMPILERS=<cc;...>
#         -DCXX_COMPILERS=<c++;...> -P HeaderTest.cmake
cmake_minimum_required(VERSION 3.19)

file(MAKE_DIRECTORY ${WORK})
# Each function is taken with the type that the documentation gives it, so
# that a declaration of another type is noticed.
set(source [=[
#include <varnel.h>
#include <varnel.h>
struct functions {
    varnel_status (VARNEL_C_CALL *file)(const char *, unsigned char *);
    varnel_status (VARNEL_C_CALL *pem)(const void *, size_t, unsigned char *);
    varnel_status (VARNEL_C_CALL *modulus)(const unsigned char *, size_t, unsigned char *);
    varnel_status (VARNEL_C_CALL *pkey)(const struct evp_pkey_st *, unsigned char *);
    const char *(VARNEL_C_CALL *text)(void);
    const char *(VARNEL_C_CALL *status_text)(varnel_status);
};
static const struct functions hash = {varnel_key_hash_file, varnel_key_hash_pem,
    varnel_key_hash_modulus, varnel_key_hash_pkey, varnel_version, varnel_status_text};
static const struct functions block = {varnel_key_block_file, varnel_key_block_der,
    varnel_key_block_modulus, varnel_key_block_pkey, varnel_build_date, varnel_status_text};
static const struct functions other = {varnel_key_hash_file, varnel_key_hash_der,
    varnel_key_hash_modulus, varnel_key_hash_pkey, varnel_version, varnel_status_text};
static const struct functions block_pem = {varnel_key_block_file, varnel_key_block_pem,
    varnel_key_block_modulus, varnel_key_block_pkey, varnel_build_date, varnel_status_text};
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
