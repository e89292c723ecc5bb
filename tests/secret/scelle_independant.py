"""Opens or seals a sealed file with other implementations (argon2-cffi, cryptography).

usage: scelle_independant.py ouvrir|sceller CODE ENTREE SORTIE
"""
import os
import sys

from argon2.low_level import Type, hash_secret_raw
from cryptography.hazmat.primitives.ciphers.aead import ChaCha20Poly1305

MAGIE = b"KVTSEC1"


def cle(code, sel):
    normal = "".join(c.upper() for c in code if c.isascii() and c.isalnum())
    return hash_secret_raw(normal.encode(), sel, time_cost=2, memory_cost=19456, parallelism=1,
                           hash_len=32, type=Type.ID, version=0x13)


def main():
    mode, code, entree, sortie = sys.argv[1:5]
    with open(entree, "rb") as f:
        donnees = f.read()
    if mode == "ouvrir":
        if donnees[:7] != MAGIE:
            sys.exit("magie absente")
        sel, nonce = donnees[7:23], donnees[23:35]
        resultat = ChaCha20Poly1305(cle(code, sel)).decrypt(nonce, donnees[35:], None)
    else:
        sel, nonce = os.urandom(16), os.urandom(12)
        resultat = MAGIE + sel + nonce + ChaCha20Poly1305(cle(code, sel)).encrypt(nonce, donnees, None)
    with open(sortie, "wb") as f:
        f.write(resultat)


main()
