// SPDX-License-Identifier: Apache-2.0
// A Rust host of libvarnel-c that declares the C functions itself (no
// crates). It prints what host.c prints, for the same arguments.
use std::ffi::{CStr, CString};
use std::os::raw::{c_char, c_int, c_uchar};
use std::os::unix::ffi::OsStrExt;

const KEY_HASH_SIZE: usize = 16;
const OK: c_int = 0;

// varnel_status is a C enum: an int.
#[link(name = "varnel-c")]
extern "C" {
    fn varnel_key_hash_file(path: *const c_char, hash: *mut c_uchar) -> c_int;
    fn varnel_key_hash_pem(pem: *const u8, length: usize, hash: *mut c_uchar) -> c_int;
    fn varnel_key_hash_modulus(modulus: *const c_uchar, length: usize, hash: *mut c_uchar) -> c_int;
    fn varnel_version() -> *const c_char;
    fn varnel_status_text(status: c_int) -> *const c_char;
}

fn result(kind: &str, index: usize, status: c_int, hash: &[u8; KEY_HASH_SIZE]) -> String {
    if status != OK {
        return format!("{} {} status {}", kind, index, status);
    }
    let hex: String = hash.iter().map(|b| format!("{:02X}", b)).collect();
    format!("{} {} {}", kind, index, hex)
}

fn text(pointer: *const c_char) -> String {
    unsafe { CStr::from_ptr(pointer) }.to_string_lossy().into_owned()
}

fn main() {
    let mut hash = [0u8; KEY_HASH_SIZE];
    println!("libvarnel-c {}", text(unsafe { varnel_version() }));
    println!("null {}", unsafe { varnel_key_hash_file(std::ptr::null(), hash.as_mut_ptr()) });
    println!("empty-modulus {}", unsafe { varnel_key_hash_modulus(std::ptr::null(), 0, hash.as_mut_ptr()) });
    println!("unknown-status {}", text(unsafe { varnel_status_text(-1) }));
    for (index, argument) in std::env::args_os().enumerate().skip(1) {
        // A file name is bytes on POSIX systems, handed over as they are.
        let path = CString::new(argument.as_bytes()).expect("no zero byte in a file name");
        let status = unsafe { varnel_key_hash_file(path.as_ptr(), hash.as_mut_ptr()) };
        println!("{}", result("file", index, status, &hash));
        if let Ok(bytes) = std::fs::read(&argument) {
            let status = unsafe { varnel_key_hash_pem(bytes.as_ptr(), bytes.len(), hash.as_mut_ptr()) };
            println!("{}", result("pem", index, status, &hash));
        }
    }
}
