// SPDX-License-Identifier: Apache-2.0
// A key in a token: the URI is read, p11-kit loaded, and the search runs on
// a thread of its own within the bound on the wait.
#include "TokenKey.h"

#include "BoundedCall.h"
#include "KeyChoice.h"
#include "Modules.h"
#include "OpenSslReady.h"
#include "P11Kit.h"
#include "Pkcs11UriText.h"
#include "TokenSearch.h"

#include <system_error>

namespace varnel {
namespace token {
namespace {

// The search, on the thread of callWithin: everything it uses is its own.
TokenKey search(const P11Kit &kit, UriWithoutPin &uri)
{
    const UriPtr parsed(kit.p11_kit_uri_new(), UriFree{&kit});
    if (!parsed)
        throw std::bad_alloc();
    const int parse = kit.p11_kit_uri_parse(uri.uri.c_str(), P11_KIT_URI_FOR_ANY, parsed.get());
    if (parse != P11_KIT_URI_OK)
        return TokenKey::refused(core::Status::BadUri, std::string("p11-kit cannot read the URI: ")
                                                 + kit.p11_kit_uri_message(parse));
    // p11-kit matches nothing with such a URI; saying why helps more.
    if (kit.p11_kit_uri_any_unrecognized(parsed.get()))
        return TokenKey::refused(core::Status::BadUri,
                       "the URI has an attribute or a type that p11-kit does not know, so it matches nothing");
    const char *pinSource = kit.p11_kit_uri_get_pin_source(parsed.get());
    if (uri.hasPin && pinSource)
        return TokenKey::refused(core::Status::BadUri, "the URI gives both pin-value and pin-source");

    ModuleSet modules(kit);
    modules.load(parsed.get());
    PinSupply pin(uri.hasPin, std::move(uri.pin), pinSource);
    return chooseKey(searchTokens(kit, modules, parsed.get(), pin));
}

std::string secondsText(std::chrono::milliseconds limit)
{
    const auto count = limit.count();
    if (count % 1000 == 0)
        return std::to_string(count / 1000) + (count == 1000 ? " second" : " seconds");
    return std::to_string(count) + " ms";
}

} // namespace

int searchesLeftBehind()
{
    return threadsLeftBehind().load();
}

TokenKey readTokenKey(std::string_view text, std::chrono::milliseconds answerLimit)
{
    if (!isPkcs11Uri(text))
        return TokenKey::refused(core::Status::BadUri, "not a pkcs11: URI");
    UriWithoutPin uri = takePinValue(text);
    if (uri.problem == UriWithoutPin::Problem::Repeated)
        return TokenKey::refused(core::Status::BadUri, "the URI gives pin-value more than once");
    if (uri.problem == UriWithoutPin::Problem::BadEncoding)
        return TokenKey::refused(core::Status::BadUri, "the pin-value has a % that two hex digits do not follow");
    if (uri.problem == UriWithoutPin::Problem::InPath)
        return TokenKey::refused(core::Status::BadUri, "the pin-value is a query attribute: it follows the \"?\"");
    const P11KitLoad &load = loadP11Kit();
    if (!load.kit)
        return TokenKey::refused(core::Status::Unsupported, load.problem);
    // Certificates are read, and the block made, with OpenSSL.
    if (!core::openSslReady())
        return TokenKey();

    const P11Kit *kit = load.kit;
    try {
        std::optional<TokenKey> key = callWithin(answerLimit, [kit, uri = std::move(uri)]() mutable {
            return search(*kit, uri);
        });
        if (key)
            return std::move(*key);
    } catch (const std::system_error &error) {
        return TokenKey::refused(core::Status::TokenFailure, std::string("the search cannot start: ") + error.what());
    }
    return TokenKey::refused(core::Status::TokenFailure,
                             "the modules and tokens gave no answer within " + secondsText(answerLimit));
}

} // namespace token
} // namespace varnel
