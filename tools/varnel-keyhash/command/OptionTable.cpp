// SPDX-License-Identifier: Apache-2.0
#include "command/OptionTable.h"

#include <iterator>

namespace varnel {
namespace {

// The two fields before the help text are the mode and withExpect. --check itself has mode Any: as
// a Hash option it would be refused by parseCommandLine for not going with itself. The help of
// --format ends in a colon because helpText lists the forms under it. The first sentence of each
// help is also the description in the zsh completion, so it has to make sense alone.
const OptionSpec kOptions[] = {
    {OptionId::Help, "help", 'h', nullptr, OptionMode::Any, true, "Print this help and exit."},
    {OptionId::Version, "version", 'v', nullptr, OptionMode::Any, true,
     "Print the tool's version and the version and build date of the libVarnel of its build, and exit."},
    {OptionId::Check, "check", 'c', nullptr, OptionMode::Any, true,
     "Read HASH  NAME lines from the FILEs and check that the key of each NAME has that key hash (or"
     " public key block)."},
    {OptionId::Quiet, "quiet", 0, nullptr, OptionMode::Check, true, "With --check: print no OK lines."},
    {OptionId::Status, "status", 0, nullptr, OptionMode::Check, true,
     "With --check: print nothing; the exit status tells."},
    {OptionId::Strict, "strict", 0, nullptr, OptionMode::Check, true,
     "With --check: improperly formatted lines fail."},
    {OptionId::Warn, "warn", 'w', nullptr, OptionMode::Check, true,
     "With --check: name each improperly formatted line."},
    {OptionId::IgnoreMissing, "ignore-missing", 0, nullptr, OptionMode::Check, true,
     "With --check: pass over listed files that do not exist."},
    {OptionId::Expect, "expect", 0, "HASH", OptionMode::Hash, true,
     "Exit with 0 when the key of FILE has key hash HASH (32 hex digits, or openssl's 11:3E:... form),"
     " with 1 (saying why) when not."},
    {OptionId::Block, "block", 0, nullptr, OptionMode::Hash, true,
     "The 276-byte public key block (modulus field, then Np field) in place of the key hash; its SHA-256"
     " begins with the key hash."},
    {OptionId::Format, "format", 0, "FORM", OptionMode::Hash, false, "Output form, one of:"},
    {OptionId::Raw, "raw", 0, nullptr, OptionMode::Hash, false, "The same as --format=raw."},
    {OptionId::Name, "name", 0, "IDENT", OptionMode::Hash, false,
     "The array's name for --format=c: a C identifier. Default: varnel_key_hash, or varnel_key_block"
     " with --block."},
    {OptionId::All, "all", 0, nullptr, OptionMode::Hash, false,
     "Every RSA key of a FILE, one line each: NAME, NAME:2, NAME:3 ..."},
    {OptionId::SkipUnhashable, "skip-unhashable", 0, nullptr, OptionMode::Hash, false,
     "Keys without a key hash (a modulus too short or too long, as a chain's root may have) are named on"
     " standard error as skipped and do not fail the run."},
    {OptionId::Zero, "zero", 'z', nullptr, OptionMode::Any, false,
     "End each line with a zero byte, not a newline, and write names as they are. --check reads such"
     " lines with or without it."},
    {OptionId::Output, "output", 'o', "FILE", OptionMode::Any, false,
     "Write to FILE, through a temporary file in its folder that replaces FILE only when the run"
     " succeeds."},
    {OptionId::Jobs, "jobs", 'j', "N", OptionMode::Any, true,
     "Read and hash files on N threads, with the output and the messages in the order of the FILEs"
     " all the same. Default: one a core; -j 1 reads and hashes one file after the other."},
};

} // namespace

// Hands out a view of the static array, not a copy, so entries reached through it stay valid while
// the program runs.
OptionTable options()
{
    // The count is taken from the array itself; a new row needs no change here.
    return {kOptions, std::size(kOptions)};
}

// Searches by id because the rows stand in the order of --help, not of OptionId: Check is the
// first id but the third row. An id is therefore no index into the table.
const OptionSpec &option(OptionId id)
{
    for (const OptionSpec &entry : kOptions) {
        if (entry.id == id)
            return entry;
    }
    // An id without a row would come back as the entry of --help, and messages would then name the
    // wrong option. A new OptionId and its row belong in one change.
    return kOptions[0]; // not reached: every id is in the table
}

} // namespace varnel
