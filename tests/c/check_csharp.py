#!/usr/bin/python3
# SPDX-License-Identifier: Apache-2.0
"""Checks the P/Invoke declarations against the C header they declare.

    check_csharp.py HEADER CSHARP

HEADER is varnel.h, CSHARP the shipped VarnelNative.cs. Every function of the
header must be declared in C#, and nothing else, each with the C# types that
stand for its C types (the table below), the cdecl convention and, for a
UTF-16 path, CharSet.Unicode; the C# enum must have the header's statuses
and values, and the size constants the header's sizes. Prints each mismatch
and exits 1 when there is one.
"""

import re
import sys

# The C type of a parameter or result (its name taken off) and the C# type
# that P/Invoke passes for it. A new C type needs a row here and its
# declaration in VarnelNative.cs.
C_SHARP_TYPES = {
    "const char *": "byte[]",  # a UTF-8 path with its zero byte
    "const wchar_t *": "string",  # a UTF-16 path, with CharSet.Unicode
    "const void *": "byte[]",
    "const unsigned char *": "byte[]",
    "size_t": "UIntPtr",
    "unsigned char [VARNEL_KEY_HASH_SIZE]": "[Out] byte[]",
    "unsigned char [VARNEL_KEY_BLOCK_SIZE]": "[Out] byte[]",
    "const struct evp_pkey_st *": "IntPtr",
    "varnel_status": "VarnelStatus",
    "int": "int",
}
# Results: constant texts of the library stay pointers (a string result would
# make the marshaller free them).
C_SHARP_RESULTS = {"varnel_status": "VarnelStatus", "const char *": "IntPtr", "int": "int"}

faults = []


def fault(text):
    faults.append(text)


def without_comments(text, line_comments):
    text = re.sub(r"/\*.*?\*/", " ", text, flags=re.S)
    if line_comments:
        text = re.sub(r"//[^\n]*", " ", text)
    return text


def pointer_spaced(kind):
    """A C type with one space before each '*': "const char *"."""
    return re.sub(r"\s*\*", " *", " ".join(kind.split())).strip()


def c_type(declaration):
    """The type of a C parameter, its name taken off: "unsigned char [VARNEL_KEY_HASH_SIZE]"."""
    match = re.fullmatch(r"(.*?)\b[A-Za-z_]\w*\s*(\[[^\]]*\])?", declaration.strip(), re.S)
    kind, array = match.groups()
    kind = pointer_spaced(kind)
    return f"{kind} {array}" if array else kind


def header_functions(text):
    text = without_comments(text, line_comments=False)
    functions = {}
    for result, name, parameters in re.findall(
            r"VARNEL_C_API\s+([^;(]*?)\s*VARNEL_C_CALL\s+(varnel_\w+)\s*\(([^)]*)\)\s*;", text):
        result = pointer_spaced(result)
        kinds = [] if parameters.strip() == "void" else [c_type(p) for p in parameters.split(",")]
        functions[name] = (result, kinds)
    return functions


def enum_values(text, enum, where):
    """The members of the enum that the pattern `enum` opens, with their values."""
    match = re.search(enum + r"\s*\{(.*?)\}", text, re.S)
    if not match:
        fault(f"{where} has no enum {enum.split()[-1]}")
        return {}
    return {name: int(value) for name, value in re.findall(r"\b(\w+)\s*=\s*(\d+)", match.group(1))}


def header_sizes(text):
    return {name: int(value) for name, value in re.findall(r"#define\s+(VARNEL_KEY_\w+_SIZE)\s+(\d+)", text)}


def csharp_functions(text):
    text = without_comments(text, line_comments=True)
    functions = {}
    pattern = (r"\[DllImport\(([^)]*)\)\]\s*public\s+static\s+extern\s+(\S+)\s+(\w+)\s*\(([^)]*)\)\s*;")
    for attributes, result, name, parameters in re.findall(pattern, text):
        kinds = []
        for parameter in filter(None, (p.strip() for p in parameters.split(","))):
            kinds.append(" ".join(parameter.split()[:-1]))
        functions[name] = (attributes, result, kinds)
    return functions


def csharp_constant(text, name):
    match = re.search(rf"\bconst\s+\w+\s+{name}\s*=\s*([^;]+);", text)
    return match.group(1).strip() if match else None


def main():
    header_path, csharp_path = sys.argv[1:]
    with open(header_path, encoding="utf-8") as f:
        header = f.read()
    with open(csharp_path, encoding="utf-8") as f:
        csharp = f.read()

    c_functions = header_functions(header)
    cs_functions = csharp_functions(csharp)
    if len(c_functions) < 10:
        fault(f"found only {len(c_functions)} functions in {header_path}")
    for name in sorted(set(c_functions) - set(cs_functions)):
        fault(f"{name} of the header is not declared in C#")
    for name in sorted(set(cs_functions) - set(c_functions)):
        fault(f"{name} is declared in C#, but not in the header")
    for name in sorted(set(c_functions) & set(cs_functions)):
        result, kinds = c_functions[name]
        attributes, cs_result, cs_kinds = cs_functions[name]
        wanted_result = C_SHARP_RESULTS.get(result)
        if wanted_result is None:
            fault(f"{name}: no C# result is known for the C type '{result}'")
        elif cs_result != wanted_result:
            fault(f"{name}: returns {cs_result} in C#, not {wanted_result} for '{result}'")
        wanted = []
        for kind in kinds:
            if kind not in C_SHARP_TYPES:
                fault(f"{name}: no C# type is known for the C parameter type '{kind}'")
            wanted.append(C_SHARP_TYPES.get(kind, "?"))
        if cs_kinds != wanted:
            fault(f"{name}: takes ({', '.join(cs_kinds)}) in C#, not ({', '.join(wanted)}) for ({', '.join(kinds)})")
        if "CallingConvention.Cdecl" not in attributes or not attributes.startswith("Library"):
            fault(f"{name}: not imported from Library with CallingConvention.Cdecl ({attributes})")
        unicode = "CharSet = CharSet.Unicode" in attributes
        if unicode != ("const wchar_t *" in kinds):
            fault(f"{name}: CharSet.Unicode belongs to the functions with a UTF-16 path, and only to them")

    def status_key(name):
        return re.sub(r"^VARNEL_(ERR_)?", "", name).replace("_", "").lower()

    c_enum = enum_values(without_comments(header, False), r"typedef\s+enum\s+varnel_status", "the header")
    cs_enum = enum_values(without_comments(csharp, True), r"public\s+enum\s+VarnelStatus", "the C# file")
    c_statuses = {status_key(name): value for name, value in c_enum.items()}
    cs_statuses = {name.lower(): value for name, value in cs_enum.items()}
    if c_statuses != cs_statuses or not c_statuses:
        fault(f"the C# statuses {cs_statuses} are not the header's {c_statuses}")

    sizes = header_sizes(header)
    for c_name, cs_name in (("VARNEL_KEY_HASH_SIZE", "KeyHashSize"), ("VARNEL_KEY_BLOCK_SIZE", "KeyBlockSize")):
        if c_name not in sizes or csharp_constant(csharp, cs_name) != str(sizes[c_name]):
            fault(f"{cs_name} is {csharp_constant(csharp, cs_name)} in C#, not the header's {sizes.get(c_name)}")
    if csharp_constant(csharp, "Library") != '"varnel-c"':
        fault('the C# Library is not "varnel-c"')

    for text in faults:
        print(f"{csharp_path}: {text}")
    if faults:
        return 1
    print(f"{csharp_path}: the {len(cs_functions)} functions, {len(cs_statuses)} statuses and both sizes of "
          f"{header_path}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
