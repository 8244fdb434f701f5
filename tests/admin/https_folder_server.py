#!/usr/bin/python3
"""A static HTTPS server for the package and update tests: serves one folder on 127.0.0.1.

Usage: https_folder_server.py CERT KEY FOLDER REQUEST_LOG
Listens on a free port, prints it on the first line of its output, then serves GET
requests from FOLDER until it is stopped; every request line goes to REQUEST_LOG.
"""
import functools
import http.server
import ssl
import sys


class Handler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, format, *args):
        with open(sys.argv[4], "a", encoding="utf-8") as log:
            log.write(self.requestline + "\n")


def main():
    cert, key, folder = sys.argv[1], sys.argv[2], sys.argv[3]
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Handler, directory=folder))
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
