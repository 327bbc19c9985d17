#!/bin/bash
# Regenerates the test certificates (30 years' validity): a test CA, a server certificate for
# localhost and 127.0.0.1 from it, one for another name from it, and a self-signed one.
set -euo pipefail
cd "$(dirname "$0")"
days=10950
ext() { printf 'basicConstraints=CA:FALSE\nkeyUsage=digitalSignature,keyEncipherment\nextendedKeyUsage=serverAuth\nsubjectAltName=%s\n' "$1"; }

openssl req -x509 -newkey rsa:2048 -nodes -sha256 -days $days -subj "/O=Vantorel Tests/CN=Vantorel Test CA" \
  -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign \
  -keyout ca.key -out ca.pem

issue() { # name subject altnames
  openssl req -newkey rsa:2048 -nodes -sha256 -subj "$2" -keyout "$1.key" -out "$1.csr"
  openssl x509 -req -in "$1.csr" -CA ca.pem -CAkey ca.key -CAcreateserial -sha256 -days $days \
    -extfile <(ext "$3") -out "$1.pem"
  rm -f "$1.csr"
}
issue server "/CN=localhost" "DNS:localhost,IP:127.0.0.1"
issue othername "/CN=other.example" "DNS:other.example"
# A name holding CR LF (a forged log line), LF and a terminal colour sequence.
issue hostilename "/CN=localhost"$'\r\n'"*** Request Done (No Errors) "$'\r\n'"X"$'\n\e'"[31mred" \
  "DNS:localhost,IP:127.0.0.1"
rm -f ca.srl

openssl req -x509 -newkey rsa:2048 -nodes -sha256 -days $days -subj "/CN=localhost" \
  -addext subjectAltName=DNS:localhost,IP:127.0.0.1 -keyout selfsigned.key -out selfsigned.pem
