// SPDX-License-Identifier: Apache-2.0
#ifndef VARNEL_TOKEN_P11_KIT_H
#define VARNEL_TOKEN_P11_KIT_H

// p11-kit's functions, taken from libp11-kit.so.0 at the first call that needs
// them: the libraries do not link p11-kit, so a host that never names a token
// never loads it. Its headers give the types.

#include <p11-kit/p11-kit.h>
#include <p11-kit/uri.h>

#include <memory>
#include <string>

namespace varnel {
namespace token {

#define VARNEL_P11_KIT_FUNCTIONS(X)   \
    X(p11_kit_strerror)               \
    X(p11_kit_message)                \
    X(p11_kit_modules_load)           \
    X(p11_kit_module_load)            \
    X(p11_kit_module_initialize)      \
    X(p11_kit_module_finalize)        \
    X(p11_kit_module_release)         \
    X(p11_kit_module_get_name)        \
    X(p11_kit_module_get_filename)    \
    X(p11_kit_uri_new)                \
    X(p11_kit_uri_free)               \
    X(p11_kit_uri_parse)              \
    X(p11_kit_uri_message)            \
    X(p11_kit_uri_format)             \
    X(p11_kit_uri_any_unrecognized)   \
    X(p11_kit_uri_get_attributes)     \
    X(p11_kit_uri_get_attribute)      \
    X(p11_kit_uri_set_attribute)      \
    X(p11_kit_uri_get_token_info)     \
    X(p11_kit_uri_get_slot_id)        \
    X(p11_kit_uri_get_module_name)    \
    X(p11_kit_uri_get_module_path)    \
    X(p11_kit_uri_get_pin_source)     \
    X(p11_kit_uri_match_module_info)  \
    X(p11_kit_uri_match_slot_info)    \
    X(p11_kit_uri_match_token_info)

struct P11Kit {
#define VARNEL_P11_KIT_MEMBER(name) decltype(&::name) name = nullptr;
    VARNEL_P11_KIT_FUNCTIONS(VARNEL_P11_KIT_MEMBER)
#undef VARNEL_P11_KIT_MEMBER
};

struct P11KitLoad {
    const P11Kit *kit = nullptr; // null when p11-kit cannot be used
    std::string problem;         // then: why, in plain words
};

// The functions, loaded once for the process and never unloaded. p11-kit
// keeps its messages to itself (p11_kit_message) unless a host has asked for
// them on standard error (p11_kit_be_loud), which is left as the host set it.
const P11KitLoad &loadP11Kit();

// Owners of what p11-kit hands out.
struct UriFree {
    const P11Kit *kit;
    void operator()(P11KitUri *uri) const { kit->p11_kit_uri_free(uri); }
};
using UriPtr = std::unique_ptr<P11KitUri, UriFree>;

// Texts that p11-kit allocates with malloc: copied, then freed.
std::string takeText(char *text);

} // namespace token
} // namespace varnel

#endif
