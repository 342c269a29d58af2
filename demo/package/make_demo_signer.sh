#!/usr/bin/env bash
# Makes the demo's code-signing authority and its signer in OUT: ca.pem (the
# root a demo run trusts through QH_TRUST_ANCHORS), signer.pem, signer.key and
# signer-issuers.pem, as scripts/sign_appended.sh expects. Made in the build
# folder, never committed; release builds never see it. The authority's key
# is dropped once the signer is issued: nothing else may be signed by it.
#   make_demo_signer.sh OUT
set -euo pipefail
umask 077
out=$1
rm -rf "$out"
mkdir -p "$out"
cd "$out"

openssl req -x509 -newkey rsa:3072 -nodes -sha256 -days 3650 -keyout ca.key -out ca.pem \
    -subj "/CN=Quornhaven demo code-signing authority" \
    -addext "basicConstraints=critical,CA:true,pathlen:0" \
    -addext "keyUsage=critical,keyCertSign,cRLSign" \
    -addext "subjectKeyIdentifier=hash" 2>/dev/null

openssl req -new -newkey rsa:3072 -nodes -sha256 -keyout signer.key -out signer.csr \
    -subj "/CN=Quornhaven demo package signer" 2>/dev/null
cat >signer.ext <<'EXT'
basicConstraints = CA:false
keyUsage = critical,digitalSignature
extendedKeyUsage = codeSigning
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
EXT
openssl x509 -req -sha256 -days 825 -in signer.csr -CA ca.pem -CAkey ca.key -CAcreateserial \
    -extfile signer.ext -out signer.pem 2>/dev/null
cp ca.pem signer-issuers.pem
chmod 644 ca.pem signer.pem signer-issuers.pem
rm -f ca.key ca.srl signer.csr signer.ext
