#!/usr/bin/env bash
# Generates the code-signing fixtures into OUT: a test PKI, PE images signed
# with osslsigncode, files carrying an appended CMS signature, and the verdict
# of the reference verifiers for each file in OUT/reference.txt
# ("<file> ok|fail"). Nothing here needs the network.
#   make_fixtures.sh OUT MAKE_TEST_PE
set -euo pipefail
out=$1
make_pe=$(realpath "$2")
# shellcheck source=../../scripts/appended_signing.sh
source "$(cd "$(dirname "$0")/../../scripts" && pwd)/appended_signing.sh"
rm -rf "$out"
mkdir -p "$out"
cd "$out"

# --- The test PKI -----------------------------------------------------------
cat >ca.cnf <<'EOF'
[ca]
default_ca = test_ca
[test_ca]
database = index.txt
new_certs_dir = .
serial = serial
default_md = sha256
policy = any_name
unique_subject = no
copy_extensions = none
[any_name]
commonName = supplied
[root]
basicConstraints = critical,CA:true
keyUsage = critical,keyCertSign,cRLSign
subjectKeyIdentifier = hash
[intermediate]
basicConstraints = critical,CA:true,pathlen:0
keyUsage = critical,keyCertSign,cRLSign
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
[code_signing]
basicConstraints = CA:false
keyUsage = critical,digitalSignature
extendedKeyUsage = codeSigning
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
[server_auth]
basicConstraints = CA:false
keyUsage = critical,digitalSignature
extendedKeyUsage = serverAuth
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
[lifetime_signing]
basicConstraints = CA:false
keyUsage = critical,digitalSignature
extendedKeyUsage = codeSigning,1.3.6.1.4.1.311.10.3.13
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
[timestamping]
basicConstraints = CA:false
keyUsage = critical,digitalSignature
extendedKeyUsage = critical,timeStamping
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
EOF
: >index.txt
echo 1000 >serial

valid_from=20150101000000Z
valid_to=20451231000000Z

# issue NAME ISSUER|self EXTENSIONS [FROM TO]
issue() {
    local name=$1 issuer=$2 extensions=$3 from=${4:-$valid_from} to=${5:-$valid_to}
    openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out "$name.key" 2>/dev/null
    openssl req -new -key "$name.key" -subj "/CN=Quornhaven test $name" -out "$name.csr"
    local signing=(-cert "$issuer.pem" -keyfile "$issuer.key")
    [ "$issuer" = self ] && signing=(-selfsign -keyfile "$name.key")
    openssl ca -batch -notext -config ca.cnf "${signing[@]}" -in "$name.csr" -out "$name.pem" \
        -extensions "$extensions" -startdate "$from" -enddate "$to" 2>/dev/null
}

issue root self root
issue intermediate root intermediate
issue signer intermediate code_signing
issue expired intermediate code_signing 20200101000000Z 20210101000000Z
issue server intermediate server_auth
issue lifetime intermediate lifetime_signing 20200101000000Z 20210101000000Z
issue tsa root timestamping
issue rogue_root self root
issue rogue_signer rogue_root code_signing
issue rogue_tsa rogue_root timestamping

cp root.pem roots.pem
openssl x509 -in root.pem -addreject codeSigning -out distrusted-roots.pem
{
    cat root.pem
    printf -- '-----BEGIN CERTIFICATE-----\nbm90IGEgY2VydGlmaWNhdGU=\n-----END CERTIFICATE-----\n'
} >broken-roots.pem
openssl x509 -in signer.pem -outform DER | sha256sum | cut -d' ' -f1 >signer.pin
openssl x509 -in rogue_signer.pem -outform DER | sha256sum | cut -d' ' -f1 >rogue_signer.pin
# The certificates a signature carries besides its signer's.
for name in signer expired server lifetime; do cp intermediate.pem "$name-issuers.pem"; done
cp rogue_root.pem rogue_signer-issuers.pem
for name in signer expired server lifetime rogue_signer; do cat "$name.pem" "$name-issuers.pem" >"$name-chain.pem"; done

# --- Helpers ---------------------------------------------------------------
# flip FILE OFFSET: changes one bit of the byte at OFFSET (negative: from the end).
flip() {
    local file=$1 offset=$(($2)) byte
    ((offset < 0)) && offset=$(($(stat -c %s "$file") + offset))
    byte=$(od -An -tu1 -j "$offset" -N1 "$file" | tr -d ' ')
    printf "\\$(printf %03o $((byte ^ 1)))" | dd of="$file" bs=1 seek="$offset" conv=notrunc status=none
}

# reference FILE COMMAND...: records whether the reference verifier accepts FILE.
reference() {
    local file=$1
    shift
    if "$@" >"$file.reference.log" 2>&1; then echo "$file ok"; else echo "$file fail"; fi >>reference.txt
}

# --- PE images -------------------------------------------------------------
"$make_pe" pe32 pe32-unsigned.exe
"$make_pe" pe32plus pe32plus-unsigned.exe

# sign_pe OUT IN SIGNER HASH [osslsigncode options...]
sign_pe() {
    local output=$1 input=$2 signer=$3 hash=$4
    shift 4
    osslsigncode sign -certs "$signer-chain.pem" -key "$signer.key" -h "$hash" \
        -n "Quornhaven Oskra" -in "$input" -out "$output" "$@" >/dev/null
}
# timestamp_at UNIX-TIME [TSA]: the options of a timestamp from the built-in authority.
timestamp_at() { echo -TSA-certs "${2:-tsa}.pem" -TSA-key "${2:-tsa}.key" -TSA-time "$1"; }

sign_pe pe32-sha256.exe pe32-unsigned.exe signer sha256
sign_pe pe32plus-sha1.exe pe32plus-unsigned.exe signer sha1
sign_pe pe32plus-sha256.exe pe32plus-unsigned.exe signer sha256
sign_pe pe32-sha256-timestamped.exe pe32-unsigned.exe signer sha256 $(timestamp_at "$(date +%s)")
sign_pe pe32-untrusted-timestamp.exe pe32-unsigned.exe signer sha256 $(timestamp_at "$(date +%s)" rogue_tsa)
sign_pe pe32-untrusted-root.exe pe32-unsigned.exe rogue_signer sha256
sign_pe pe32-expired.exe pe32-unsigned.exe expired sha256
# 2020-06-01, inside the expired signer's validity, and 2022-01-01, after it.
sign_pe pe32-expired-timestamped.exe pe32-unsigned.exe expired sha256 $(timestamp_at 1590969600)
sign_pe pe32-expired-late-timestamp.exe pe32-unsigned.exe expired sha256 $(timestamp_at 1640995200)
sign_pe pe32-expired-untrusted-timestamp.exe pe32-unsigned.exe expired sha256 $(timestamp_at 1590969600 rogue_tsa)
sign_pe pe32-lifetime-timestamped.exe pe32-unsigned.exe lifetime sha256 $(timestamp_at 1590969600)
sign_pe pe32-server-auth.exe pe32-unsigned.exe server sha256
cp pe32-sha256.exe pe32-image-changed.exe
flip pe32-image-changed.exe 0x200
cp pe32-sha256.exe pe32-signature-changed.exe
# Past the padding, inside the signature value that closes the SignedData.
flip pe32-signature-changed.exe -16

for file in *.exe; do
    reference "$file" osslsigncode verify -in "$file" -CAfile roots.pem -TSA-CAfile roots.pem
done

# --- Appended CMS signatures ---------------------------------------------
for i in $(seq 1 400); do echo "Quornhaven Oskra package payload line $i"; done >payload.bin
cp payload.bin payload-changed.bin
flip payload-changed.bin 5

# cms_sign SIG SIGNER [DIGEST [openssl cms options...]]: a signature of payload.bin.
cms_sign() { cms_sign_data payload.bin "$@"; }
# appended OUT DATA SIG: builds OUT and records the reference verdict.
appended() {
    append "$1" "$2" "$3"
    reference "$1" openssl cms -verify -binary -inform DER -in "$3" -content "$2" \
        -CAfile roots.pem -purpose any -out /dev/null
}

cms_sign payload.p7s signer
cms_sign payload-noattr.p7s signer sha256 -noattr
cms_sign payload-md5.p7s signer md5
cms_sign payload-untrusted-root.p7s rogue_signer
cms_sign payload-expired.p7s expired
cp payload.p7s payload-signature-changed.p7s
flip payload-signature-changed.p7s -10

appended payload-signed.bin payload.bin payload.p7s
appended payload-noattr.bin payload.bin payload-noattr.p7s
appended payload-md5.bin payload.bin payload-md5.p7s
appended payload-untrusted-root.bin payload.bin payload-untrusted-root.p7s
appended payload-expired.bin payload.bin payload-expired.p7s
appended payload-data-changed.bin payload-changed.bin payload.p7s
appended payload-signature-changed.bin payload.bin payload-signature-changed.p7s
cp payload.bin payload-unsigned.bin
reference payload-unsigned.bin false

# Longer than the longest signature, so that its digest can begin before the
# signature itself has arrived; one signed with the usual digest, one not.
head -c $((6 * 1024 * 1024 + 12345)) /dev/urandom >payload-large.dat
cms_sign_data payload-large.dat payload-large.p7s signer
cms_sign_data payload-large.dat payload-large-sha384.p7s signer sha384
appended payload-large.bin payload-large.dat payload-large.p7s
appended payload-large-sha384.bin payload-large.dat payload-large-sha384.p7s
