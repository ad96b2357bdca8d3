# SPDX-License-Identifier: Apache-2.0
"""Keys in a PKCS #11 token, by pkcs11: URI: a SoftHSM2 token that the test
makes in a folder of its own (SOFTHSM2_CONF), found through p11-kit's
registered modules as a user's would be."""

import hashlib
import os
import shutil
import subprocess

import pytest

import varnel
from keydata import KEYS, expected_hash

RSA2048 = expected_hash("rsa2048.pem")
PIN = "1234"


@pytest.fixture(scope="module")
def token(tmp_path_factory):
    """A token "signing" that holds the 2048-bit test key pair as "firmware"."""
    if not shutil.which("softhsm2-util"):
        pytest.skip("SoftHSM2 is not installed (scripts/install-deps.sh token)")
    folder = tmp_path_factory.mktemp("tokens")
    config = folder / "softhsm2.conf"
    config.write_text(f"directories.tokendir = {folder}\n")
    environment = dict(os.environ, SOFTHSM2_CONF=str(config))
    for command in (["--init-token", "--free", "--label", "signing", "--pin", PIN, "--so-pin", "12345678"],
                    ["--import", str(KEYS / "rsa2048-private.pem"), "--token", "signing", "--label", "firmware",
                     "--id", "01", "--pin", PIN]):
        subprocess.run(["softhsm2-util", *command], env=environment, check=True, capture_output=True)
    saved = os.environ.get("SOFTHSM2_CONF")
    os.environ["SOFTHSM2_CONF"] = str(config)  # read by the module when p11-kit starts it
    yield "pkcs11:token=signing;object=firmware"
    if saved is None:
        del os.environ["SOFTHSM2_CONF"]
    else:
        os.environ["SOFTHSM2_CONF"] = saved


def test_keys_in_a_token_give_the_independent_hash(token):
    for uri in (f"{token};type=public", f"{token};type=private?pin-value={PIN}", token):
        assert varnel.key_hash_pkcs11(uri).hex().upper() == RSA2048, uri
        block = varnel.key_block_pkcs11(uri)
        assert len(block) == varnel.KEY_BLOCK_SIZE
        assert hashlib.sha256(block).digest()[:16].hex().upper() == RSA2048, uri


@pytest.mark.parametrize("uri, error, python_class", [
    ("pkcs11:token=no-such-token", varnel.NoMatchError, LookupError),
    ("pkcs11:token=signing;object=firmware;type=private", varnel.NoMatchError, LookupError),
    ("pkcs11:token=signing;object=firmware;type=private?pin-value=0000", varnel.TokenError, OSError),
    ("pkcs11:token=signing;colour=blue", varnel.BadUriError, ValueError),
    ("not a uri", varnel.BadUriError, ValueError),
])
def test_refusals_raise_their_class(token, uri, error, python_class):
    with pytest.raises(error) as raised:
        varnel.key_hash_pkcs11(uri)
    assert isinstance(raised.value, python_class)
    assert isinstance(raised.value, varnel.VarnelError)
    assert "0000" not in str(raised.value)


@pytest.mark.parametrize("uri, error", [
    ("pkcs11:token=signing\0;object=other", ValueError),
    (b"pkcs11:token=signing", TypeError),
])
def test_arguments_that_name_no_uri(uri, error):
    with pytest.raises(error):
        varnel.key_hash_pkcs11(uri)
