#!/usr/bin/env python3
# Regenerates controlname.pem/.key (30 years' validity): a certificate for localhost and
# 127.0.0.1, issued by the test authority of tests/data/tls, whose name holds NUL, DEL, a C1
# control (CSI in UTF-8), CR LF and a forged log line. openssl's -subj cannot write a NUL, so
# this uses Python's cryptography package.
import datetime
import ipaddress
import pathlib

from cryptography import x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import rsa
from cryptography.x509.oid import NameOID

here = pathlib.Path(__file__).resolve().parent
ca_dir = here.parent.parent / "tests" / "data" / "tls"
ca = x509.load_pem_x509_certificate((ca_dir / "ca.pem").read_bytes())
ca_key = serialization.load_pem_private_key((ca_dir / "ca.key").read_bytes(), password=None)

key = rsa.generate_private_key(public_exponent=65537, key_size=2048)
name = "localhost\x00\x7f\u009b2J\r\n*** Request Done (No Errors) \x1b[0m"
now = datetime.datetime(2026, 12, 17, tzinfo=datetime.timezone.utc)
certificate = (
    x509.CertificateBuilder()
    .subject_name(x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, name)]))
    .issuer_name(ca.subject)
    .public_key(key.public_key())
    .serial_number(x509.random_serial_number())
    .not_valid_before(now)
    .not_valid_after(now + datetime.timedelta(days=10950))
    .add_extension(x509.BasicConstraints(ca=False, path_length=None), critical=False)
    .add_extension(
        x509.SubjectAlternativeName(
            [x509.DNSName("localhost"), x509.IPAddress(ipaddress.ip_address("127.0.0.1"))]
        ),
        critical=False,
    )
    .sign(ca_key, hashes.SHA256())
)
(here / "controlname.pem").write_bytes(certificate.public_bytes(serialization.Encoding.PEM))
(here / "controlname.key").write_bytes(
    key.private_bytes(
        serialization.Encoding.PEM,
        serialization.PrivateFormat.PKCS8,
        serialization.NoEncryption(),
    )
)
