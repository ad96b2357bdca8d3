// SPDX-License-Identifier: Apache-2.0
// A PKCS #11 module for what SoftHSM2 cannot show: a module that does not
// start, a slot without a token, and a module that blocks. Loaded through a
// URI's module-path; what it does is set by VARNEL_FAKE_MODULE when it is
// initialised:
//   fail-start   C_Initialize fails with CKR_DEVICE_ERROR
//   empty-slot   one slot, "Fake reader", without a token
//   block        C_GetSlotList waits until varnel_fake_module_release()
//                (at most 20 s), then lists no slot
#include <p11-kit/pkcs11.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

enum class Mode { EmptySlot, FailStart, Block };

std::atomic<Mode> mode{Mode::EmptySlot};
std::mutex mutex;
std::condition_variable released;
bool isReleased = false;

void padded(unsigned char *field, std::size_t size, const char *text)
{
    std::memset(field, ' ', size);
    std::memcpy(field, text, std::strlen(text));
}

CK_RV initialize(void *)
{
    const char *wanted = std::getenv("VARNEL_FAKE_MODULE");
    const std::string text = wanted ? wanted : "";
    mode = text == "fail-start" ? Mode::FailStart : text == "block" ? Mode::Block : Mode::EmptySlot;
    return mode == Mode::FailStart ? CKR_DEVICE_ERROR : CKR_OK;
}

CK_RV finalize(void *)
{
    return CKR_OK;
}

CK_RV getInfo(CK_INFO *info)
{
    std::memset(info, 0, sizeof *info);
    info->cryptokiVersion = {2, 40};
    padded(info->manufacturerID, sizeof info->manufacturerID, "libVarnel tests");
    padded(info->libraryDescription, sizeof info->libraryDescription, "Fake module");
    return CKR_OK;
}

CK_RV getSlotList(CK_BBOOL tokenPresent, CK_SLOT_ID *list, CK_ULONG *count)
{
    if (mode == Mode::Block) {
        std::unique_lock<std::mutex> lock(mutex);
        released.wait_for(lock, std::chrono::seconds(20), [] { return isReleased; });
        *count = 0;
        return CKR_OK;
    }
    const CK_ULONG slots = tokenPresent ? 0 : 1;
    if (list && *count < slots) {
        *count = slots;
        return CKR_BUFFER_TOO_SMALL;
    }
    if (list && slots)
        list[0] = 1;
    *count = slots;
    return CKR_OK;
}

CK_RV getSlotInfo(CK_SLOT_ID slot, CK_SLOT_INFO *info)
{
    if (slot != 1)
        return CKR_SLOT_ID_INVALID;
    std::memset(info, 0, sizeof *info);
    padded(info->slotDescription, sizeof info->slotDescription, "Fake reader");
    padded(info->manufacturerID, sizeof info->manufacturerID, "libVarnel tests");
    info->flags = CKF_REMOVABLE_DEVICE | CKF_HW_SLOT;
    return CKR_OK;
}

CK_RV getTokenInfo(CK_SLOT_ID, CK_TOKEN_INFO *)
{
    return CKR_TOKEN_NOT_PRESENT;
}

CK_RV getFunctionList(CK_FUNCTION_LIST **list);

CK_FUNCTION_LIST functions = [] {
    CK_FUNCTION_LIST f{};
    f.version = {2, 40};
    f.C_Initialize = initialize;
    f.C_Finalize = finalize;
    f.C_GetInfo = getInfo;
    f.C_GetFunctionList = getFunctionList;
    f.C_GetSlotList = getSlotList;
    f.C_GetSlotInfo = getSlotInfo;
    f.C_GetTokenInfo = getTokenInfo;
    return f;
}();

CK_RV getFunctionList(CK_FUNCTION_LIST **list)
{
    *list = &functions;
    return CKR_OK;
}

} // namespace

FAKE_EXPORT CK_RV C_GetFunctionList(CK_FUNCTION_LIST **list)
{
    return getFunctionList(list);
}

FAKE_EXPORT void varnel_fake_module_release()
{
    const std::lock_guard<std::mutex> lock(mutex);
    isReleased = true;
    released.notify_all();
}
