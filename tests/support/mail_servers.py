"""The mail tests' helpers on Debian's Python modules (run with /usr/bin/python3).

smtp-sink FOLDER PORT CERT KEY [REFUSED]
    An SMTP sink on 127.0.0.1:PORT offering STARTTLS and AUTH (any user, the password
    "sink-pw"); each accepted message is stored as FOLDER/<n>.eml with FOLDER/<n>.json
    holding its envelope. REFUSED, when given, is a recipient refused with 550. Writes
    FOLDER/ready once it listens; runs until it is killed.
append PORT CA USER PASSWORD MAILBOX FLAGS FILE...
    Appends each FILE to MAILBOX over IMAPS on 127.0.0.1:PORT (FLAGS like "\\Seen" or "").
strip-starttls FOLDER TARGET WATCHED
    A peer between a client and the server on 127.0.0.1:TARGET that hides the server's
    "STARTTLS" from the client and keeps every byte the client sends in
    FOLDER/strip-TARGET.client. It listens on a free port of its own, written to
    FOLDER/strip-TARGET.port once it listens, and ends when the process WATCHED does.
inject-after-starttls FOLDER TARGET WATCHED TEXT
    A peer between a client and the server on 127.0.0.1:TARGET that, once the client asked
    for STARTTLS, sends TEXT in clear text right behind the server's answer to it, in the
    same write, as an attacker on the path would. Port file FOLDER/inject-TARGET.port, and
    it ends as strip-starttls does.
flags PORT CA USER PASSWORD MAILBOX
    Prints "<n> (UID <uid> FLAGS (...))" for each message of MAILBOX, read without
    changing them (\\Recent, which belongs to a session, left out).
"""

import imaplib
import json
import os
import ssl
import sys
import time


def imap(port, ca, user, password):
    context = ssl.create_default_context(cafile=ca)
    client = imaplib.IMAP4_SSL("127.0.0.1", int(port), ssl_context=context)
    client.login(user, password)
    return client


def append(port, ca, user, password, mailbox, flags, files):
    client = imap(port, ca, user, password)
    for name in files:
        with open(name, "rb") as f:
            data = f.read()
        kind, answer = client.append(mailbox, flags or None, None, data)
        if kind != "OK":
            sys.exit("append failed: %r" % answer)
    client.logout()


def flags(port, ca, user, password, mailbox):
    client = imap(port, ca, user, password)
    client.select(mailbox, readonly=True)
    kind, answer = client.uid("FETCH", "1:*", "(UID FLAGS)")
    for line in answer:
        if line:
            text = line.decode().replace("\\Recent", "").replace("( ", "(").replace(" )", ")")
            print(text)
    client.logout()


def smtp_sink(folder, port, cert, key, refused=None):
    from aiosmtpd.controller import Controller
    from aiosmtpd.smtp import AuthResult

    class Sink:
        count = 0

        async def handle_RCPT(self, server, session, envelope, address, options):
            if refused and address.lower() == refused.lower():
                return "550 5.1.1 mailbox unavailable"
            envelope.rcpt_tos.append(address)
            return "250 OK"

        async def handle_DATA(self, server, session, envelope):
            Sink.count += 1
            stem = os.path.join(folder, "%d" % Sink.count)
            with open(stem + ".eml", "wb") as f:
                f.write(envelope.original_content or envelope.content)
            login = session.auth_data
            if isinstance(login, bytes):
                login = login.decode()
            with open(stem + ".json", "w") as f:
                json.dump({"from": envelope.mail_from, "to": envelope.rcpt_tos,
                           "tls": session.ssl is not None, "login": str(login or "")}, f)
            return "250 Message accepted"

    def authenticate(server, session, envelope, mechanism, auth_data):
        ok = getattr(auth_data, "password", b"") == b"sink-pw"
        return AuthResult(success=ok, auth_data=getattr(auth_data, "login", b""))

    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(cert, key)
    controller = Controller(Sink(), hostname="127.0.0.1", port=int(port), tls_context=context,
                            authenticator=authenticate, auth_require_tls=True)
    controller.start()
    open(os.path.join(folder, "ready"), "w").close()
    try:
        while True:
            time.sleep(3600)
    finally:
        controller.stop()


def between(stem, target, watched, to_server, to_client):
    """Relays each connection to 127.0.0.1:TARGET; to_server and to_client make, for each
    connection and given its own state (a dict), the change of each read in their direction."""
    import asyncio

    async def pipe(reader, writer, change):
        try:
            while True:
                data = await reader.read(65536)
                if not data:
                    break
                writer.write(change(data))
                await writer.drain()
        except (ConnectionError, asyncio.IncompleteReadError):
            pass
        finally:
            writer.close()

    async def serve(client_reader, client_writer):
        server_reader, server_writer = await asyncio.open_connection("127.0.0.1", int(target))
        state = {}
        await asyncio.gather(pipe(client_reader, server_writer, to_server(state)),
                             pipe(server_reader, client_writer, to_client(state)))

    async def main():
        server = await asyncio.start_server(serve, "127.0.0.1", 0)
        with open(stem + ".port.new", "w") as f:
            f.write(str(server.sockets[0].getsockname()[1]))
        os.rename(stem + ".port.new", stem + ".port")
        while True:
            await asyncio.sleep(0.5)
            try:
                os.kill(int(watched), 0)
            except ProcessLookupError:
                return

    asyncio.run(main())


def strip_starttls(folder, target, watched):
    stem = os.path.join(folder, "strip-%s" % target)

    def keep(state):
        def change(data):
            with open(stem + ".client", "ab") as f:
                f.write(data)
            return data
        return change

    between(stem, target, watched, keep,
            lambda state: lambda data: data.replace(b"STARTTLS", b"XNOTLSXX"))


def inject_after_starttls(folder, target, watched, text):
    stem = os.path.join(folder, "inject-%s" % target)
    injected = text.encode()

    def watch(state):
        def change(data):
            if b"STARTTLS" in data.upper():
                state["asked"] = True
            return data
        return change

    def inject(state):
        def change(data):
            # The first line the server sends once STARTTLS was asked is its go-ahead.
            end = data.find(b"\r\n")
            if state.get("asked") and not state.get("done") and end >= 0:
                state["done"] = True
                return data[:end + 2] + injected + data[end + 2:]
            return data
        return change

    between(stem, target, watched, watch, inject)


if __name__ == "__main__":
    verb, args = sys.argv[1], sys.argv[2:]
    if verb == "smtp-sink":
        smtp_sink(*args)
    elif verb == "append":
        append(args[0], args[1], args[2], args[3], args[4], args[5], args[6:])
    elif verb == "strip-starttls":
        strip_starttls(*args)
    elif verb == "inject-after-starttls":
        inject_after_starttls(*args)
    elif verb == "flags":
        flags(*args)
    else:
        sys.exit("unknown verb " + verb)
