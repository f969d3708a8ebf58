#!/usr/bin/env python3
"""Convex's OAuth authorisation and token endpoints on loopback, for one registered application.

Usage: convex_oauth_server.py CONFIG
CONFIG is JSON: {"client_id", "client_secret", "redirect_uri", "access_token", "token_type"?}.
Prints the port it listens on (plain HTTP, 127.0.0.1) as its first line, then serves until killed.

  GET  /oauth/authorize/project   the browser's step: checks the client id, the redirect address
                                  (exactly as registered), response_type "code" and an S256
                                  challenge, then answers 302 to the redirect address with a fresh
                                  code and the state it was given; 400 when a check fails
  POST /oauth/token               form-encoded code exchange: client id and secret, grant type,
                                  the redirect address the code was issued for, the code (once
                                  only: a used code stays used) and a verifier whose S256
                                  challenge is the one the code was issued with; answers
                                  {"access_token", "token_type"} or 400/401 {"error",
                                  "error_description"} as an OAuth server does
  POST /_test/token-reply         {status, body, contentType?}: the answer to every later
                                  successful exchange, in place of the token
  POST /_test/token-delay         {ms}: every later exchange answers that much later
  GET  /_test/requests            the token requests received, as [{form fields}]
  GET  /_test/answered            {"count"}: how many token requests have had their answer
                                  sent (or found the client gone)
"""
import base64
import hashlib
import http.server
import json
import secrets
import sys
import threading
import time
import urllib.parse

config = json.loads(sys.argv[1])
lock = threading.Lock()
codes = {}  # code -> {"challenge", "redirect_uri", "used"}
token_requests = []
token_reply = None
token_delay = 0.0
token_answers = 0


def s256(verifier):
    return base64.urlsafe_b64encode(hashlib.sha256(verifier.encode("ascii")).digest()).rstrip(b"=").decode("ascii")


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def answer(self, status, payload=b"", content_type="application/json", headers=()):
        if isinstance(payload, (dict, list)):
            payload = json.dumps(payload).encode("utf-8")
        elif isinstance(payload, str):
            payload = payload.encode("utf-8")
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(payload)))
        for name, value in headers:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(payload)

    def body(self):
        return self.rfile.read(int(self.headers.get("Content-Length") or 0))

    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        if url.path == "/_test/requests":
            with lock:
                return self.answer(200, token_requests)
        if url.path == "/_test/answered":
            with lock:
                return self.answer(200, {"count": token_answers})
        if url.path != "/oauth/authorize/project":
            return self.answer(404, {"error": "not_found"})
        query = dict(urllib.parse.parse_qsl(url.query, keep_blank_values=True))
        # A real authorisation server never redirects to an address it does not know.
        if query.get("client_id") != config["client_id"]:
            return self.answer(400, "Unknown client", "text/plain")
        if query.get("redirect_uri") != config["redirect_uri"]:
            return self.answer(400, "Redirect URI not registered", "text/plain")
        if query.get("response_type") != "code":
            return self.answer(400, "Unsupported response_type", "text/plain")
        challenge = query.get("code_challenge", "")
        if query.get("code_challenge_method") != "S256" or len(challenge) != 43:
            return self.answer(400, "Only S256 code challenges are accepted", "text/plain")
        code = secrets.token_hex(16)
        with lock:
            codes[code] = {"challenge": challenge, "redirect_uri": query["redirect_uri"], "used": False}
        items = [("code", code)]
        if "state" in query:
            items.append(("state", query["state"]))
        location = query["redirect_uri"] + ("&" if "?" in query["redirect_uri"] else "?") + urllib.parse.urlencode(items)
        return self.answer(302, b"", "text/plain", [("Location", location)])

    def do_POST(self):
        global token_reply, token_delay, token_answers
        url = urllib.parse.urlsplit(self.path)
        raw = self.body()
        if url.path == "/_test/token-delay":
            with lock:
                token_delay = json.loads(raw)["ms"] / 1000.0
            return self.answer(200, {})
        if url.path == "/_test/token-reply":
            with lock:
                token_reply = json.loads(raw)
            return self.answer(200, {})
        if url.path != "/oauth/token":
            return self.answer(404, {"error": "not_found"})
        try:
            return self.exchange(raw)
        finally:
            with lock:
                token_answers += 1

    def exchange(self, raw):
        if not (self.headers.get("Content-Type") or "").startswith("application/x-www-form-urlencoded"):
            return self.answer(400, {"error": "invalid_request", "error_description": "Expected a form-encoded body"})
        form = dict(urllib.parse.parse_qsl(raw.decode("utf-8"), keep_blank_values=True))
        with lock:
            token_requests.append(form)
            entry = codes.get(form.get("code", ""))
            first_use = entry is not None and not entry["used"]
            if entry is not None:
                entry["used"] = True
            canned = token_reply
            delay = token_delay
        time.sleep(delay)

        def refuse(status, error, description):
            return self.answer(status, {"error": error, "error_description": description})

        if form.get("client_id") != config["client_id"] or form.get("client_secret") != config["client_secret"]:
            return refuse(401, "invalid_client", "Client authentication failed")
        if form.get("grant_type") != "authorization_code":
            return refuse(400, "unsupported_grant_type", "Only authorization_code is supported")
        if entry is None:
            return refuse(400, "invalid_grant", "Unknown authorization code")
        if not first_use:
            return refuse(400, "invalid_grant", "Authorization code already used")
        if form.get("redirect_uri") != entry["redirect_uri"]:
            return refuse(400, "invalid_grant", "redirect_uri does not match the authorization request")
        if s256(form.get("code_verifier", "")) != entry["challenge"]:
            return refuse(400, "invalid_grant", "PKCE verification failed")
        if canned is not None:
            return self.answer(canned.get("status", 200), canned.get("body", ""), canned.get("contentType", "application/json"))
        return self.answer(200, {"access_token": config["access_token"], "token_type": config.get("token_type", "bearer")})


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
print(server.server_address[1], flush=True)
server.serve_forever()
