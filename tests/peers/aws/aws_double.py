#!/usr/bin/env python3
"""HTTP double of the cloud AI service's three peers on one loopback port, for the tests.

Paths under /s/<scenario>/ keep each test's state apart (tests run side by side):
  POST /s/<scenario>/cognito    identity pool: GetId and GetOpenIdToken by X-Amz-Target
  POST /s/<scenario>/sts        token service: AssumeRoleWithWebIdentity, form-encoded body
  POST /s/<scenario>/openai/v1/chat/completions
                                chat completions: the SigV4 signature is recomputed with
                                botocore over the received method, path, the five signed
                                headers and the body; any mismatch answers 403
Control:
  POST /_control/<scenario>/script   {"role": "GetId"|"GetOpenIdToken"|"sts"|"chat",
                                      "replies": [reply, ...]} queues scripted replies
  POST /_control/<scenario>/revoke   {"accessKeyId": ...} refuses those credentials (403)
  GET  /_control/<scenario>/log      every request received, in order; a chat request's entry
                                      has "answered": true once its reply has gone out whole
                                      (or found the client gone)
  POST /_control/sign                botocore's Authorization for a given request

A reply: {"status": 200, "body": text | "bodyBase64": b64, "contentType": ...,
          "chunks": [{"data": text | "dataBase64": b64, "delayMs": n}, ...], "drop": bool}
With "chunks" the body goes out chunk by chunk (chunked transfer encoding); "drop" closes
the connection before the last chunk marker: true resets it, "close" closes it in order. Without scripted replies each role answers
as the real service does, handing out fresh credentials.
"""

import base64
import datetime
import hashlib
import json
import re
import socket
import struct
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

from botocore.auth import SigV4Auth
from botocore.awsrequest import AWSRequest
from botocore.credentials import Credentials

SIGNED = ["Content-Type", "Host", "X-Amz-Content-Sha256", "X-Amz-Date", "X-Amz-Security-Token"]

lock = threading.Lock()
scenarios = {}
# Every credential set handed out, by access key: {"secret": ..., "token": ...}.
issued = {}
counter = [0]


def scenario(name):
    with lock:
        return scenarios.setdefault(name, {"scripts": {}, "log": [], "revoked": set()})


def botocore_authorization(method, url, headers, body, access_key, secret, token, region, service):
    """The Authorization botocore's SigV4Auth computes at the request's own X-Amz-Date."""
    request = AWSRequest(method=method, url=url, data=body, headers=dict(headers))
    signer = SigV4Auth(Credentials(access_key, secret, token), service, region)
    request.context["timestamp"] = headers["X-Amz-Date"]
    canonical = signer.canonical_request(request)
    signature = signer.signature(signer.string_to_sign(request, canonical), request)
    signed = signer.signed_headers(signer.headers_to_sign(request))
    return f"AWS4-HMAC-SHA256 Credential={signer.scope(request)}, SignedHeaders={signed}, Signature={signature}"


def iso(moment):
    return moment.strftime("%Y-%m-%dT%H:%M:%SZ")


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    # --- plumbing ---

    def body(self):
        length = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(length) if length else b""

    def send(self, status, body, content_type="application/json"):
        if isinstance(body, str):
            body = body.encode()
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def send_json(self, status, value):
        self.send(status, json.dumps(value))

    def reply(self, reply):
        if reply.get("delayMs"):
            time.sleep(reply["delayMs"] / 1000)
        status = reply.get("status", 200)
        content_type = reply.get("contentType", "application/json")
        if "chunks" not in reply:
            body = base64.b64decode(reply["bodyBase64"]) if "bodyBase64" in reply else reply.get("body", "").encode()
            self.send(status, body, content_type)
            return
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Transfer-Encoding", "chunked")
        self.end_headers()
        self.wfile.flush()
        for chunk in reply["chunks"]:
            if chunk.get("delayMs"):
                time.sleep(chunk["delayMs"] / 1000)
            data = base64.b64decode(chunk["dataBase64"]) if "dataBase64" in chunk else chunk["data"].encode()
            self.wfile.write(b"%x\r\n%s\r\n" % (len(data), data))
            self.wfile.flush()
        if reply.get("drop"):
            # A broken connection, after the client has had time to read what was sent: a reset,
            # or with "close" an orderly close before the last chunk.
            time.sleep(0.2)
            self.close_connection = True
            if reply["drop"] != "close":
                self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            else:
                self.connection.shutdown(socket.SHUT_RDWR)
            self.connection.close()
            return
        self.wfile.write(b"0\r\n\r\n")
        self.wfile.flush()

    def scripted(self, state, role):
        with lock:
            queue = state["scripts"].get(role) or []
            return queue.pop(0) if queue else None

    def record(self, state, role, body, **extra):
        entry = {"role": role, "method": self.command, "path": self.path,
                 "headers": {k: v for k, v in self.headers.items()},
                 "body": body.decode("utf-8", "replace")}
        entry.update(extra)
        with lock:
            state["log"].append(entry)
        return entry

    # --- routes ---

    def do_GET(self):
        match = re.fullmatch(r"/_control/([^/]+)/log", self.path)
        if not match:
            return self.send_json(404, {"message": "unknown path"})
        state = scenario(match.group(1))
        with lock:
            log = list(state["log"])
        self.send_json(200, {"requests": log})

    def do_POST(self):
        body = self.body()
        path = urllib.parse.urlsplit(self.path).path
        if path == "/_control/sign":
            request = json.loads(body)
            authorization = botocore_authorization(
                request["method"], request["url"], request["headers"], base64.b64decode(request["bodyBase64"]),
                request["accessKeyId"], request["secretAccessKey"], request["sessionToken"],
                request["region"], request["service"])
            return self.send_json(200, {"authorization": authorization})
        match = re.fullmatch(r"/_control/([^/]+)/(script|revoke)", path)
        if match:
            state = scenario(match.group(1))
            request = json.loads(body)
            with lock:
                if match.group(2) == "script":
                    state["scripts"].setdefault(request["role"], []).extend(request["replies"])
                else:
                    state["revoked"].add(request["accessKeyId"])
            return self.send_json(200, {})
        match = re.fullmatch(r"/s/([^/]+)/(cognito|sts|openai/v1/chat/completions)", path)
        if not match:
            return self.send_json(404, {"message": "unknown path"})
        state = scenario(match.group(1))
        handler = {"cognito": self.cognito, "sts": self.sts}.get(match.group(2), self.chat)
        handler(state, body)

    def cognito(self, state, body):
        target = self.headers.get("X-Amz-Target", "")
        role = target.rpartition(".")[2]
        self.record(state, role, body)
        if self.headers.get("Content-Type") != "application/x-amz-json-1.1":
            return self.send_json(400, {"message": "bad content type"})
        scripted = self.scripted(state, role)
        if scripted:
            return self.reply(scripted)
        request = json.loads(body)
        if role == "GetId" and request.get("IdentityPoolId"):
            with lock:
                counter[0] += 1
                number = counter[0]
            return self.send(200, json.dumps({"IdentityId": f"us-east-1:identity-{number}"}),
                             "application/x-amz-json-1.1")
        if role == "GetOpenIdToken" and request.get("IdentityId"):
            return self.send(200, json.dumps({"IdentityId": request["IdentityId"],
                                              "Token": "token-of-" + request["IdentityId"]}),
                             "application/x-amz-json-1.1")
        self.send_json(400, {"message": "unknown target " + target})

    def sts(self, state, body):
        form = dict(urllib.parse.parse_qsl(body.decode(), keep_blank_values=True))
        query = urllib.parse.urlsplit(self.path).query
        self.record(state, "sts", body, form=form, query=query)
        scripted = self.scripted(state, "sts")
        if scripted:
            return self.reply(scripted)
        if (self.headers.get("Content-Type") != "application/x-www-form-urlencoded"
                or form.get("Action") != "AssumeRoleWithWebIdentity" or form.get("Version") != "2011-06-15"
                or not form.get("WebIdentityToken") or not form.get("RoleArn")):
            return self.send(400, "<ErrorResponse><Error><Code>InvalidParameter</Code></Error></ErrorResponse>",
                             "text/xml")
        with lock:
            counter[0] += 1
            number = counter[0]
        access_key = f"ASIATEST{number:08d}"
        secret = hashlib.sha256(f"secret-{number}".encode()).hexdigest()[:40]
        token = base64.b64encode(f"session/{number}+token=".encode()).decode()
        with lock:
            issued[access_key] = {"secret": secret, "token": token}
        expiration = datetime.datetime.now(datetime.timezone.utc) + datetime.timedelta(hours=1)
        xml = ("<AssumeRoleWithWebIdentityResponse xmlns=\"https://sts.amazonaws.com/doc/2011-06-15/\">"
               "<AssumeRoleWithWebIdentityResult><Credentials>"
               f"<SessionToken>{token}</SessionToken><SecretAccessKey>{secret}</SecretAccessKey>"
               f"<Expiration>{iso(expiration)}</Expiration><AccessKeyId>{access_key}</AccessKeyId>"
               "</Credentials></AssumeRoleWithWebIdentityResult></AssumeRoleWithWebIdentityResponse>")
        self.send(200, xml, "text/xml")

    def chat(self, state, body):
        verdict = self.verify(state, body)
        entry = self.record(state, "chat", body, signature=verdict)
        if verdict != "valid":
            return self.send_json(403, {"message": verdict})
        scripted = self.scripted(state, "chat")
        if scripted:
            try:
                self.reply(scripted)
            finally:
                # Also when the client had gone: its reply's time has passed either way.
                with lock:
                    entry["answered"] = True
            return
        self.send_json(200, {"choices": [{"message": {"role": "assistant", "content": "SELECT 1;"}}]})

    def verify(self, state, body):
        authorization = self.headers.get("Authorization", "")
        match = re.search(r"Credential=([^/]+)/", authorization)
        if not match:
            return "missing Authorization"
        access_key = match.group(1)
        with lock:
            credentials = issued.get(access_key)
            revoked = access_key in state["revoked"]
        if not credentials:
            return "unknown access key " + access_key
        if revoked:
            return "The security token included in the request is expired"
        if self.headers.get("X-Amz-Security-Token") != credentials["token"]:
            return "wrong security token"
        headers = {name: self.headers.get(name, "") for name in SIGNED}
        # The body's own hash, not the one the client claims.
        headers["X-Amz-Content-Sha256"] = hashlib.sha256(body).hexdigest()
        url = f"http://{self.headers.get('Host', '')}{self.path}"
        expected = botocore_authorization(self.command, url, headers, body, access_key, credentials["secret"],
                                          credentials["token"], "us-east-1", "bedrock")
        if expected != authorization:
            return "The request signature we calculated does not match the signature you provided"
        return "valid"


def main():
    port_file = sys.argv[1]
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    with open(port_file + ".tmp", "w") as out:
        out.write(str(server.server_address[1]))
    import os
    os.rename(port_file + ".tmp", port_file)
    server.serve_forever()


if __name__ == "__main__":
    main()
