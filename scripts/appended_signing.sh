# Shell functions for files carrying an appended CMS signature (data, DER
# signature, the 12-byte information block, "~Module signature appended~\n").
# Sourced by sign_appended.sh and the test fixtures' make_fixtures.sh; run in
# the folder of the PKI.

# cms_sign_data DATA SIG SIGNER [DIGEST [openssl cms options...]]
cms_sign_data() {
    local data=$1 signature=$2 signer=$3 digest=${4:-sha256}
    shift 3
    shift $(($# > 0 ? 1 : 0))
    openssl cms -sign -binary -in "$data" -signer "$signer.pem" -inkey "$signer.key" \
        -certfile "$signer-issuers.pem" -md "$digest" -nosmimecap -outform DER -out "$signature" "$@"
}

# append OUT DATA SIG: DATA, SIG, the information block and the marker. OUT
# appears whole or not at all, so an interrupted build leaves no half file.
append() {
    local output=$1 data=$2 signature=$3 length
    length=$(stat -c %s "$signature")
    {
        cat "$data" "$signature"
        printf '\0\0\2\0\0\0\0\0'
        printf "\\$(printf %03o $((length >> 24 & 255)))\\$(printf %03o $((length >> 16 & 255)))"
        printf "\\$(printf %03o $((length >> 8 & 255)))\\$(printf %03o $((length & 255)))"
        printf '~Module signature appended~\n'
    } >"$output.partial"
    mv "$output.partial" "$output"
}
