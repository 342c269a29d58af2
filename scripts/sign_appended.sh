#!/usr/bin/env bash
# Signs a file with the code signer of a PKI folder (signer.pem, signer.key,
# signer-issuers.pem: the test fixtures or the demo authority):
# OUT is IN with an appended CMS signature.
#   sign_appended.sh PKI IN OUT
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
pki=$1
input=$(realpath "$2")
output=$(realpath -m "$3")
# shellcheck source=appended_signing.sh
source "$here/appended_signing.sh"
signature=$(mktemp)
trap 'rm -f "$signature"' EXIT
(cd "$pki" && cms_sign_data "$input" "$signature" signer)
append "$output" "$input" "$signature"
