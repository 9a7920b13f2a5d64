#!/usr/bin/python3
"""A local SMTP server for the mail tests: it records every envelope, the
DATA of every message and every AUTH attempt as JSON lines in a file.

Usage: smtp_recorder.py RECORD_FILE [--cert CERT --key KEY] [--no-starttls]
                        [--password PW]
Prints "PORT <n>" once it listens on 127.0.0.1.
"""
import argparse
import warnings
import asyncio
import base64
import email
import email.policy
import hashlib
import json
import ssl
import sys

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


def main():
    warnings.simplefilter("ignore")
    parser = argparse.ArgumentParser()
    parser.add_argument("record")
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--no-starttls", action="store_true")
    parser.add_argument("--password", default="secret-pw")
    parser.add_argument("--login", default="user")
    parser.add_argument("--sizes-only", action="store_true",
                        help="record the size of each message only (benchmarks)")
    args = parser.parse_args()

    record = open(args.record, "a", buffering=1)

    def write(entry):
        record.write(json.dumps(entry) + "\n")
        record.flush()

    def authenticator(server, session, envelope, mechanism, auth_data):
        ok = (isinstance(auth_data, LoginPassword)
              and auth_data.login.decode() == args.login
              and auth_data.password.decode() == args.password)
        write({"auth": mechanism, "ok": ok, "tls": session.ssl is not None})
        return AuthResult(success=ok, handled=False)

    class Handler:
        async def handle_DATA(self, server, session, envelope):
            data = envelope.original_content or envelope.content
            entry = {
                "from": envelope.mail_from,
                "rcpt": envelope.rcpt_tos,
                "tls": session.ssl is not None,
                "size": len(data),
            }
            if args.sizes_only:
                write(entry)
                return "250 OK"
            if len(data) < 1 << 20:
                entry["data"] = base64.b64encode(data).decode()
            # The message as a mail reader sees it.
            msg = email.message_from_bytes(data, policy=email.policy.default)
            entry["subject"] = str(msg["subject"]) if msg["subject"] is not None else None
            entry["to"] = str(msg["to"]) if msg["to"] is not None else None
            entry["cc"] = str(msg["cc"]) if msg["cc"] is not None else None
            entry["headers"] = [k.lower() for k in msg.keys()]
            parts = []
            for part in msg.walk():
                if part.is_multipart():
                    continue
                payload = part.get_payload(decode=True) or b""
                item = {"filename": part.get_filename(), "type": part.get_content_type(),
                        "size": len(payload), "sha256": hashlib.sha256(payload).hexdigest()}
                if part.get_filename() is None and part.get_content_maintype() == "text":
                    item["text"] = payload.decode(part.get_content_charset() or "ascii")
                parts.append(item)
            entry["parts"] = parts
            write(entry)
            return "250 OK"

    tls = None
    if not args.no_starttls:
        tls = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        tls.load_cert_chain(args.cert, args.key)

    def factory():
        return SMTP(Handler(), hostname="localhost", tls_context=tls,
                    require_starttls=tls is not None,
                    authenticator=authenticator, auth_required=False,
                    auth_require_tls=False, data_size_limit=None,
                    decode_data=False)

    async def serve():
        server = await asyncio.get_running_loop().create_server(factory, "127.0.0.1", 0)
        port = server.sockets[0].getsockname()[1]
        print("PORT %d" % port, flush=True)
        # Ends when the test closes our standard input.
        reader = asyncio.StreamReader()
        await asyncio.get_running_loop().connect_read_pipe(
            lambda: asyncio.StreamReaderProtocol(reader), sys.stdin)
        await reader.read()
        server.close()

    asyncio.run(serve())


if __name__ == "__main__":
    main()
