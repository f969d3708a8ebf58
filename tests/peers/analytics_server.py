#!/usr/bin/env python3
"""A product-analytics host on loopback for the analytics client's tests.

Usage: analytics_server.py CERT KEY
Prints the port it listens on as the first line of its output, then serves HTTPS until killed.

  POST /batch      records the JSON body and answers as the current mode says:
                   "ok" 200, "fail" 500, "reject" 400, a number that status, "hang" holds
                   the request open until the mode changes (or a minute passes) and then
                   closes it without an answer
  PUT /mode        sets the mode to the body's text
  GET /batches     the bodies received so far, with the status each was answered with, as JSON
"""
import http.server
import json
import sys
import threading

from loopback_tls import serve

lock = threading.Condition()
mode = "ok"
received = []


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def body(self):
        length = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(length)

    def answer(self, status, payload=b""):
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(payload)))
        self.end_headers()
        self.wfile.write(payload)

    def do_POST(self):
        global mode
        if self.path != "/batch":
            return self.answer(404)
        raw = self.body()
        with lock:
            current = mode
        if current == "hang":
            with lock:
                lock.wait_for(lambda: mode != "hang", timeout=60)
            self.close_connection = True
            return
        status = int(current) if current.isdigit() else {"ok": 200, "fail": 500, "reject": 400}.get(current, 500)
        try:
            batch = json.loads(raw)
        except ValueError:
            batch = None
            status = 400
        with lock:
            received.append({"status": status, "contentType": self.headers.get("Content-Type"), "body": batch})
        self.answer(status, b"{}")

    def do_PUT(self):
        global mode
        if self.path != "/mode":
            return self.answer(404)
        with lock:
            mode = self.body().decode().strip()
            lock.notify_all()
        self.answer(204)

    def do_GET(self):
        if self.path != "/batches":
            return self.answer(404)
        with lock:
            payload = json.dumps(received).encode()
        self.answer(200, payload)


def main():
    cert, key = sys.argv[1:3]
    serve(Handler, cert, key)


if __name__ == "__main__":
    main()
