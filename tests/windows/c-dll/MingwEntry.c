/* SPDX-License-Identifier: Apache-2.0 */
/* The start of the MinGW host: a C program with MinGW's run-time. */
#include "Host.h"

int main(void)
{
    return host_main();
}
