#!/usr/bin/env python3
"""HTTP double of the account's identity service on one loopback port, for the tests.

Paths under /s/<scenario>/ keep each test's state apart (tests run side by side):
  GET  /s/<sc>/user_management/authorize      checks response_type, client_id, redirect_uri,
                                              the S256 challenge and the state, then redirects
                                              (302) to redirect_uri?code=...&state=...
  POST /s/<sc>/user_management/authenticate   form body; grant_type authorization_code checks
                                              client_id, the code (usable once), the same
                                              redirect_uri and code_verifier against the
                                              challenge; grant_type refresh_token accepts only
                                              the newest refresh token and rotates it. A refused
                                              grant answers 400 {"error": "invalid_grant"}.
  GET  /s/<sc>/user_management/sessions/logout?session_id=...
                                              wants "Authorization: Bearer <access token>" of
                                              that session; ends the session
  GET  /s/<sc>/api/me                         a resource behind the access token: 200 with the
                                              user, 401 for a token that is unknown, expired or
                                              of an ended session
Access tokens are unsigned JWTs ("alg": "none") with "sub", "sid", "iat" and "exp".

Control:
  POST /_control/<sc>/config   {"clientId", "redirectURI", "accessTokenTTL", "user"} (any subset)
  POST /_control/<sc>/fail     {"route": "authorize"|"code"|"refresh"|"me"|"logout",
                                "mode": "400"|"401"|"429"|"500"|"503"|"no_user"|"no_access_token"|
                                        "non_json"|"stall", "times": n (default 1),
                                "delayMs": n (stall, default 5000; then answers normally)}
  POST /_control/<sc>/session  {"ttl": seconds} or {"exp": epoch seconds}: a signed-in session
                               made without the browser: {"access_token", "refresh_token", "sid"}
  GET  /_control/<sc>/log      every request received, in order: method, path, query and form
                               items as ordered [name, value] pairs, the headers, the raw body
  POST /_control/<sc>/revoke-tokens  makes every access token of the scenario unknown (401)
"""

import base64
import hashlib
import json
import os
import re
import secrets
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

ALPHABET = set("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~")
DEFAULT_USER = {"object": "user", "id": "user_01TEST", "email": "ada@example.com", "first_name": "Ada",
                "last_name": "Lovelace", "email_verified": True, "profile_picture_url": None,
                "created_at": "2026-01-01T00:00:00.000Z"}

lock = threading.Lock()
scenarios = {}


def scenario(name):
    with lock:
        if name not in scenarios:
            scenarios[name] = {
                "config": {"clientId": "client_test", "redirectURI": "https://vorn.invalid/welcome",
                           "accessTokenTTL": 300, "user": dict(DEFAULT_USER)},
                "codes": {}, "refresh": {}, "sessions": {}, "access": {}, "failures": [], "log": []}
        return scenarios[name]


def b64url(data):
    return base64.urlsafe_b64encode(data).rstrip(b"=").decode()


def challenge_of(verifier):
    return b64url(hashlib.sha256(verifier.encode()).digest())


def mint_access(state, sid, exp):
    header = b64url(json.dumps({"alg": "none", "typ": "JWT"}).encode())
    payload = b64url(json.dumps({"sub": state["config"]["user"].get("id"), "sid": sid,
                                 "iat": int(time.time()), "exp": exp}).encode())
    token = f"{header}.{payload}."
    state["access"][token] = {"sid": sid, "exp": exp}
    return token


def new_session(state, exp=None):
    """A session with its first token pair; call with the lock held."""
    sid = "session_" + secrets.token_hex(8)
    state["sessions"][sid] = {"active": True}
    return sid, issue(state, sid, exp)


def issue(state, sid, exp=None):
    if exp is None:
        exp = int(time.time()) + int(state["config"]["accessTokenTTL"])
    access = mint_access(state, sid, exp)
    refresh = "refresh_" + secrets.token_urlsafe(24)
    # Only the newest refresh token of a session is good.
    for value in state["refresh"].values():
        if value["sid"] == sid:
            value["current"] = False
    state["refresh"][refresh] = {"sid": sid, "current": True}
    return access, refresh


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def body(self):
        length = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(length) if length else b""

    def send(self, status, body, content_type="application/json", headers=()):
        if isinstance(body, str):
            body = body.encode()
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def send_json(self, status, value):
        self.send(status, json.dumps(value))

    def record(self, state, route, query, form, body):
        entry = {"route": route, "method": self.command, "path": urllib.parse.urlsplit(self.path).path,
                 "query": query, "form": form, "headers": {k: v for k, v in self.headers.items()},
                 "body": body.decode("utf-8", "replace")}
        with lock:
            state["log"].append(entry)

    def failure(self, state, route):
        """The first armed failure of the route, counted down; None when none is armed."""
        with lock:
            for failure in state["failures"]:
                if failure["route"] == route and failure["times"] > 0:
                    failure["times"] -= 1
                    return dict(failure)
        return None

    def fail(self, failure):
        """Answers as the failure says; False when the request is to be served normally."""
        mode = failure["mode"]
        if mode == "stall":
            time.sleep(failure.get("delayMs", 5000) / 1000)
            return False
        if mode == "non_json":
            self.send(200, "<html><body>Service temporarily unavailable</body></html>", "text/html")
            return True
        if mode in ("no_user", "no_access_token"):
            return False
        status = int(mode)
        error = "invalid_grant" if status in (400, 401) else "server_error"
        self.send_json(status, {"error": error, "error_description": f"scripted {status}"})
        return True

    # --- routes ---

    def do_GET(self):
        split = urllib.parse.urlsplit(self.path)
        query = urllib.parse.parse_qsl(split.query, keep_blank_values=True)
        match = re.fullmatch(r"/_control/([^/]+)/log", split.path)
        if match:
            state = scenario(match.group(1))
            with lock:
                log = list(state["log"])
            return self.send_json(200, {"requests": log})
        match = re.fullmatch(r"/s/([^/]+)/(user_management/authorize|user_management/sessions/logout|api/me)",
                             split.path)
        if not match:
            return self.send_json(404, {"message": "unknown path"})
        state = scenario(match.group(1))
        route = {"user_management/authorize": "authorize", "user_management/sessions/logout": "logout",
                 "api/me": "me"}[match.group(2)]
        self.record(state, route, query, [], b"")
        failure = self.failure(state, route)
        if failure and self.fail(failure):
            return
        getattr(self, "serve_" + route)(state, dict(query))

    def serve_authorize(self, state, items):
        config = state["config"]
        problems = []
        if items.get("response_type") != "code":
            problems.append("response_type must be code")
        if items.get("client_id") != config["clientId"]:
            problems.append("unknown client_id")
        if items.get("redirect_uri") != config["redirectURI"]:
            problems.append("redirect_uri is not registered")
        if items.get("code_challenge_method") != "S256":
            problems.append("code_challenge_method must be S256")
        if not re.fullmatch(r"[A-Za-z0-9_-]{43}", items.get("code_challenge", "")):
            problems.append("code_challenge is not a base64url SHA-256")
        if not items.get("state"):
            problems.append("state is missing")
        if problems:
            return self.send_json(400, {"error": "invalid_request", "error_description": "; ".join(problems)})
        code = "code_" + secrets.token_urlsafe(16)
        with lock:
            state["codes"][code] = {"challenge": items["code_challenge"], "redirectURI": items["redirect_uri"],
                                    "clientId": items["client_id"], "used": False}
        location = items["redirect_uri"] + "?" + urllib.parse.urlencode({"code": code, "state": items["state"]})
        self.send(302, "", "text/plain", [("Location", location)])

    def serve_logout(self, state, items):
        bearer = self.bearer()
        sid = items.get("session_id")
        with lock:
            token = state["access"].get(bearer)
            if not token or token["sid"] != sid or sid not in state["sessions"]:
                return self.send_json(401, {"error": "unauthorized"})
            state["sessions"][sid]["active"] = False
        self.send_json(200, {"session_id": sid, "ended": True})

    def serve_me(self, state, items):
        bearer = self.bearer()
        with lock:
            token = state["access"].get(bearer)
            good = (token is not None and token["exp"] > time.time()
                    and state["sessions"].get(token["sid"], {}).get("active"))
            user = state["config"]["user"]
        if not good:
            return self.send_json(401, {"error": "unauthorized"})
        self.send_json(200, {"user": user})

    def bearer(self):
        header = self.headers.get("Authorization", "")
        return header[len("Bearer "):] if header.startswith("Bearer ") else None

    def do_POST(self):
        body = self.body()
        split = urllib.parse.urlsplit(self.path)
        match = re.fullmatch(r"/_control/([^/]+)/(config|fail|session|revoke-tokens)", split.path)
        if match:
            return self.control(scenario(match.group(1)), match.group(2), json.loads(body or b"{}"))
        match = re.fullmatch(r"/s/([^/]+)/user_management/authenticate", split.path)
        if not match:
            return self.send_json(404, {"message": "unknown path"})
        state = scenario(match.group(1))
        try:
            form = urllib.parse.parse_qsl(body.decode(), keep_blank_values=True, strict_parsing=bool(body))
        except (UnicodeDecodeError, ValueError):
            form = None
        grant = dict(form or []).get("grant_type")
        route = "code" if grant == "authorization_code" else "refresh"
        self.record(state, route, [], form or [], body)
        if form is None or self.headers.get("Content-Type") != "application/x-www-form-urlencoded":
            return self.send_json(400, {"error": "invalid_request", "error_description": "not a form body"})
        failure = self.failure(state, route)
        if failure and self.fail(failure):
            return
        mode = failure["mode"] if failure else None
        fields = dict(form)
        if grant == "authorization_code":
            return self.code_grant(state, fields, mode)
        if grant == "refresh_token":
            return self.refresh_grant(state, fields, mode)
        self.send_json(400, {"error": "unsupported_grant_type"})

    def refuse(self, why):
        self.send_json(400, {"error": "invalid_grant", "error_description": why})

    def code_grant(self, state, fields, mode):
        with lock:
            config = state["config"]
            if fields.get("client_id") != config["clientId"]:
                return self.refuse("unknown client_id")
            code = state["codes"].get(fields.get("code"))
            if code is None or code["used"]:
                return self.refuse("the code is unknown or was used")
            # A code is spent by its first exchange, whether that succeeds or not.
            code["used"] = True
            if fields.get("redirect_uri") != code["redirectURI"]:
                return self.refuse("redirect_uri differs from the authorize request")
            verifier = fields.get("code_verifier", "")
            if not (43 <= len(verifier) <= 128 and set(verifier) <= ALPHABET):
                return self.refuse("code_verifier is malformed")
            if challenge_of(verifier) != code["challenge"]:
                return self.refuse("code_verifier does not match the challenge")
            sid, (access, refresh) = new_session(state)
            user = config["user"]
        answer = {"access_token": access, "refresh_token": refresh, "user": user,
                  "organization_id": None, "authentication_method": "Password"}
        if mode == "no_user":
            del answer["user"]
        if mode == "no_access_token":
            del answer["access_token"]
        self.send_json(200, answer)

    def refresh_grant(self, state, fields, mode):
        with lock:
            if fields.get("client_id") != state["config"]["clientId"]:
                return self.refuse("unknown client_id")
            entry = state["refresh"].get(fields.get("refresh_token"))
            if entry is None or not entry["current"] or not state["sessions"].get(entry["sid"], {}).get("active"):
                return self.refuse("the refresh token is unknown, rotated or of an ended session")
            access, refresh = issue(state, entry["sid"])
        answer = {"access_token": access, "refresh_token": refresh}
        if mode == "no_access_token":
            del answer["access_token"]
        self.send_json(200, answer)

    def control(self, state, action, request):
        with lock:
            if action == "config":
                state["config"].update(request)
                answer = {}
            elif action == "fail":
                state["failures"].append({"route": request["route"], "mode": str(request["mode"]),
                                          "times": int(request.get("times", 1)),
                                          "delayMs": int(request.get("delayMs", 5000))})
                answer = {}
            elif action == "session":
                exp = request.get("exp")
                if exp is None:
                    exp = int(time.time()) + int(request.get("ttl", state["config"]["accessTokenTTL"]))
                sid, (access, refresh) = new_session(state, exp)
                answer = {"access_token": access, "refresh_token": refresh, "sid": sid}
            else:
                state["access"].clear()
                answer = {}
        self.send_json(200, answer)


def main():
    port_file = sys.argv[1]
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    with open(port_file + ".tmp", "w") as out:
        out.write(str(server.server_address[1]))
    os.rename(port_file + ".tmp", port_file)
    server.serve_forever()


if __name__ == "__main__":
    main()
