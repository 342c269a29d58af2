#!/usr/bin/env bash
# Signs a file with the test PKI's code signer (made by make_fixtures.sh):
# OUT is IN with an appended CMS signature.
#   sign_appended.sh FIXTURES IN OUT
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
fixtures=$1
input=$(realpath "$2")
output=$(realpath -m "$3")
# shellcheck source=appended_signing.sh
source "$here/appended_signing.sh"
signature=$(mktemp)
trap 'rm -f "$signature"' EXIT
(cd "$fixtures" && cms_sign_data "$input" "$signature" signer)
append "$output" "$input" "$signature"
