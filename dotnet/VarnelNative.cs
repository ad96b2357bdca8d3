// SPDX-License-Identifier: Apache-2.0
// The P/Invoke declarations of varnel.h, the C interface of libVarnel
// (varnel-c.dll on Windows, libvarnel-c.so.1 on Linux), for .NET and Mono
// programs: add this file to the program's sources. Each declaration is the
// header's function of the same name; the build checks them against it.
//
// The functions are exported by their undecorated names with the cdecl
// convention, on 32- and 64-bit Windows alike. On Linux, Mono finds
// libvarnel-c.so for "varnel-c", or the run-time library itself with
// <dllmap dll="varnel-c" target="libvarnel-c.so.1"/> in the program's
// .config file.
//
// Output arrays must hold KeyHashSize or KeyBlockSize bytes; they are written
// only when a function returns VarnelStatus.Ok. An empty input array (length
// 0) is an empty input, whatever the marshaller passes for it.
using System;
using System.Runtime.InteropServices;

/// <summary>Why a function of libvarnel-c did or did not write its output.</summary>
public enum VarnelStatus
{
    Ok = 0,
    NullArgument = 1,
    CannotOpen = 2,
    NotRegularFile = 3,
    TooLarge = 4,
    NoRsaKey = 5,
    Encrypted = 6,
    ModulusTooShort = 7,
    ModulusTooLong = 8,
    OpenSsl = 9,
    NoMatch = 10,
    Ambiguous = 11,
    TokenFailure = 12,
    BadUri = 13,
    Unsupported = 14,
    // Later versions may add more: treat any value but Ok as a failure.
}

/// <summary>The functions of varnel.h (varnel-c.dll, libvarnel-c.so.1).</summary>
public static class VarnelNative
{
    public const int KeyHashSize = 16;
    public const int KeyBlockSize = 276;
    const string Library = "varnel-c";

    // Paths as UTF-8 with a zero byte at the end: Encoding.UTF8.GetBytes(path + "\0").
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    public static extern VarnelStatus varnel_key_hash_file(byte[] utf8Path, [Out] byte[] hash);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    public static extern VarnelStatus varnel_key_block_file(byte[] utf8Path, [Out] byte[] block);

    // Windows only: UTF-16 paths, any name.
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl, CharSet = CharSet.Unicode)]
    public static extern VarnelStatus varnel_key_hash_file_w(string path, [Out] byte[] hash);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl, CharSet = CharSet.Unicode)]
    public static extern VarnelStatus varnel_key_block_file_w(string path, [Out] byte[] block);

    // Lengths are size_t: UIntPtr, e.g. (UIntPtr)bytes.Length.
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    public static extern VarnelStatus varnel_key_hash_pem(byte[] pem, UIntPtr length, [Out] byte[] hash);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    public static extern VarnelStatus varnel_key_block_pem(byte[] pem, UIntPtr length, [Out] byte[] block);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    public static extern VarnelStatus varnel_key_hash_der(byte[] der, UIntPtr length, [Out] byte[] hash);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    public static extern VarnelStatus varnel_key_block_der(byte[] der, UIntPtr length, [Out] byte[] block);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    public static extern VarnelStatus varnel_key_hash_modulus(byte[] modulus, UIntPtr length, [Out] byte[] hash);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    public static extern VarnelStatus varnel_key_block_modulus(byte[] modulus, UIntPtr length, [Out] byte[] block);

    // An EVP_PKEY* of OpenSSL that the host holds.
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    public static extern VarnelStatus varnel_key_hash_pkey(IntPtr key, [Out] byte[] hash);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    public static extern VarnelStatus varnel_key_block_pkey(IntPtr key, [Out] byte[] block);

    // A pkcs11: URI as UTF-8 with a zero byte at the end.
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    public static extern VarnelStatus varnel_key_hash_pkcs11(byte[] utf8Uri, [Out] byte[] hash);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    public static extern VarnelStatus varnel_key_block_pkcs11(byte[] utf8Uri, [Out] byte[] block);

    // Constant texts of the library: read with Marshal.PtrToStringAnsi, never freed.
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    public static extern IntPtr varnel_version();
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    public static extern IntPtr varnel_build_date();
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    public static extern IntPtr varnel_status_text(VarnelStatus status);

    // The release of the loaded library as one number (1000000 for 1.0.0.0).
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    public static extern int varnel_version_number();
}
