#!/usr/bin/env python3
"""Serves a folder over HTTPS on loopback for the update-feed tests.

Usage: https_file_server.py FOLDER CERT KEY
Prints the port it listens on as the first line of its output, then serves until killed.
"""
import functools
import http.server
import sys

from loopback_tls import serve


def main():
    folder, cert, key = sys.argv[1:4]
    handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=folder)
    serve(handler, cert, key)


if __name__ == "__main__":
    main()
