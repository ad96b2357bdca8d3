// SPDX-License-Identifier: Apache-2.0
// A .NET host of libvarnel-c through P/Invoke, with the shipped declarations
// (dotnet/VarnelNative.cs, installed as share/varnel-c/VarnelNative.cs). It
// prints what host.c prints, for the same arguments.
using System;
using System.IO;
using System.Runtime.InteropServices;
using System.Text;

static class Host
{
    static string Result(string kind, int index, VarnelStatus status, byte[] hash)
    {
        if (status != VarnelStatus.Ok)
            return kind + " " + index + " status " + (int)status;
        return kind + " " + index + " " + BitConverter.ToString(hash).Replace("-", "");
    }

    static int Main(string[] args)
    {
        var hash = new byte[VarnelNative.KeyHashSize];
        Console.Out.NewLine = "\n";
        Console.WriteLine("libvarnel-c " + Marshal.PtrToStringAnsi(VarnelNative.varnel_version()));
        Console.WriteLine("null " + (int)VarnelNative.varnel_key_hash_file(null, hash));
        Console.WriteLine("empty-modulus " + (int)VarnelNative.varnel_key_hash_modulus(new byte[0], UIntPtr.Zero, hash));
        Console.WriteLine("unknown-status " + Marshal.PtrToStringAnsi(VarnelNative.varnel_status_text((VarnelStatus)(-1))));
        for (int i = 0; i < args.Length; ++i) {
            // The path as UTF-8 with its zero byte, as the file function takes it.
            var path = Encoding.UTF8.GetBytes(args[i] + "\0");
            Console.WriteLine(Result("file", i + 1, VarnelNative.varnel_key_hash_file(path, hash), hash));
            byte[] bytes;
            try {
                bytes = File.ReadAllBytes(args[i]);
            } catch (Exception) {
                continue;
            }
            var status = VarnelNative.varnel_key_hash_pem(bytes, (UIntPtr)bytes.Length, hash);
            Console.WriteLine(Result("pem", i + 1, status, hash));
        }
        return 0;
    }
}
