// SPDX-License-Identifier: Apache-2.0
#include "KeyChoice.h"

#include "PublicKeyBlock.h"

#include <algorithm>

namespace varnel {
namespace token {
namespace {

// A message names at most this many objects or tokens, and counts the rest.
constexpr std::size_t kListed = 10;

// Joins the first kListed items with commas and gives the number left over: twelve items come out
// as ten, then " and 2 more". The order is the caller's, so a caller that wants a stable message
// sorts first.
std::string listed(const std::vector<std::string> &items)
{
    std::string text;
    const std::size_t shown = std::min(items.size(), kListed);
    for (std::size_t i = 0; i < shown; ++i)
        text += (i ? ", " : "") + items[i];
    if (items.size() > shown)
        text += " and " + std::to_string(items.size() - shown) + " more";
    return text;
}

// Counts eight bits for each byte after the first, plus those up to the highest set bit of the
// first, most significant byte. 256 bytes that begin with 0x80 give 255 * 8 + 8 = 2048; beginning
// with 0x01 they give 2041. The modulus must not be empty, which describe() checks before it
// calls.
int bitsOf(const std::vector<unsigned char> &modulus)
{
    int bits = static_cast<int>(modulus.size() - 1) * 8;
    for (unsigned first = modulus.front(); first; first >>= 1)
        ++bits;
    return bits;
}

// One key among the objects found: an RSA modulus with every object that
// holds it, or an object of another key type or whose key cannot be read,
// which is a key of its own.
struct FoundKey {
    // Empty for a key that is not RSA or could not be read; chooseKey() tells RSA keys from the
    // others by this alone.
    std::vector<unsigned char> modulus;
    std::string description;
    // These point into the outcome's own object list, which must outlive the key and stay
    // unchanged. keysOf() makes a key with its first object in place, so front() is valid.
    std::vector<const TokenObject *> objects;
};

// "public key pkcs11:...".
std::string named(const TokenObject &object)
{
    return object.what + " " + object.uri;
}

// The order of the tests matters: a modulus settles the text, then a problem is reported with the
// key type if that is known, and only an object with neither is named by type alone.
std::string describe(const TokenObject &object)
{
    if (!object.modulus.empty())
        return "RSA key of " + std::to_string(bitsOf(object.modulus)) + " bits";
    if (!object.problem.empty())
        return (object.keyType.empty() ? "" : object.keyType + " ") + object.what + " (" + object.problem + ")";
    return object.keyType + " " + object.what;
}

// Groups the objects by modulus, in the order in which they were found. A public key and a
// certificate with the same modulus become one key with two objects, so that such a pair is not
// taken for an ambiguous match.
std::vector<FoundKey> keysOf(const std::vector<TokenObject> &objects)
{
    std::vector<FoundKey> keys;
    for (const TokenObject &object : objects) {
        if (!object.holdsKey)
            continue;
        // Without the test for an empty modulus, two keys that are not RSA would compare equal and
        // be merged into one.
        const auto same = std::find_if(keys.begin(), keys.end(), [&](const FoundKey &key) {
            return !object.modulus.empty() && key.modulus == object.modulus;
        });
        if (same != keys.end())
            same->objects.push_back(&object);
        else
            keys.push_back(FoundKey{object.modulus, describe(object), {&object}});
    }
    return keys;
}

// The object that answers for a key: its public key object, else its
// certificate, else whatever holds it.
const TokenObject &preferredObject(const FoundKey &key)
{
    // The kinds are the outer loop, so a public key wins even when a certificate was found before
    // it.
    for (const char *what : {"public key", "certificate"})
        for (const TokenObject *object : key.objects)
            if (object->what == what)
                return *object;
    return *key.objects.front();
}

// What the search went through, for a message that found nothing.
std::string searchedText(const SearchOutcome &outcome)
{
    if (!outcome.searched.empty())
        return "searched " + listed(outcome.searched);
    return "searched " + outcome.modulesAsked
           + (outcome.modulesStarted.empty() ? "" : " (" + listed(outcome.modulesStarted) + ")");
}

// Explains an outcome in which no object holds a key. The tests run from failures through keyless
// objects, modules and tokens to the objects themselves, and each message relies on the earlier
// cases being ruled out: "no object matches" is said only once a module has started and a token
// was searched.
TokenKey nothingFound(const SearchOutcome &outcome)
{
    // A module or token that failed may hold the key: that is the answer
    // then, not that nothing matches.
    if (!outcome.failures.empty()) {
        std::string failures;
        for (const std::string &failure : outcome.failures)
            failures += (failures.empty() ? "" : "; ") + failure;
        if (!outcome.modulesStarted.empty())
            failures += "; " + searchedText(outcome);
        return TokenKey::refused(core::Status::TokenFailure, failures);
    }
    std::vector<std::string> others;
    for (const TokenObject &object : outcome.objects)
        others.push_back(named(object));
    if (!others.empty())
        return TokenKey::refused(core::Status::NoRsaKey, "no RSA key: the URI matches only objects that hold no key: "
                                                   + listed(others));
    if (outcome.modulesStarted.empty()) {
        if (!outcome.otherModules.empty())
            return TokenKey::refused(core::Status::NoMatch, "no module matches: asked for " + outcome.modulesAsked
                                                      + "; registered: " + listed(outcome.otherModules));
        return TokenKey::refused(core::Status::NoMatch, "no module to search: p11-kit has no registered modules");
    }
    if (outcome.searched.empty()) {
        std::string text = "no token matches";
        if (!outcome.otherTokens.empty())
            text += "; present: " + listed(outcome.otherTokens);
        if (!outcome.emptySlots.empty())
            text += "; slots without a token: " + listed(outcome.emptySlots);
        return TokenKey::refused(core::Status::NoMatch, text + "; " + searchedText(outcome));
    }
    std::string text = "no object matches; " + searchedText(outcome);
    if (!outcome.needLogin.empty())
        text += "; " + listed(outcome.needLogin) + (outcome.needLogin.size() == 1 ? " shows" : " show")
                + " private objects only after a login, and the URI gives no pin-value or pin-source";
    if (!outcome.pinWithheld.empty()) {
        // Copied because the outcome is const and the names are sorted for a stable message. The
        // count in the text covers all the tokens, even when listed() cuts the names short.
        std::vector<std::string> tokens = outcome.pinWithheld;
        std::sort(tokens.begin(), tokens.end());
        text += "; the PIN is tried on one token alone, and the URI matches " + std::to_string(tokens.size())
                + " that have logins (" + listed(tokens) + "): name its token";
    }
    return TokenKey::refused(core::Status::NoMatch, text);
}

} // namespace

// Turns a finished search into one answer: a search that was stopped keeps its own reason, no key
// at all goes to nothingFound(), and the rest depends on how many different keys keysOf() makes of
// the objects.
TokenKey chooseKey(const SearchOutcome &outcome)
{
    // Written is the value of a search that was not stopped; any other status is passed on before
    // the objects are looked at, as they may be incomplete.
    if (outcome.stop != core::Status::Written)
        return TokenKey::refused(outcome.stop, outcome.stopReason);
    const std::vector<FoundKey> keys = keysOf(outcome.objects);
    if (keys.empty())
        return nothingFound(outcome);

    const bool anyRsa = std::any_of(keys.begin(), keys.end(), [](const FoundKey &key) { return !key.modulus.empty(); });
    if (!anyRsa) {
        std::vector<std::string> found;
        for (const FoundKey &key : keys)
            found.push_back(key.description + " " + key.objects.front()->uri);
        // Modules list objects in no particular order; a message lists them
        // in one.
        std::sort(found.begin(), found.end());
        return TokenKey::refused(core::Status::NoRsaKey, "no RSA key: the URI matches " + listed(found));
    }
    // Keys of every type count here, so one RSA key beside one EC key is ambiguous too; the RSA
    // key is not picked silently.
    if (keys.size() > 1) {
        std::vector<std::string> found;
        for (const FoundKey &key : keys) {
            std::vector<std::string> objects;
            for (const TokenObject *object : key.objects)
                objects.push_back(named(*object));
            // Sorted before listed() cuts the list at ten, and before the outer sort, which
            // compares the finished texts.
            std::sort(objects.begin(), objects.end());
            found.push_back(key.description + " in " + listed(objects));
        }
        std::sort(found.begin(), found.end());
        return TokenKey::refused(core::Status::Ambiguous, "the URI matches " + std::to_string(keys.size())
                                                    + " different keys: " + listed(found)
                                                    + "; name one of them (object, id or type)");
    }

    const FoundKey &key = keys.front();
    TokenKey result;
    result.modulus = key.modulus;
    result.object = preferredObject(key).uri;
    // The conversion decides the status, so a single matching key can still end in a refusal; the
    // modulus and the object's URI are filled in either way.
    result.status = core::blockOfModulusBytes(key.modulus.data(), key.modulus.size(), result.block);
    return result;
}

} // namespace token
} // namespace varnel
