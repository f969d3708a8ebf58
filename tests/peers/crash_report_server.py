#!/usr/bin/env python3
"""A crash-reporting endpoint on loopback for the crash-reporter tests.

Usage: crash_report_server.py FOLDER
Prints the port it listens on as the first line of its output, then serves until killed.
Each POST is recorded as FOLDER/request-<n>.json ({"path", "headers", "body"}, the body parsed
as JSON when it is JSON). How it answers is read from FOLDER/mode at every request:
"accept" (the default, 200), "fail" (500), "reject" (400) or "hang" (reads the request, never
answers). A recorded request is complete before its answer is sent.
"""
import http.server
import itertools
import json
import os
import sys
import threading
import time

counter = itertools.count(1)
lock = threading.Lock()


def main():
    folder = sys.argv[1]

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def do_POST(self):
            length = int(self.headers.get("Content-Length", "0"))
            raw = self.rfile.read(length)
            try:
                body = json.loads(raw)
            except ValueError:
                body = raw.decode("utf-8", "replace")
            mode_path = os.path.join(folder, "mode")
            mode = open(mode_path).read().strip() if os.path.exists(mode_path) else "accept"
            with lock:
                number = next(counter)
            record = {"path": self.path, "headers": dict(self.headers), "body": body, "mode": mode}
            temporary = os.path.join(folder, f".request-{number}.json")
            with open(temporary, "w") as out:
                json.dump(record, out)
            os.replace(temporary, os.path.join(folder, f"request-{number}.json"))
            if mode == "hang":
                time.sleep(3600)
                return
            status = {"fail": 500, "reject": 400}.get(mode, 200)
            answer = b'{"id":"%d"}' % number
            self.send_response(status)
            self.send_header("Content-Type", "application/json")
            self.send_header("Content-Length", str(len(answer)))
            self.end_headers()
            self.wfile.write(answer)

        def log_message(self, *args):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
