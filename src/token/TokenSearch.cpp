// SPDX-License-Identifier: Apache-2.0
#include "TokenSearch.h"

#include "TokenObjects.h"

#include <algorithm>
#include <cstdio>

namespace varnel {
namespace token {
namespace {

// A module that keeps handing out objects is not followed for ever.
constexpr std::size_t kMostObjects = 100000;

std::string reasonOf(const P11Kit &kit, CK_RV rv)
{
    return kit.p11_kit_strerror(rv);
}

std::string tokenName(const CK_TOKEN_INFO &token, const Module &module)
{
    return "token \"" + paddedText(token.label, sizeof token.label) + "\" (" + module.name + ")";
}

std::string slotName(CK_SLOT_ID slot, const CK_SLOT_INFO &info, const Module &module)
{
    return "slot " + std::to_string(slot) + " \"" + paddedText(info.slotDescription, sizeof info.slotDescription)
           + "\" (" + module.name + ")";
}

class Session {
public:
    Session(CK_FUNCTION_LIST *module, CK_SLOT_ID slot) : module_(module)
    {
        // Read-only, and without a callback: nothing is waited for.
        rv_ = module_->C_OpenSession(slot, CKF_SERIAL_SESSION, nullptr, nullptr, &handle_);
    }
    ~Session()
    {
        if (rv_ == CKR_OK)
            module_->C_CloseSession(handle_);
    }
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    CK_RV opened() const { return rv_; }
    CK_SESSION_HANDLE handle() const { return handle_; }

private:
    CK_FUNCTION_LIST *module_;
    CK_SESSION_HANDLE handle_ = 0;
    CK_RV rv_ = CKR_GENERAL_ERROR;
};

// A login of this search, logged out again at its end. A token that was
// logged in to already (by the host) stays as it was.
class Login {
public:
    Login(CK_FUNCTION_LIST *module, CK_SESSION_HANDLE session, SecretBytes &pin)
        : module_(module), session_(session)
    {
        rv_ = module_->C_Login(session, CKU_USER, pin.data(), pin.size());
        ours_ = rv_ == CKR_OK;
    }
    ~Login()
    {
        if (ours_)
            module_->C_Logout(session_);
    }
    Login(const Login &) = delete;
    Login &operator=(const Login &) = delete;

    bool loggedIn() const { return rv_ == CKR_OK || rv_ == CKR_USER_ALREADY_LOGGED_IN; }
    CK_RV result() const { return rv_; }

private:
    CK_FUNCTION_LIST *module_;
    CK_SESSION_HANDLE session_;
    CK_RV rv_ = CKR_GENERAL_ERROR;
    bool ours_ = false;
};

// A token that may show private objects after a login.
struct LoginCandidate {
    const Module *module;
    CK_SLOT_ID slot;
    CK_TOKEN_INFO token;
    std::string name;
};

struct TokenSearch {
    const P11Kit &kit;
    P11KitUri *uri;
    SearchOutcome &outcome;
    // Tokens searched without a login whose objects hold no key.
    std::vector<LoginCandidate> candidates;

    // The objects of `session` that the URI's object attributes (class,
    // label, id) match; false when the module fails (in outcome.failures).
    bool find(const Module &module, const Session &session, const CK_TOKEN_INFO &token, const std::string &name,
              std::vector<TokenObject> &objects)
    {
        CK_FUNCTION_LIST *functions = module.functions;
        CK_ULONG count = 0;
        CK_ATTRIBUTE *attributes = kit.p11_kit_uri_get_attributes(uri, &count);
        CK_RV rv = functions->C_FindObjectsInit(session.handle(), attributes, count);
        if (rv != CKR_OK) {
            outcome.failures.push_back(name + " does not search: " + reasonOf(kit, rv));
            return false;
        }
        std::vector<CK_OBJECT_HANDLE> handles;
        CK_OBJECT_HANDLE batch[64];
        for (;;) {
            CK_ULONG got = 0;
            rv = functions->C_FindObjects(session.handle(), batch, 64, &got);
            if (rv != CKR_OK || got == 0 || handles.size() > kMostObjects)
                break;
            handles.insert(handles.end(), batch, batch + std::min<CK_ULONG>(got, 64));
        }
        functions->C_FindObjectsFinal(session.handle());
        if (handles.size() > kMostObjects) {
            outcome.failures.push_back(name + " lists more than " + std::to_string(kMostObjects) + " objects");
            return false;
        }
        if (rv != CKR_OK) {
            outcome.failures.push_back(name + " does not search: " + reasonOf(kit, rv));
            return false;
        }
        for (const CK_OBJECT_HANDLE handle : handles)
            objects.push_back(readObject(kit, functions, session.handle(), handle, token));
        return true;
    }

    // The search without a login.
    void searchToken(const Module &module, CK_SLOT_ID slot, const CK_TOKEN_INFO &token)
    {
        const std::string name = tokenName(token, module);
        outcome.searched.push_back(name);
        const Session session(module.functions, slot);
        if (session.opened() != CKR_OK) {
            outcome.failures.push_back(name + " opens no session: " + reasonOf(kit, session.opened()));
            return;
        }
        std::vector<TokenObject> objects;
        if (!find(module, session, token, name, objects))
            return;
        // A token without user PINs (p11-kit's trust store) has no login to
        // try, and one with a PIN pad is not logged in to: its PIN would be
        // asked for on the device.
        const bool hasLogin = token.flags & (CKF_LOGIN_REQUIRED | CKF_USER_PIN_INITIALIZED);
        if (hasLogin && !(token.flags & CKF_PROTECTED_AUTHENTICATION_PATH)
            && std::none_of(objects.begin(), objects.end(), [](const TokenObject &o) { return o.holdsKey; }))
            candidates.push_back(LoginCandidate{&module, slot, token, name});
        for (TokenObject &object : objects)
            outcome.objects.push_back(std::move(object));
    }

    // The search of one token again, after a login with the URI's PIN; the
    // objects found replace those of the search without one.
    void searchWithLogin(const LoginCandidate &candidate, PinSupply &pin)
    {
        SecretBytes *secret = pin.pin();
        if (!secret) {
            outcome.stop = pin.failure().status;
            outcome.stopReason = pin.failure().failure;
            return;
        }
        const Session session(candidate.module->functions, candidate.slot);
        if (session.opened() != CKR_OK) {
            outcome.failures.push_back(candidate.name + " opens no session: " + reasonOf(kit, session.opened()));
            return;
        }
        const Login login(candidate.module->functions, session.handle(), *secret);
        if (!login.loggedIn()) {
            outcome.failures.push_back("the login to " + candidate.name + " failed: "
                                       + reasonOf(kit, login.result()));
            return;
        }
        std::vector<TokenObject> objects;
        if (!find(*candidate.module, session, candidate.token, candidate.name, objects))
            return;
        outcome.objects = std::move(objects);
    }

    // Private objects only when nothing that may be seen without a login
    // holds a key, only with a PIN the URI gives, and only on one token: a
    // PIN tried on a token it is not for counts against that token's tries,
    // and may lock it.
    void searchPrivateObjects(PinSupply &pin)
    {
        if (candidates.empty()
            || std::any_of(outcome.objects.begin(), outcome.objects.end(),
                           [](const TokenObject &object) { return object.holdsKey; }))
            return;
        if (!pin.given()) {
            for (const LoginCandidate &candidate : candidates)
                if (candidate.token.flags & CKF_LOGIN_REQUIRED)
                    outcome.needLogin.push_back(candidate.name);
            return;
        }
        if (candidates.size() > 1) {
            for (const LoginCandidate &candidate : candidates)
                outcome.pinWithheld.push_back(candidate.name);
            return;
        }
        searchWithLogin(candidates.front(), pin);
    }

    // The slots of the module, with and without a token.
    bool slots(const Module &module, std::vector<CK_SLOT_ID> &list)
    {
        // The list may grow between the two calls (a reader plugged in).
        for (int attempt = 0; attempt < 4; ++attempt) {
            CK_ULONG count = 0;
            CK_RV rv = module.functions->C_GetSlotList(CK_FALSE, nullptr, &count);
            if (rv == CKR_OK) {
                list.assign(count, 0);
                rv = module.functions->C_GetSlotList(CK_FALSE, list.data(), &count);
            }
            if (rv == CKR_OK) {
                list.resize(std::min<std::size_t>(count, list.size()));
                return true;
            }
            if (rv != CKR_BUFFER_TOO_SMALL) {
                outcome.failures.push_back("module " + module.name + " lists no slots: " + reasonOf(kit, rv));
                return false;
            }
        }
        outcome.failures.push_back("module " + module.name + " lists no slots: its slot list keeps changing");
        return false;
    }

    void searchModule(const Module &module)
    {
        CK_INFO info;
        CK_RV rv = module.functions->C_GetInfo(&info);
        if (rv != CKR_OK) {
            outcome.failures.push_back("module " + module.name + " does not describe itself: " + reasonOf(kit, rv));
            return;
        }
        if (!kit.p11_kit_uri_match_module_info(uri, &info))
            return;
        std::vector<CK_SLOT_ID> list;
        if (!slots(module, list))
            return;
        const CK_SLOT_ID wantedSlot = kit.p11_kit_uri_get_slot_id(uri);
        for (const CK_SLOT_ID slot : list) {
            if (wantedSlot != static_cast<CK_SLOT_ID>(-1) && slot != wantedSlot)
                continue;
            CK_SLOT_INFO slotInfo;
            rv = module.functions->C_GetSlotInfo(slot, &slotInfo);
            if (rv != CKR_OK) {
                outcome.failures.push_back("slot " + std::to_string(slot) + " of module " + module.name
                                           + " does not describe itself: " + reasonOf(kit, rv));
                continue;
            }
            if (!kit.p11_kit_uri_match_slot_info(uri, &slotInfo))
                continue;
            CK_TOKEN_INFO token;
            rv = (slotInfo.flags & CKF_TOKEN_PRESENT) ? module.functions->C_GetTokenInfo(slot, &token)
                                                      : CKR_TOKEN_NOT_PRESENT;
            if (rv == CKR_TOKEN_NOT_PRESENT || rv == CKR_TOKEN_NOT_RECOGNIZED) {
                outcome.emptySlots.push_back(slotName(slot, slotInfo, module));
                continue;
            }
            if (rv != CKR_OK) {
                outcome.failures.push_back(slotName(slot, slotInfo, module)
                                           + " does not describe its token: " + reasonOf(kit, rv));
                continue;
            }
            // A token that was never initialised (SoftHSM's free slot) holds
            // nothing yet.
            if (!(token.flags & CKF_TOKEN_INITIALIZED))
                continue;
            if (!kit.p11_kit_uri_match_token_info(uri, &token)) {
                outcome.otherTokens.push_back(tokenName(token, module));
                continue;
            }
            searchToken(module, slot, token);
        }
    }
};

} // namespace

SecretBytes *PinSupply::pin()
{
    if (!read_) {
        read_ = true;
        PinFromSource read = readPinSource(source_);
        if (read.status == core::Status::Written)
            pin_ = std::move(read.pin);
        else
            failure_ = std::move(read);
    }
    return failure_.status == core::Status::Written ? &pin_ : nullptr;
}

SearchOutcome searchTokens(const P11Kit &kit, const ModuleSet &modules, P11KitUri *uri, PinSupply &pin)
{
    SearchOutcome outcome;
    outcome.modulesAsked = modules.asked();
    outcome.otherModules = modules.otherNames();
    outcome.failures = modules.failures();
    for (const Module *module : modules.started())
        outcome.modulesStarted.push_back(module->name);
    TokenSearch search{kit, uri, outcome, {}};
    for (const Module *module : modules.started())
        search.searchModule(*module);
    search.searchPrivateObjects(pin);
    return outcome;
}

} // namespace token
} // namespace varnel
