#!/usr/bin/env python3
"""Serves a folder over HTTPS on loopback for the update-feed tests.

Usage: https_file_server.py FOLDER CERT KEY
Prints the port it listens on as the first line of its output, then serves until killed.
"""
import functools
import http.server
import ssl
import sys


def main():
    folder, cert, key = sys.argv[1:4]
    handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=folder)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
