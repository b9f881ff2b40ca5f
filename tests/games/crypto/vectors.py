#!/usr/bin/env python3
"""Writes vectors.lua for the crypto game: the digests and HMACs of its inputs
under its keys, computed here by hashlib and hmac (MD4 by the openssl command
with the legacy provider, which python's hashlib lacks under OpenSSL 3).
The inputs and keys are rebuilt in the game by the same names."""
import hashlib
import hmac
import subprocess
import sys

INPUTS = {
    "empty": b"",
    "abc": b"abc",
    "zeros": b"a\0b\0\0c\0",
    "bytes256": bytes(range(256)),
    "million": b"a" * 1000000,
    "number": b"12345",
}
KEYS = {
    "empty": b"",
    "key": b"key",
    "long": bytes((i * 7) % 256 for i in range(200)),  # past every block size
}
ALGORITHMS = ["md4", "md5", "sha1", "sha224", "sha256", "sha384", "sha512"]


def md4(data):
    out = subprocess.run(["openssl", "dgst", "-md4", "-provider", "legacy", "-provider", "default", "-r"],
                         input=data, capture_output=True, check=True).stdout
    return out.split()[0].decode()


def main(path):
    lines = ["return {", "\tdigests = {"]
    for algorithm in ALGORITHMS:
        lines.append("\t\t%s = {" % algorithm)
        for name, data in INPUTS.items():
            value = md4(data) if algorithm == "md4" else hashlib.new(algorithm, data).hexdigest()
            lines.append('\t\t\t%s = "%s",' % (name, value))
        lines.append("\t\t},")
    lines.append("\t},")
    lines.append("\thmacs = {")
    for algorithm in ALGORITHMS[1:]:
        lines.append("\t\t%s = {" % algorithm)
        for name, data in INPUTS.items():
            cells = ", ".join('%s = "%s"' % (k, hmac.new(key, data, algorithm).hexdigest())
                              for k, key in KEYS.items())
            lines.append("\t\t\t%s = { %s }," % (name, cells))
        lines.append("\t\t},")
    lines.append("\t},")
    lines.append("}")
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main(sys.argv[1])
