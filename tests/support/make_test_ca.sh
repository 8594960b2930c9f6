#!/usr/bin/env bash
# Makes a throw-away test CA and one server certificate for the test hosts.
#   make_test_ca.sh OUTDIR
# Writes OUTDIR/ca.pem, OUTDIR/ca.key, OUTDIR/server.pem, OUTDIR/server.key.
# The certificate covers every host name the tests map to 127.0.0.1.
set -euo pipefail
out=$1
hosts_file=$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")/test_hosts
mkdir -p "$out"
cd "$out"
sans=$(grep -v '^#' "$hosts_file" | awk 'NF{printf "%sDNS:%s", (n++?",":""), $1}')

openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Vemra Test CA" \
  -keyout ca.key -out ca.pem \
  -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
  2>/dev/null
openssl req -newkey rsa:2048 -nodes -subj "/CN=vemra test hosts" \
  -keyout server.key -out server.csr 2>/dev/null
printf 'subjectAltName=%s,IP:127.0.0.1\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\nkeyUsage=critical,digitalSignature,keyEncipherment\n' \
  "$sans" > server.ext
openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 \
  -extfile server.ext -out server.pem 2>/dev/null
rm -f server.csr server.ext ca.srl
