// SPDX-License-Identifier: Apache-2.0
#include "VarnelLib.h"

#include "VarnelBuildDate.h"
#include "VarnelVersion.h"

namespace {

// Each text is stored once, in read-only data; both forms of an operation
// hand out the address of the same array.
constexpr char kVersionText[] = VARNEL_VERSION_TEXT;
constexpr char kBuildDateText[] = VARNEL_BUILD_DATE_TEXT;

} // namespace

const char *VarnelLib::getVersion()
{
    return kVersionText;
}

const char *VarnelLib::getBuildDate()
{
    return kBuildDateText;
}

const char *VarnelLib_getVersion()
{
    return kVersionText;
}

const char *VarnelLib_getBuildDate()
{
    return kBuildDateText;
}
