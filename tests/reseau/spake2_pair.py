#!/usr/bin/python3
# One side of the pairing exchange run by the reference SPAKE2 library, in two steps:
#   spake2_pair.py debut <password> <state file>   -> prints this side's message in hex
#   spake2_pair.py fin <state file> <peer message hex> -> prints the 32-byte key in hex
import sys
from spake2 import SPAKE2_Symmetric

IDENTITE = b"kvt-migration-3"

if sys.argv[1] == "debut":
    s = SPAKE2_Symmetric(sys.argv[2].encode("ascii"), idSymmetric=IDENTITE)
    message = s.start()
    with open(sys.argv[3], "wb") as f:
        f.write(s.serialize())
    print(message.hex())
else:
    with open(sys.argv[2], "rb") as f:
        s = SPAKE2_Symmetric.from_serialized(f.read())
    print(s.finish(bytes.fromhex(sys.argv[3])).hex())
