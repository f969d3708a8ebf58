"""Serves a request handler over TLS on a free loopback port, for the HTTPS doubles here."""
import http.server
import ssl


def serve(handler, cert, key):
    """Prints the port as the first line of output, then serves until killed."""
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    server.daemon_threads = True
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    print(server.server_address[1], flush=True)
    server.serve_forever()
